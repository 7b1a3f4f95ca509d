// The archive walk: local headers are handed to entry extraction, the central directory and the
// ZIP64 end records are read past, the end record ends the run. Headers and names are read
// directly; everything else that is not written is skipped by seeking.
#include "archive/walk.h"

#include "archive/archive_reads.h"
#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/entry_name.h"
#include "archive/folder_entry.h"
#include "archive/little_endian.h"
#include "archive/local_header.h"
#include "archive/target_folder.h"
#include "archive/unix_mode.h"
#include "archive/zip64_sizes.h"
#include "archive/zip_records.h"
#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "ui/abort_poll.h"

namespace sfx {

namespace {

// Each record's signature is read first, to tell the records apart; the rest follows behind it.
constexpr unsigned Behind(unsigned offset) {
    return offset - zip::kSignatureSize;
}

// A field of a record read from behind its signature.
uint16_t Field16(const uint8_t* behind, unsigned offset) {
    return Load16(behind + Behind(offset));
}

uint32_t Field32(const uint8_t* behind, unsigned offset) {
    return Load32(behind + Behind(offset));
}

} // namespace

// The run's abort frame: every AbortUnzip and ShowFatal of the run comes back here with its code.
int16_t ExtractAll() {
    auto code = static_cast<int16_t>(WithAbortFrame([] {
        SetCursorShape(win::IDC_WAIT);
        auto zipStart = static_cast<win::LONG>(HeaderZipStart());
        if (win::_llseek(selfFile, zipStart, 0) != zipStart) ShowFatal(LookupMessage(kMsgIoError));
        WalkArchive();
        SetFolderTimes();
    }));
    ForgetFolderTimes();
    // After an abort the file being written is dropped: whatever stood at its name stays as it
    // was, and no partial file is left.
    if (code != kNoAbort && outputFile != 0) {
        win::DiscardFile(outputFile);
        outputFile = 0;
    }
    CloseTargetFolders();
    SetCursorShape(win::IDC_ARROW);
    return code;
}

int WalkArchive(void (*entry)()) {
    for (;;) {
        uint8_t signature[zip::kSignatureSize];
        ReadArchive(signature, sizeof signature);
        switch (Load32(signature)) {
        case zip::kLocalSignature:
            entry();
            continue;
        case zip::kCentralSignature:
            SkipCentralEntry();
            continue;
        case zip::kZip64EndSignature:
            SkipZip64EndRecord();
            continue;
        case zip::kZip64LocatorSignature:
            SkipArchive(zip::kZip64LocatorSize - zip::kSignatureSize);
            continue;
        case zip::kEndSignature:
            return ReadEndRecord();
        }
        ShowFatal(LookupMessage(kMsgInvalidHeader));
    }
}

// The sizes and the CRC-32 are always those of the local header, also when a data descriptor
// follows: the walk reads the archive strictly in file order and never looks ahead. Every entry
// takes exactly its header, name, extra field, compressedSize bytes of data and, with bit 3, a
// 16-byte descriptor (24 bytes with a ZIP64 block), whatever its kind and whether it is written or
// not.
void ProcessLocalEntry() {
    if (ReadLocalEntry()) {
        if (BuildTargetPath() == kGoOn && CheckInUse(nameBuffer) == kNotInUse &&
            CreateParentDirs() == kGoOn && ConfirmOverwrite() == kGoOn)
            ExtractEntry();
    } else if (nameBuffer[0] != '\0' && BuildTargetPath() == kGoOn) {
        MakeFolderEntry();
    }
    SkipEntryData();
}

// A folder entry is not a file, and neither is an entry with an empty name, which has nothing to
// become; both are passed over with their data, like any entry.
bool ReadLocalEntry() {
    uint8_t raw[kLocalHeaderSize];
    ReadArchive(raw, sizeof raw);
    localHeader.versionNeeded = Field16(raw, zip::kLocalVersionNeeded);
    localHeader.generalFlags = Field16(raw, zip::kLocalFlags);
    localHeader.method = Field16(raw, zip::kLocalMethod);
    localHeader.modTime = Field16(raw, zip::kLocalTime);
    localHeader.modDate = Field16(raw, zip::kLocalDate);
    localHeader.crc32 = Field32(raw, zip::kLocalCrc);
    localHeader.compressedSize = Field32(raw, zip::kLocalCompressedSize);
    localHeader.uncompressedSize = Field32(raw, zip::kLocalUncompressedSize);
    localHeader.nameLength = Field16(raw, zip::kLocalNameLength);
    localHeader.extraLength = Field16(raw, zip::kLocalExtraLength);
    localHeader.zip64 = false;
    char last = ReadEntryName(localHeader.nameLength, nameBuffer);
    entryNameCut = localHeader.nameLength > kLongestPath;
    ReadLocalExtraField(localHeader.extraLength);
    CheckZip64Sizes();
    last = DecodeEntryName(last);
    if ((localHeader.generalFlags & zip::kFlagDescriptor) != 0 && localHeader.compressedSize == 0) {
        // A stream writer leaves the sizes to the descriptor, and a walk in file order cannot
        // tell where such data ends. Only an entry that is empty indeed has its descriptor right
        // here, saying so; anything else is refused before a file is made for it. The descriptor
        // read, the data holds nothing more to skip.
        uint8_t descriptor[zip::kDescriptor64Size];
        bool wide = localHeader.zip64;
        ReadArchive(descriptor, wide ? zip::kDescriptor64Size : zip::kDescriptorSize);
        uint64_t compressed = wide ? Load64(descriptor + zip::kDescriptor64CompressedSize)
                                   : Load32(descriptor + zip::kDescriptorCompressedSize);
        if (Load32(descriptor) != zip::kDescriptorSignature || compressed != 0)
            ShowFatal(LookupMessage(kMsgInvalidHeader));
        localHeader.generalFlags &= static_cast<uint16_t>(~zip::kFlagDescriptor);
    }
    inputBudget = localHeader.compressedSize;
    outputBudget = localHeader.uncompressedSize;
    return nameBuffer[0] != '\0' && !IsNameSeparator(last);
}

// The input budget is what the entry's data still holds unread: all of it when the entry was
// passed over, and whatever lies behind the end of its stream when it was written. The next record
// starts behind the whole of the data, as every other tool reads it, never inside it.
void SkipEntryData() {
    SkipArchive(inputBudget);
    if (localHeader.generalFlags & zip::kFlagDescriptor)
        SkipArchive(localHeader.zip64 ? zip::kDescriptor64Size : zip::kDescriptorSize);
}

void SkipCentralEntry() {
    uint8_t raw[Behind(zip::kCentralHeaderSize)];
    ReadArchive(raw, sizeof raw);
    ReadEntryName(Field16(raw, zip::kCentralNameLength), nameBuffer);
    SkipArchive(Field16(raw, zip::kCentralExtraLength));
    SkipArchive(Field16(raw, zip::kCentralCommentLength));
}

// Its length field counts what follows it, extensible data included.
void SkipZip64EndRecord() {
    uint8_t length[zip::kZip64EndLeadSize - zip::kSignatureSize];
    ReadArchive(length, sizeof length);
    uint64_t rest = Load64(length);
    if (rest > ArchiveLeft()) ShowFatal(LookupMessage(kMsgInvalidHeader));
    SkipArchive(rest);
}

int ReadEndRecord() {
    uint8_t raw[Behind(zip::kEndRecordSize)];
    ReadArchive(raw, sizeof raw);
    SkipArchive(Field16(raw, zip::kEndCommentLength));
    return 0;
}

// Every byte of the name is read, also past what the buffer holds, so that the walk stays in
// step with the records and a file that ends inside the name shows as a read error.
char ReadEntryName(uint16_t length, char* buffer) {
    win::UINT kept = length < kLongestPath ? length : kLongestPath;
    ReadArchive(buffer, kept);
    buffer[kept] = '\0';
    char last = kept > 0 ? buffer[kept - 1] : '\0';
    for (win::UINT rest = static_cast<win::UINT>(length - kept); rest > 0;) {
        char scratch[64];
        win::UINT piece = rest < sizeof scratch ? rest : static_cast<win::UINT>(sizeof scratch);
        ReadArchive(scratch, piece);
        last = scratch[piece - 1];
        rest = static_cast<win::UINT>(rest - piece);
    }
    return last;
}

} // namespace sfx
