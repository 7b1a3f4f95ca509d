// The builder's side of the configuration block: the layout it packs (four strings, the reserved
// one empty), the limits it refuses with a sentence that names the value and the excess, and
// reading a block back.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "self_extractor_file.h"
#include "tools/common/config_block.h"

using tarvel::ConfigSettings;

namespace {

// Unpacked apart from the library, with zlib.
std::string UnpackWithZlib(const std::vector<uint8_t>& block) {
    z_stream stream{};
    // Negative window bits tell zlib to expect a raw DEFLATE stream, without the zlib header and
    // checksum, over a 32 KiB window.
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    // Twice the 1000 bytes a block may unpack to, so one call with Z_FINISH has the room to reach
    // the end of the stream.
    std::string out(2000, '\xAA');
    // zlib declares its input pointer without const by default, but inflate only reads through it.
    stream.next_in = const_cast<uint8_t*>(block.data());
    stream.avail_in = static_cast<uInt>(block.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Nothing may follow the stream inside the block.
    EXPECT_EQ(stream.avail_in, 0u);
    // The length comes from zlib's count and not from a terminator, so the zero bytes between the
    // strings are kept.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// Returns an empty string on success, or else the sentence that says why the settings were
// refused.
std::string Pack(const ConfigSettings& settings, std::vector<uint8_t>& block) {
    return tarvel::PackConfigBlock(settings, block);
}

} // namespace

TEST(ConfigBlockBuilder, PacksFourStringsWithTheReservedOneEmpty) {
    struct Case {
        const char* label;
        ConfigSettings settings;
    };
    // The last case is the largest the limits allow: 260 + 99 + 513 characters and four
    // terminators make 876 bytes, still below 1000.
    const Case cases[] = {
        {"all empty", {"", "", ""}},
        {"folder and command", {"C:\\SETUPDIR", "SETUP.EXE /Q", ""}},
        {"message only", {"", "", "Welcome.\nPress OK to go on."}},
        {"each at its limit", {std::string(260, 'f'), std::string(99, 'c'), std::string(513, 'm')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> block;
        ASSERT_EQ(Pack(c.settings, block), "");
        EXPECT_LE(block.size(), 1000u);
        // The terminators must be added one at a time from the left, as characters to a string;
        // '\0' + '\0' on its own would be an integer sum. The second case gives 11 + 1 + 12 + 1 +
        // 1 + 1 = 27 bytes, where the third terminator is the reserved string.
        std::string expected = c.settings.unzipToFolder + '\0' + c.settings.afterUnzipCommand +
                               '\0' + '\0' + c.settings.startupMessage + '\0';
        EXPECT_EQ(UnpackWithZlib(block), expected);

        ConfigSettings read;
        ASSERT_EQ(tarvel::ReadConfigBlock(block, read), "");
        EXPECT_EQ(read.unzipToFolder, c.settings.unzipToFolder);
        EXPECT_EQ(read.afterUnzipCommand, c.settings.afterUnzipCommand);
        EXPECT_EQ(read.startupMessage, c.settings.startupMessage);
    }
}

TEST(ConfigBlockBuilder, RefusesValuesPastTheirLimits) {
    struct Case {
        ConfigSettings settings;
        const char* sentence;
    };
    // The sentences carry the excess, for example 105 - 99 = 6 and 600 - 513 = 87. The value with
    // a zero byte is built with its length, since a plain literal would end at "run"; at 6 bytes
    // it is refused for the zero alone.
    const Case cases[] = {
        {{std::string(261, 'f'), "", ""},
         "the Unzip To folder is 261 bytes long, 1 more than the 260 allowed"},
        {{"", std::string(105, 'c'), ""},
         "the command to run after unzipping is 105 bytes long, 6 more than the 99 allowed"},
        {{"", "", std::string(600, 'm')},
         "the start-up message is 600 bytes long, 87 more than the 513 allowed"},
        {{"", std::string("run\0me", 6), ""},
         "the command to run after unzipping holds a zero byte, which would end it early"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = {1, 2, 3};
        EXPECT_EQ(Pack(c.settings, block), c.sentence);
        EXPECT_EQ(block, (std::vector<uint8_t>{1, 2, 3})) << "a refused block is not written";
    }
}

TEST(ConfigBlockBuilder, ReadingRefusesBlocksTheProgramWouldRefuse) {
    // A raw stream of one stored block, as any encoder may write it.
    auto pack = tarvel_test::Stored;
    struct Case {
        const char* label;
        std::vector<uint8_t> block;
        const char* sentence;
    };
    // Each block is meant to break one rule. The 1001 equal letters pack to a few bytes, so only
    // the unpacked size is too large. 0xFF begins with block type 3, which DEFLATE reserves. The
    // 1001 zero bytes are no valid stream either, yet the sentence must be about their length, so
    // the length is checked before decoding.
    const Case cases[] = {
        {"three strings", pack(std::string("a\0b\0c\0", 6)),
         "the configuration block lacks one of its four strings"},
        {"unpacks past 1000 bytes", tarvel_test::Deflated(std::string(1001, 'x')),
         "the configuration block unpacks to more than 1000 bytes"},
        {"not a stream", {0xFF, 0xFF, 0xFF}, "the configuration block is not a DEFLATE stream"},
        {"folder past its limit", pack(std::string(261, 'f') + std::string("\0\0\0\0", 4)),
         "the Unzip To folder is 261 bytes long, 1 more than the 260 allowed"},
        {"packed past 1000 bytes", std::vector<uint8_t>(1001, 0),
         "the packed configuration block is 1001 bytes long, 1 more than the 1000 allowed"},
    };
    for (const Case& c : cases) {
        // Known values show that a refused block leaves the caller's settings alone.
        ConfigSettings read{"keep", "keep", "keep"};
        EXPECT_EQ(tarvel::ReadConfigBlock(c.block, read), c.sentence) << c.label;
        EXPECT_EQ(read.unzipToFolder, "keep") << c.label;
    }
    ConfigSettings read;
    // The length is spelled out because the text holds zero bytes: 4 + 4 + 9 + 6 = 23. A reserved
    // string that is not empty is accepted and read past, so the message is still the fourth
    // string.
    EXPECT_EQ(tarvel::ReadConfigBlock(pack(std::string("dir\0cmd\0reserved\0hello\0", 23)), read),
              "");
    EXPECT_EQ(read.unzipToFolder, "dir");
    EXPECT_EQ(read.afterUnzipCommand, "cmd");
    EXPECT_EQ(read.startupMessage, "hello");
}
