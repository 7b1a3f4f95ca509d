/*
 * Turns values and untrusted text into characters fit for one printed line. Printable goes through
 * its input one UTF-8 sequence at a time: DecodeUtf8 yields a code point, which decides whether
 * the bytes are copied or shown as an escape. Quoted adds its own backslashes before it calls
 * Printable, so those of Printable's escapes are not doubled.
 */
#include "tools/sfxmake/report_text.h"

#include <cstdio>

namespace sfxmake {

namespace {

std::string Escape(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Characters of Unicode's format category that change how text around them is shown.
bool IsHidingFormat(uint32_t code) {
    return (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2060 && code <= 0x2069) || code == 0xFEFF || code == 0x061C;
}

// The length of the UTF-8 sequence at text[at] and its code point, or 0 when it is none.
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& code) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    unsigned lead = byte(0);
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    if (length == 0 || at + length > text.size()) return 0;
    // Keeps the payload bits of the lead byte: for a length of 3 the mask is 0x0F, so 0xE2 gives
    // 2.
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Two-byte overlong forms do not get this far, as the leads 0xC0 and 0xC1 have length 0 above.
    bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string Printable(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        size_t length = DecodeUtf8(text, at, code);
        // Only one byte is given up, so decoding starts afresh at the next: 0xE2 followed by 'A'
        // shows as \xe2A.
        if (length == 0) {
            shown += Escape("\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (code == '\n') {
            shown += "\\n";
        } else if (code == '\t') {
            shown += "\\t";
        } else if (code == '\r') {
            shown += "\\r";
        } else if (code < 0x20 || code == 0x7F) {
            shown += Escape("\\x%02x", code);
        } else if ((code >= 0x80 && code <= 0x9F) || IsHidingFormat(code)) {
            shown += Escape("\\u%04x", code);
        } else {
            shown.append(text, at, length);
        }
        at += length;
    }
    return shown;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // A backslash already in the text is doubled, which keeps it apart from an escape: a line
        // feed shows as \n, a backslash before an n as \\n.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return Printable(quoted) + "\"";
}

} // namespace sfxmake
