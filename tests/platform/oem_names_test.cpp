// Names in code page 437 become UTF-8: every character of the code page as the C library's iconv
// has it, in place and only where the result fits; names that are UTF-8 already stay as they are
// (the Linux program's rule; the Windows program converts every unmarked name).
#include <cstring>
#include <iconv.h>
#include <string>

#include <gtest/gtest.h>

#include "platform/keyboard.h"

namespace {

std::string ByIconv(const std::string& oem) {
    iconv_t convert = iconv_open("UTF-8", "CP437");
    if (convert == reinterpret_cast<iconv_t>(-1)) return "";
    std::string in = oem, out(oem.size() * 4, '\0');
    char* from = in.data();
    char* to = out.data();
    size_t left = in.size(), room = out.size();
    size_t done = iconv(convert, &from, &left, &to, &room);
    iconv_close(convert);
    if (done == static_cast<size_t>(-1)) return "";
    out.resize(out.size() - room);
    return out;
}

std::string Converted(const std::string& name, unsigned size, bool* fitted = nullptr) {
    std::string buffer = name;
    buffer.resize(size < name.size() + 1 ? name.size() + 1 : size, '\0');
    bool result = win::OemNameToText(buffer.data(), size) != 0;
    if (fitted != nullptr) *fitted = result;
    return buffer.c_str();
}

TEST(OemNames, EveryCharacterOfCodePage437IsTheOneIconvGives) {
    if (ByIconv("\x82") != "\xC3\xA9") GTEST_SKIP() << "the C library's iconv has no CP437";
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        // Each behind a letter that stays, so that the name is no valid UTF-8 by accident.
        std::string name = std::string("a") + static_cast<char>(byte) + "\xFF";
        EXPECT_EQ(Converted(name, 64), ByIconv(name)) << "byte 0x" << std::hex << byte;
    }
}

TEST(OemNames, TheNameIsConvertedInPlaceOnlyWhereItFits) {
    const std::string oem = "caf\x82/na\x8Bve.txt";
    const std::string text = "café/naïve.txt"; // two bytes longer
    bool fitted = false;
    EXPECT_EQ(Converted(oem, static_cast<unsigned>(text.size() + 1), &fitted), text);
    EXPECT_TRUE(fitted);
    EXPECT_EQ(Converted(oem, static_cast<unsigned>(text.size()), &fitted), oem);
    EXPECT_FALSE(fitted) << "one byte short: the name stays as it was";
}

TEST(OemNames, ANameThatIsUtf8AlreadyStays) {
    for (const std::string name : {"plain.txt", "ünïcödé/fïlé.txt", "日本語.txt"})
        EXPECT_EQ(Converted(name, 64), name);
    // Cut short inside a character: not UTF-8, so read as code page 437.
    EXPECT_EQ(Converted("caf\xC3", 64), "caf├");
}

} // namespace
