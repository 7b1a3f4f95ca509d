// Which file a command line starts.
#pragma once

#include "platform/windows/native/win32.h"

namespace native {

// The full path of the program that commandLine's first word names, in path (size units); false
// when there is no first word, or no such program, or the path does not fit.
//
// The first word is what CreateProcess takes it to be: up to the closing quote when it begins
// with one, else up to the first blank or tab. A word without an extension gets ".exe". A word
// with a path in it (a \, / or :) is that path, taken from the current folder when relative and
// never searched for; whether the file is there is left to CreateProcess. A bare name is looked
// for in the current folder, the system folder, the 16-bit system folder, the Windows folder,
// then the folders of PATH, and the first file found is the one.
//
// Unlike CreateProcess's own search, the folder of the running program is not looked in unless
// it is the current folder or on PATH: a self-extracting file is run from wherever it was
// downloaded to, and a program of the same name planted beside it must not run in place of one
// that it has just unzipped. Windows 3.x too looked in the current folder first.
bool FindProgram(const wchar_t* commandLine, wchar_t* path, DWORD size);

} // namespace native
