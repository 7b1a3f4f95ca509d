// The packed message table as the build makes it: one raw DEFLATE stream of the whole table,
// packed at the best level, whose offsets lead to every text word for word and to the
// main dialog's template. Unpacked here with zlib, apart from the program's own decoder.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include "expected_dialog.h"
#include "expected_messages.h"
#include "startup/message_table_data.h"

using namespace sfx;

namespace {

std::vector<uint8_t> UnpackWithZlib() {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK); // raw: no zlib or gzip wrapper
    std::vector<uint8_t> table(kUnpackedTableSize + 100);
    stream.next_in = const_cast<uint8_t*>(packedMessageTable);
    stream.avail_in = kPackedTableSize;
    stream.next_out = table.data();
    stream.avail_out = static_cast<uInt>(table.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "the stream fills the packed table exactly";
    table.resize(stream.total_out);
    inflateEnd(&stream);
    return table;
}

unsigned Offset(unsigned id) {
    return messageOffsets[2 * id] | messageOffsets[2 * id + 1] << 8;
}

} // namespace

TEST(PackedTable, IsOneRawStreamOfTheWholeTable) {
    std::vector<uint8_t> table = UnpackWithZlib();
    EXPECT_EQ(table.size(), kUnpackedTableSize);
    EXPECT_EQ(Offset(31), kDialogTemplateOffset);
    EXPECT_EQ(kDialogTemplateOffset + kDialogTemplateSize, kUnpackedTableSize)
        << "the template ends the table";
    EXPECT_LT(kPackedTableSize, kUnpackedTableSize);
}

// A bound, not libdeflate's exact bytes, which change with its version: no larger than zlib's
// best makes of the same table, and within 1% of libdeflate's best (its levels up to 9 miss that).
TEST(PackedTable, IsPackedAtTheBestLevel) {
    std::vector<uint8_t> table = UnpackWithZlib();
    ASSERT_EQ(table.size(), kUnpackedTableSize);

    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY),
              Z_OK);
    std::vector<uint8_t> zlibPacked(deflateBound(&stream, static_cast<uLong>(table.size())));
    stream.next_in = table.data();
    stream.avail_in = static_cast<uInt>(table.size());
    stream.next_out = zlibPacked.data();
    stream.avail_out = static_cast<uInt>(zlibPacked.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    size_t zlibSize = stream.total_out;
    deflateEnd(&stream);

    libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
    ASSERT_NE(compressor, nullptr);
    std::vector<uint8_t> repacked(libdeflate_deflate_compress_bound(compressor, table.size()));
    size_t libdeflateSize = libdeflate_deflate_compress(compressor, table.data(), table.size(),
                                                        repacked.data(), repacked.size());
    libdeflate_free_compressor(compressor);
    ASSERT_NE(libdeflateSize, 0u);

    EXPECT_LE(kPackedTableSize, zlibSize);
    EXPECT_LE(kPackedTableSize * 100, libdeflateSize * 101)
        << kPackedTableSize << " bytes where libdeflate's best makes " << libdeflateSize;
}

// Each text ends with one zero byte and the next begins right behind it.
TEST(PackedTable, OffsetsLeadToEveryText) {
    std::vector<uint8_t> table = UnpackWithZlib();
    ASSERT_EQ(table.size(), kUnpackedTableSize);
    EXPECT_EQ(Offset(0), 0u);
    for (unsigned id = 0; id < 31; ++id) {
        const char* text = reinterpret_cast<const char*>(table.data() + Offset(id));
        EXPECT_EQ(Offset(id + 1), Offset(id) + strlen(text) + 1) << "message " << id;
        EXPECT_EQ(strchr(text, '\r'), nullptr)
            << "message " << id << " breaks lines with line feeds only";
    }
    for (const ExpectedMessage& message : kExpectedMessages)
        EXPECT_STREQ(reinterpret_cast<const char*>(table.data() + Offset(message.id)), message.text)
            << "message " << message.id;
    ExpectArchiverNotFoundShape(reinterpret_cast<const char*>(table.data() + Offset(16)));
    ExpectAboutShape(reinterpret_cast<const char*>(table.data() + Offset(28)));
}

TEST(PackedTable, TemplateHoldsTheMainDialog) {
    std::vector<uint8_t> table = UnpackWithZlib();
    ASSERT_EQ(table.size(), kUnpackedTableSize);
    ExpectMainDialog(table.data() + Offset(31), table.size() - Offset(31));
}
