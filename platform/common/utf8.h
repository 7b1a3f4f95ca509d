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

// The length of the character that text begins with when it is UTF-8 by the strictest reading,
// else 0: besides a whole sequence begun by a byte that can begin one, no overlong form (E0 80,
// F0 80), no surrogate (ED A0 to ED BF) and nothing past U+10FFFF (F4 90). Python, bsdtar and
// Windows refuse names with any of these.
inline int ValidLength(const char* text) {
    auto byte = [text](int i) { return static_cast<uint8_t>(text[i]); };
    int length = SequenceLength(byte(0));
    for (int i = 1; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    if (length < 3) return length;
    // The second byte's range after the leads that allow forms that are not characters.
    uint8_t second = byte(1);
    if ((byte(0) == 0xE0 && second < 0xA0) || (byte(0) == 0xED && second > 0x9F) ||
        (byte(0) == 0xF0 && second < 0x90) || (byte(0) == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

// Whether text is UTF-8 throughout, by ValidLength's reading.
inline bool IsValid(const char* text) {
    while (*text != '\0') {
        int length = ValidLength(text);
        if (length == 0) return false;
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
