// The DOS error codes that the MS-DOS services report, from the errno of the POSIX call.
#pragma once

#include <cerrno>

#include "platform/win_types.h"

namespace win::posix {

constexpr WORD kDosFileNotFound = 2;
constexpr WORD kDosPathNotFound = 3;
constexpr WORD kDosAccessDenied = 5;
constexpr WORD kDosNoMoreFiles = 18;

inline WORD DosError(int error) {
    switch (error) {
    case ENOENT:
        return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kDosPathNotFound;
    default:
        return kDosAccessDenied;
    }
}

} // namespace win::posix
