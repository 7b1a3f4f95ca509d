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

// OEM or ANSI (code page) text into UTF-16, and back; each false when the result does not fit.
bool ToWide(UINT codePage, const char* text, wchar_t* out, size_t size);
bool FromWide(UINT codePage, const wchar_t* text, char* out, size_t size);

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

// Paths of the file system's own length (32767 UTF-16 units with the \\?\ form; the program's
// paths are far shorter).
constexpr size_t kWidePath = 1024;

} // namespace native
