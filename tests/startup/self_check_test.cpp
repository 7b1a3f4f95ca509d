// The self-check: the covered region read once, its marker found, its CRC-32 compared; every
// failure is the header-corrupt abort, and nothing is read outside the region.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/kernel.h"
#include "platform/testing.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/zip_writer.h"

using namespace sfx;

namespace {

// zlib's CRC-32, so that the fixture does not come from the code under test.
uint32_t CrcOf(const std::vector<uint8_t>& bytes, size_t count) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(count)));
}

// A file laid out as the builder writes it: program bytes with the record at recordAt, then an
// archive that is only an end record.
struct SelfFile {
    std::vector<uint8_t> bytes;
    // The length of the program part, which is also where the covered region ends and the archive
    // begins.
    uint32_t zipStart;
    // The CRC-32 of the program part, with the four bytes of its own field counted as zero.
    uint32_t stubCrc;
};

SelfFile MakeSelfFile(uint32_t programSize, uint32_t recordAt) {
    SelfFile file;
    file.bytes.resize(programSize);
    for (uint32_t i = 0; i < programSize; ++i)
        file.bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    memcpy(&file.bytes[recordAt], kRecordMarker, kMarkerSize);
    file.zipStart = programSize;
    tarvel_test::Bytes archive = tarvel_test::EmptyArchive();
    file.bytes.insert(file.bytes.end(), archive.begin(), archive.end());
    // The CRC field's bytes that lie in the covered region count as zero.
    const uint32_t crcField = recordAt + 8;
    const uint32_t crcEnd = std::min(crcField + 4, programSize);
    std::vector<uint8_t> zeroed = file.bytes;
    for (uint32_t at = crcField; at < crcEnd; ++at)
        zeroed.at(at) = 0;
    file.stubCrc = CrcOf(zeroed, programSize);
    for (uint32_t at = crcField; at < crcEnd; ++at)
        file.bytes.at(at) = static_cast<uint8_t>(file.stubCrc >> (8 * (at - crcField)));
    return file;
}

// Runs OpenSelf and VerifySelf on the file; returns the abort code, or 0 when the check passed.
int Check(const tarvel_test::TempFolder& folder, const SelfFile& file, uint32_t zipStart) {
    std::string path = folder / "self.exe";
    tarvel_test::WriteFile(path, file.bytes);
    win::lstrcpy(selfPath, path.c_str());
    win::testing::UseProgramFile(selfPath);
    BuildCrc32Table();
    return WithAbortFrame([&] {
        OpenSelf();
        VerifySelf(zipStart, file.stubCrc, kRecordMarker);
    });
}

} // namespace

TEST(SelfCheck, IntactFilePassesAndStandsAtTheArchive) {
    tarvel_test::TempFolder folder;
    SelfFile file = MakeSelfFile(12468, 3000);
    EXPECT_EQ(Check(folder, file, file.zipStart), 0);
    // selfFile is still open after a check that passed. Moving by 0 from the current position
    // (origin 1) reports where it stands without changing it.
    EXPECT_EQ(win::_llseek(selfFile, 0, 1), static_cast<win::LONG>(file.zipStart));
}

TEST(SelfCheck, AnyCoveredByteButTheCrcFieldIsChecked) {
    const uint32_t recordAt = 3000;
    // The CRC field takes bytes 8 to 11 of the record, so a change at +9 passes: the field counts
    // as zero, and the expected value is handed to VerifySelf as an argument. Offset 12467 is the
    // last byte below zipStart, and 12470 already lies in the archive.
    struct Case {
        const char* what;
        uint32_t offset;
        bool passes;
    } cases[] = {
        {"first byte", 0, false},
        {"byte before the record", recordAt - 1, false},
        {"marker byte", recordAt + 3, false},
        {"stubCrc byte", recordAt + 9, true},
        {"zipStart field", recordAt + 12, false},
        {"last covered byte", 12467, false},
        {"archive byte", 12470, true},
    };
    for (const Case& c : cases) {
        tarvel_test::TempFolder folder;
        SelfFile file = MakeSelfFile(12468, recordAt);
        // Flipping a single bit guarantees that the byte differs, whatever it held, and a CRC-32
        // notices any one-bit change.
        file.bytes[c.offset] ^= 0x40;
        EXPECT_EQ(Check(folder, file, file.zipStart), c.passes ? 0 : kAbortFailed) << c.what;
    }
}

TEST(SelfCheck, RegionsOutsideTheModelAreRefused) {
    struct Case {
        const char* what;
        uint32_t programSize;
        uint32_t zipStart;
    } cases[] = {
        {"zipStart 0", 100, 0},
        {"zipStart below the marker's length", 100, 7},
        {"file shorter than zipStart", 100, 5000},
        {"zipStart above 1 MiB", 100, (1u << 20) + 1},
        {"no marker in the region", 100, 40},
    };
    for (const Case& c : cases) {
        tarvel_test::TempFolder folder;
        // The record at 50 is well formed in each row; what is wrong is the zipStart passed on. A
        // value of 40, for example, ends the region before the marker begins.
        SelfFile file = MakeSelfFile(c.programSize, 50);
        EXPECT_EQ(Check(folder, file, c.zipStart), kAbortFailed) << c.what;
    }
}

TEST(SelfCheck, RecordAtTheRegionsEndIsNotOverrun) {
    // The marker ends the region: its CRC field lies in the archive, outside the cover.
    tarvel_test::TempFolder folder;
    SelfFile file = MakeSelfFile(4000, 4000 - 8);
    EXPECT_EQ(Check(folder, file, file.zipStart), 0);
}

TEST(SelfCheck, MissingFileOrMemoryIsHeaderCorrupt) {
    win::lstrcpy(selfPath, "/nonexistent/tarvel/self.exe");
    win::testing::UseProgramFile(selfPath);
    EXPECT_EQ(WithAbortFrame(OpenSelf), kAbortFailed) << "opened a missing file";
    EXPECT_EQ(selfFile, 0);
    tarvel_test::TempFolder folder;
    SelfFile file = MakeSelfFile(2000, 100);
    win::testing::FailAllocation(1);
    EXPECT_EQ(Check(folder, file, file.zipStart), kAbortFailed);
}

TEST(Version, OnlyTheReportedVersionSetsItsFlag) {
    // The low byte is the major version and the next the minor: 0x0A03 is 3.10 and 0x5F03 is 3.95.
    // The match is exact, so 3.11 (0x0B03) sets neither flag, while the high word is ignored, as
    // 0x12345F03 shows.
    struct Case {
        win::DWORD version;
        int16_t is310;
        int16_t is95;
    } cases[] = {
        {0x0A03, 1, 0}, {0x5F03, 0, 1}, {0x0003, 0, 0}, {0x0B03, 0, 0}, {0x12345F03, 0, 1},
    };
    for (const Case& c : cases) {
        // Both flags are globals. They are cleared for each row, so that one set by the row before
        // cannot pass for this row's result.
        isWindows310 = 0;
        isWindows95 = 0;
        NoteWindowsVersion(c.version);
        EXPECT_EQ(isWindows310, c.is310) << std::hex << c.version;
        EXPECT_EQ(isWindows95, c.is95) << std::hex << c.version;
    }
}
