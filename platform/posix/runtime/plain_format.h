// A plain vsnprintf for the static program: musl's brings its whole printf, floating point
// included, some 12 KB, where the program formats numbers, characters and texts.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace tarvel::plain {

// vsnprintf: writes at most size - 1 bytes of the formatted text and a terminating zero into
// buffer (nothing when size is 0) and returns the length of the whole text. Conversions: d i u o
// x X c s p and %%, with the flags - 0 + blank and #, a width and a precision (numbers or *), and
// the lengths hh h l ll j z t. A floating-point conversion takes its double and shows "?": the
// program formats none.
int FormatText(char* buffer, size_t size, const char* format, va_list arguments);

} // namespace tarvel::plain
