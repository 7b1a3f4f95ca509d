// <windows.h> as the files of native/ include it, with the helpers they share.
#pragma once

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>

#include "platform/windows/native/native.h"

namespace native {

// The program's UTF-8 text as UTF-16, false when it does not fit size units; or in a block of its
// own (LocalRelease frees it), null without memory.
bool ToWide(const char* text, wchar_t* out, size_t size);
wchar_t* NewWide(const char* text);
// UTF-16 text as UTF-8 in out (size bytes, the terminator included); the bytes written, or -1
// when it does not fit. With cut, as many whole characters as fit are written instead.
long FromWide(const wchar_t* text, char* out, size_t size, bool cut = false);

// A path of the program's as Win32's file calls take it (kWidePath units): in UTF-16, and made
// absolute in the \\?\ form where the plain form would be too long. False when it does not fit.
bool FilePath(const char* path, wchar_t* out);
// The absolute \\?\ form of path (a UNC path as \\?\UNC\...), in out; false when it does not fit.
bool LongForm(const wchar_t* path, wchar_t* out);

// The identity of the file at path (a path as FilePath makes it), links followed.
bool IdentityAt(const wchar_t* path, FileIdentity* identity);

inline HANDLE FileHandle(int file) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

// Paths of the file system's own length: 32767 UTF-16 units with the \\?\ form, and the terminator.
constexpr size_t kWidePath = 32768;

} // namespace native
