// Standard output and error, where a program started from a command line speaks to the person or
// script that started it. Not Windows 3.x calls (a Windows program had neither): the streams of
// Win32's GetStdHandle, which the command line front end and the listing write to.
#pragma once

#include "platform/win_types.h"

namespace win {

constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

// Writes the zero-terminated text (ANSI) whole to the stream: on a Windows console as the
// characters it stands for, elsewhere as its bytes. A program with no console of its own speaks
// through the console of the program that started it. Nothing is written, and nothing said, where
// the stream is missing or closed.
void WriteStdHandle(DWORD stream, const char* text);
// The width in columns of the terminal or console that the stream shows on; 0 when it goes
// elsewhere (a file, a pipe, nowhere).
int StdHandleColumns(DWORD stream);

} // namespace win
