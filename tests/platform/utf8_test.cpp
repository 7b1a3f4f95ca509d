// UTF-8 as the window system and the front ends read and write it: every length of sequence both
// ways, malformed bytes read as U+FFFD one byte at a time, so that nothing after them is lost, and
// the one strict check of whether a text is UTF-8 at all.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/common/utf8.h"

namespace utf8 = win::utf8;

namespace {

TEST(Utf8, EveryLengthEncodesAndDecodesAsTheStandardSaysIt) {
    const struct {
        uint32_t character;
        const char* bytes;
    } cases[] = {
        {'A', "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"}, // é
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"}, // €
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"}, // 😀
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        char out[utf8::kLongestSequence];
        int length = utf8::Encode(c.character, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(length)), c.bytes)
            << std::hex << c.character;
        EXPECT_EQ(utf8::SequenceLength(static_cast<uint8_t>(c.bytes[0])), length);
        const char* at = c.bytes;
        EXPECT_EQ(utf8::Decode(at), c.character);
        EXPECT_EQ(at, c.bytes + length) << "moves past the whole sequence";
    }
}

// The characters read from text up to its terminator.
std::vector<uint32_t> DecodeAll(const char* text) {
    std::vector<uint32_t> characters;
    while (*text != 0)
        characters.push_back(utf8::Decode(text));
    return characters;
}

TEST(Utf8, MalformedBytesReadAsReplacementsOneByteAtATime) {
    constexpr uint32_t R = utf8::kReplacement;
    const struct {
        const char* label;
        const char* bytes;
        std::vector<uint32_t> characters;
    } cases[] = {
        {"a continuation byte alone", "\x80x", {R, 'x'}},
        {"an overlong lead", "\xC0\xAFx", {R, R, 'x'}},
        {"a lead above F4", "\xF5\x80", {R, R}},
        {"a lead cut short by ASCII", "\xC3x", {R, 'x'}},
        {"a lead cut short by the terminator", "\xE2\x82", {R, R}},
        {"a four-byte lead cut short by a new lead", "\xF0\x9F\xC3\xA9", {R, R, 0xE9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeAll(c.bytes), c.characters) << c.label;
}

TEST(Utf8, OnlyLeadBytesBeginASequence) {
    for (int byte = 0; byte < 256; ++byte) {
        auto b = static_cast<uint8_t>(byte);
        bool continuation = byte >= 0x80 && byte <= 0xBF;
        EXPECT_EQ(utf8::IsContinuation(b), continuation) << byte;
        bool lead = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
        EXPECT_EQ(utf8::SequenceLength(b) != 0, lead) << byte;
    }
}

// The strict reading at each edge of the ranges: forms that decode to something but that no
// encoder writes (overlong ones, surrogates, past U+10FFFF) are not UTF-8.
TEST(Utf8, IsValidOnlyForTheShortestFormOfACharacter) {
    const struct {
        const char* label;
        const char* text;
        bool valid;
    } cases[] = {
        {"ASCII and nothing", "", true},
        {"two bytes, the lowest", "\xC2\x80", true},
        {"three bytes, the lowest", "\xE0\xA0\x80", true},
        {"the last before the surrogates", "\xED\x9F\xBF", true},
        {"the first after them", "\xEE\x80\x80", true},
        {"four bytes, the lowest", "\xF0\x90\x80\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"two bytes, overlong", "\xC1\xBF", false},
        {"three bytes, overlong", "\xE0\x9F\xBF", false},
        {"a high surrogate", "\xED\xA0\x80", false},
        {"a low surrogate", "\xED\xBF\xBF", false},
        {"four bytes, overlong", "\xF0\x8F\xBF\xBF", false},
        {"U+110000", "\xF4\x90\x80\x80", false},
        {"cut short at the end", "ok\xE2\x82", false},
        {"a continuation alone", "\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::IsValid(c.text), c.valid) << c.label;
        EXPECT_EQ(utf8::IsValid((std::string("a") + c.text + "z").c_str()), c.valid) << c.label;
    }
}

} // namespace
