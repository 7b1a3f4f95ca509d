// The loaded message table: unpacked by the program's own decoder into messageBuffer, every text
// converted to ANSI and reached by its number, the template unchanged at the table's end, the
// tail behind it zero.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "expected_dialog.h"
#include "expected_messages.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/buffers.h"
#include "startup/message_table.h"
#include "support/shown_boxes.h"

using namespace sfx;

namespace {

void Load() {
    ASSERT_TRUE(AllocateBuffers());
    LoadMessageTable();
}

std::string Ansi(const char* oem) {
    std::string ansi(oem);
    win::OemToAnsi(ansi.data(), ansi.data());
    return ansi;
}

} // namespace

TEST(MessageTable, EveryMessageByNumberInAnsi) {
    Load();
    for (const ExpectedMessage& message : kExpectedMessages)
        EXPECT_EQ(LookupMessage(message.id), Ansi(message.text)) << "message " << message.id;
    ExpectArchiverNotFoundShape(LookupMessage(kMsgArchiverNotFound));
    ExpectAboutShape(LookupMessage(kMsgAbout));
    // Both character sets are UTF-8 here: the conversion keeps every byte, the backslash too.
    EXPECT_STREQ(LookupMessage(kMsgTempFolder), "\\TEMP");
}

TEST(MessageTable, TemplateEndsTheTableUnconvertedAndTheTailIsZero) {
    Load();
    EXPECT_EQ(LookupMessage(0), messageBuffer);
    const char* dialog = LookupMessage(kMsgDialogTemplate);
    EXPECT_EQ(dialog, messageBuffer + kUnpackedTableSize - 325);
    ExpectMainDialog(reinterpret_cast<const uint8_t*>(dialog), 325);

    // Byte for byte what the packed stream holds, which zlib unpacks apart from our decoder.
    std::vector<uint8_t> table(kUnpackedTableSize);
    uLongf size = 0;
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = const_cast<uint8_t*>(packedMessageTable);
    stream.avail_in = kPackedTableSize;
    stream.next_out = table.data();
    stream.avail_out = kUnpackedTableSize;
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    size = stream.total_out;
    inflateEnd(&stream);
    ASSERT_EQ(size, kUnpackedTableSize);
    EXPECT_EQ(memcmp(dialog, table.data() + kDialogTemplateOffset, kDialogTemplateSize), 0);

    for (unsigned i = kUnpackedTableSize; i < kMessageBufferSize; ++i)
        ASSERT_EQ(messageBuffer[i], 0) << "byte " << i << " behind the table";
}

TEST(MessageTable, NoMemoryForTheBufferIsHeaderCorrupt) {
    tarvel_test::ShownBoxes boxes;
    ASSERT_TRUE(AllocateBuffers());
    win::testing::FailAllocation(1);
    EXPECT_EQ(WithAbortFrame(LoadMessageTable), kAbortFailed) << "returned without its buffer";
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{tarvel_test::StopBox(kHeaderCorruptText)});
}
