// The archive walk: local headers are handed to entry extraction, the central directory is read
// past, the end record ends the run. Headers and names are read directly; everything else that
// is not written is skipped by seeking.
#include "archive/walk.h"

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/local_header.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "ui/abort_poll.h"

namespace sfx {

namespace {

constexpr unsigned kCentralHeaderSize = 42;
constexpr unsigned kEndRecordSize = 18;
constexpr unsigned kDataDescriptorSize = 16;

// Offsets behind the signature.
constexpr unsigned kCentralNameLength = 24;
constexpr unsigned kCentralExtraLength = 26;
constexpr unsigned kCentralCommentLength = 28;
constexpr unsigned kEndCommentLength = 16;

uint16_t Load16(const uint8_t* bytes, unsigned offset) {
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t Load32(const uint8_t* bytes, unsigned offset) {
    return Load16(bytes, offset) | static_cast<uint32_t>(Load16(bytes, offset + 2)) << 16;
}

void ReadExactly(void* buffer, win::UINT count) {
    if (win::_lread(selfFile, buffer, count) != count) ReportReadError();
}

// Forward only: a size of 2 GB or more is taken in two steps, never as a negative offset, which
// would send the walk back to a header it has already read, and round again for ever. A skip past
// the end of the file shows at the next read.
void Skip(uint32_t length) {
    constexpr uint32_t kLongestStep = 0x7FFFFFFF;
    if (length > kLongestStep) {
        win::_llseek(selfFile, static_cast<win::LONG>(kLongestStep), 1);
        length -= kLongestStep;
    }
    if (length != 0) win::_llseek(selfFile, static_cast<win::LONG>(length), 1);
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

// The run's abort frame: every AbortUnzip and ShowFatal of the run comes back here with its code.
int16_t ExtractAll() {
    auto code = static_cast<int16_t>(WithAbortFrame([] {
        SetCursorShape(win::IDC_WAIT);
        auto zipStart = static_cast<win::LONG>(HeaderZipStart());
        if (win::_llseek(selfFile, zipStart, 0) != zipStart) ShowFatal(LookupMessage(kMsgIoError));
        WalkArchive();
    }));
    // After an abort the half-written file stays as far as it got; nothing deletes it.
    if (code != 0 && outputFile != 0) {
        win::_lclose(outputFile);
        outputFile = 0;
    }
    SetCursorShape(win::IDC_ARROW);
    return code;
}

int WalkArchive() {
    for (;;) {
        uint8_t signature[4];
        ReadExactly(signature, sizeof signature);
        if (signature[0] == 'P' && signature[1] == 'K') {
            if (signature[2] == 3 && signature[3] == 4) {
                ProcessLocalEntry();
                continue;
            }
            if (signature[2] == 1 && signature[3] == 2) {
                SkipCentralEntry();
                continue;
            }
            if (signature[2] == 5 && signature[3] == 6) return ReadEndRecord();
        }
        ShowFatal(LookupMessage(kMsgInvalidHeader));
    }
}

// The sizes and the CRC-32 are always those of the local header, also when a data descriptor
// follows: the walk reads the archive strictly in file order and never looks ahead.
void ProcessLocalEntry() {
    uint8_t raw[kLocalHeaderSize];
    ReadExactly(raw, sizeof raw);
    localHeader.versionNeeded = Load16(raw, 0);
    localHeader.generalFlags = Load16(raw, 2);
    localHeader.method = Load16(raw, 4);
    localHeader.modTime = Load16(raw, 6);
    localHeader.modDate = Load16(raw, 8);
    localHeader.crc32 = Load32(raw, 10);
    localHeader.compressedSize = Load32(raw, 14);
    localHeader.uncompressedSize = Load32(raw, 18);
    localHeader.nameLength = Load16(raw, 22);
    localHeader.extraLength = Load16(raw, 24);
    char last = ReadEntryName(localHeader.nameLength, nameBuffer);
    Skip(localHeader.extraLength);
    // A directory entry carries neither data nor a descriptor; directories are made only as the
    // parents of files.
    if (IsSeparator(last)) return;
    // An empty name has no file to become, so the entry is passed over with its data.
    bool write = nameBuffer[0] != '\0' && BuildTargetPath() && CheckInUse(nameBuffer) == 0 &&
                 CreateParentDirs() && ConfirmOverwrite();
    if (write) {
        ExtractEntry(); // reads the data through the input buffer, up to its end
    } else {
        Skip(localHeader.compressedSize);
    }
    if (localHeader.generalFlags & kFlagDataDescriptor) Skip(kDataDescriptorSize);
}

void SkipCentralEntry() {
    uint8_t raw[kCentralHeaderSize];
    ReadExactly(raw, sizeof raw);
    ReadEntryName(Load16(raw, kCentralNameLength), nameBuffer);
    Skip(Load16(raw, kCentralExtraLength));
    Skip(Load16(raw, kCentralCommentLength));
}

int ReadEndRecord() {
    uint8_t raw[kEndRecordSize];
    ReadExactly(raw, sizeof raw);
    Skip(Load16(raw, kEndCommentLength));
    return 0;
}

// Every byte of the name is read, also past what the buffer holds, so that the walk stays in
// step with the records and a file that ends inside the name shows as a read error.
char ReadEntryName(uint16_t length, char* buffer) {
    win::UINT kept = length < kLongestPath ? length : kLongestPath;
    ReadExactly(buffer, kept);
    buffer[kept] = '\0';
    char last = kept > 0 ? buffer[kept - 1] : '\0';
    for (win::UINT rest = static_cast<win::UINT>(length - kept); rest > 0;) {
        char scratch[64];
        win::UINT piece = rest < sizeof scratch ? rest : static_cast<win::UINT>(sizeof scratch);
        ReadExactly(scratch, piece);
        last = scratch[piece - 1];
        rest = static_cast<win::UINT>(rest - piece);
    }
    return last;
}

} // namespace sfx
