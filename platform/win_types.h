// The basic types of the Windows 3.x API as this program uses them. Widths follow the 16-bit
// platform where callers depend on them (a UINT count of 0xFFFF is a failed read, wParam is 16
// bits, bit 31 of lParam is a key's transition state).
#pragma once

#include <cstdint>

namespace win {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint16_t;
using LONG = int32_t;
using BOOL = int16_t;
using WPARAM = uint16_t;
using LPARAM = int32_t;
using LRESULT = int32_t;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

// Handles are small numbers; 0 is never a valid handle.
using HWND = uint16_t;
using HINSTANCE = uint16_t;
using HMODULE = uint16_t;
using HCURSOR = uint16_t;

// A file handle; never 0 when open (the program keeps 0 for "closed").
using HFILE = int;
constexpr HFILE HFILE_ERROR = -1;

// LocalAlloc hands out fixed blocks, so the handle is the block's address.
using HLOCAL = void*;
// GlobalAlloc hands out movable blocks, reached through GlobalLock.
struct GlobalBlock;
using HGLOBAL = GlobalBlock*;

using FARPROC = void (*)();

// An instant as Win32 counts it: 100-nanosecond intervals since 1601-01-01 00:00 UTC (or, for a
// local file time, since then on the local clock).
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct POINT {
    int16_t x;
    int16_t y;
};

struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

} // namespace win
