// UTF-8, the character set of every text on POSIX (both code pages are UTF-8) and of the script
// interface's steps on both targets: the one reading and writing of its sequences for the window
// system and the front ends.
#pragma once

#include <cstdint>

namespace win::utf8 {

// What a malformed sequence reads as.
constexpr uint32_t kReplacement = 0xFFFD;
constexpr int kLongestSequence = 4;

// True for the bytes that continue a character (10xxxxxx), which never begin one.
constexpr bool IsContinuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence that lead begins, 1 to 4; 0 when lead cannot begin one (a
// continuation byte, the overlong leads C0 and C1, F5 and above).
constexpr int SequenceLength(uint8_t lead) {
    return lead < 0x80                    ? 1
           : lead >= 0xC2 && lead <= 0xDF ? 2
           : lead >= 0xE0 && lead <= 0xEF ? 3
           : lead >= 0xF0 && lead <= 0xF4 ? 4
                                          : 0;
}

// The character that text begins with; text moves past it. A malformed sequence (a byte that
// begins none, or one cut short by a byte that does not continue it, the terminator included)
// reads as kReplacement and moves text by one byte only, so the next byte is read afresh.
inline uint32_t Decode(const char*& text) {
    auto lead = static_cast<uint8_t>(text[0]);
    int length = SequenceLength(lead);
    if (length == 0) {
        ++text;
        return kReplacement;
    }
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        auto next = static_cast<uint8_t>(text[i]);
        if (!IsContinuation(next)) {
            ++text;
            return kReplacement;
        }
        c = c << 6 | (next & 0x3F);
    }
    text += length;
    return c;
}

// Whether text is UTF-8 throughout: every sequence begun by a byte that can begin one, and whole.
inline bool IsValid(const char* text) {
    while (*text != '\0') {
        int length = SequenceLength(static_cast<uint8_t>(*text));
        if (length == 0) return false;
        for (int i = 1; i < length; ++i)
            if (!IsContinuation(static_cast<uint8_t>(text[i]))) return false;
        text += length;
    }
    return true;
}

// Writes c as 1 to 4 bytes to out (room for kLongestSequence); returns how many.
inline int Encode(uint32_t c, char* out) {
    int length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (length == 1) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    static constexpr uint8_t kLeads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    out[0] = static_cast<char>(kLeads[length] | c >> (6 * (length - 1)));
    for (int i = 1; i < length; ++i)
        out[i] = static_cast<char>(0x80 | ((c >> (6 * (length - 1 - i))) & 0x3F));
    return length;
}

} // namespace win::utf8
