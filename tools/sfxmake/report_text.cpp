#include "tools/sfxmake/report_text.h"

#include <cstdio>

#include "platform/common/utf8.h"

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

} // namespace

std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Printable(const std::string& text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        // A zero byte inside the text is a character of its own, shown escaped below.
        const char* p = text.c_str() + at;
        auto length = static_cast<size_t>(win::utf8::ValidLength(p));
        if (length == 0) {
            shown += Escape("\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        uint32_t code = win::utf8::Decode(p);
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
