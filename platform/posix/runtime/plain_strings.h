// Plain versions of the C library's strstr and strtol, with the C standard's contracts, for the
// static program: musl's are built for long texts and share a number scanner with scanf, some
// 3 KB together, where the program searches and reads only short texts.
#pragma once

namespace tarvel::plain {

// strstr: the first place where part stands in text, or nullptr; an empty part is found at text.
const char* FindText(const char* text, const char* part);

// strtol: blanks, a sign, an optional 0x (base 16 or 0) or 0 (base 0: octal), then digits of the
// base (2 to 36, or 0 to take it from the prefix). *end (when end is not nullptr) is set behind the
// last digit, or to text when there is none. Past the range of long: LONG_MAX or LONG_MIN and
// errno ERANGE. Another base: 0, errno EINVAL.
long ParseLong(const char* text, char** end, int base);

} // namespace tarvel::plain
