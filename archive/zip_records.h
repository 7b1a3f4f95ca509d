// The ZIP records (PKWARE's APPNOTE) as named sizes and field offsets: the one description that
// the archive walk, the end-record probe, the builder and the tests' ZIP writer all read and write
// by. Offsets count from the record's first byte, its signature included; every field is
// little-endian (archive/little_endian.h).
#pragma once

#include <cstdint>

namespace zip {

constexpr unsigned kSignatureSize = 4;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// Local file header.
constexpr unsigned kLocalHeaderSize = 30;
constexpr unsigned kLocalVersionNeeded = 4;
constexpr unsigned kLocalFlags = 6;
constexpr unsigned kLocalMethod = 8;
constexpr unsigned kLocalTime = 10;
constexpr unsigned kLocalDate = 12;
constexpr unsigned kLocalCrc = 14;
constexpr unsigned kLocalCompressedSize = 18;
constexpr unsigned kLocalUncompressedSize = 22;
constexpr unsigned kLocalNameLength = 26;
constexpr unsigned kLocalExtraLength = 28;
static_assert(kLocalExtraLength + 2 == kLocalHeaderSize);

// Data descriptor, in the form with its signature: CRC-32, compressed and uncompressed size.
constexpr unsigned kDescriptorSize = 16;
constexpr unsigned kDescriptorCrc = 4;
constexpr unsigned kDescriptorCompressedSize = 8;
constexpr unsigned kDescriptorUncompressedSize = 12;
static_assert(kDescriptorUncompressedSize + 4 == kDescriptorSize);

// Central directory header.
constexpr unsigned kCentralHeaderSize = 46;
constexpr unsigned kCentralVersionMadeBy = 4;
constexpr unsigned kCentralVersionNeeded = 6;
constexpr unsigned kCentralFlags = 8;
constexpr unsigned kCentralMethod = 10;
constexpr unsigned kCentralTime = 12;
constexpr unsigned kCentralDate = 14;
constexpr unsigned kCentralCrc = 16;
constexpr unsigned kCentralCompressedSize = 20;
constexpr unsigned kCentralUncompressedSize = 24;
constexpr unsigned kCentralNameLength = 28;
constexpr unsigned kCentralExtraLength = 30;
constexpr unsigned kCentralCommentLength = 32;
constexpr unsigned kCentralDiskStart = 34;
constexpr unsigned kCentralInternalAttributes = 36;
constexpr unsigned kCentralExternalAttributes = 38;
constexpr unsigned kCentralLocalOffset = 42;
static_assert(kCentralLocalOffset + 4 == kCentralHeaderSize);

// End of central directory record.
constexpr unsigned kEndRecordSize = 22;
constexpr unsigned kEndThisDisk = 4;
constexpr unsigned kEndCentralDisk = 6;
constexpr unsigned kEndEntriesHere = 8;
constexpr unsigned kEndEntries = 10;
constexpr unsigned kEndCentralSize = 12;
constexpr unsigned kEndCentralOffset = 16;
constexpr unsigned kEndCommentLength = 20;
constexpr unsigned kLargestComment = 0xFFFF;
static_assert(kEndCommentLength + 2 == kEndRecordSize);

// The ZIP64 end record locator, which stands right in front of the end record when present.
constexpr unsigned kZip64LocatorSize = 20;
constexpr unsigned kZip64LocatorEndOffset = 8;
constexpr unsigned kZip64LocatorDisks = 16;

// The ZIP64 end record (the fields after its signature and 8-byte size).
constexpr unsigned kZip64EndThisDisk = 16;
constexpr unsigned kZip64EndCentralDisk = 20;
constexpr unsigned kZip64EndEntriesHere = 24;
constexpr unsigned kZip64EndEntries = 32;
constexpr unsigned kZip64EndCentralSize = 40;
constexpr unsigned kZip64EndCentralOffset = 48;
constexpr unsigned kZip64EndSize = 56;

// Extra field blocks: a header id and a data size, then the data.
constexpr unsigned kExtraBlockHeaderSize = 4;
constexpr uint16_t kZip64ExtraId = 0x0001;

// The extended timestamp ("UT", Info-ZIP's): a flags byte, then the times its bits name, each a
// signed 32-bit count of seconds since 1970 UTC; the modification time comes first. Offsets count
// from the block's data.
constexpr uint16_t kExtendedTimeId = 0x5455;
constexpr unsigned kExtendedTimeFlags = 0;
constexpr uint8_t kExtendedTimeHasModified = 1 << 0;
constexpr unsigned kExtendedTimeModified = 1;
constexpr unsigned kExtendedTimeModifiedEnd = kExtendedTimeModified + 4;

// The NTFS times: 4 reserved bytes, then tagged attributes (tag, size); tag 1 holds the
// modification, access and creation times, each a 64-bit FILETIME (100 ns since 1601 UTC).
// Offsets count from the block's data, for a first attribute of tag 1.
constexpr uint16_t kNtfsId = 0x000A;
constexpr unsigned kNtfsFirstTag = 4;
constexpr unsigned kNtfsFirstSize = 6;
constexpr uint16_t kNtfsTimesTag = 1;
constexpr unsigned kNtfsTimesSize = 24;
constexpr unsigned kNtfsModified = 8;
constexpr unsigned kNtfsModifiedEnd = kNtfsModified + 8;

// General purpose flag bits.
constexpr uint16_t kFlagEncrypted = 1 << 0;
constexpr uint16_t kFlagDescriptor = 1 << 3; // a data descriptor follows the entry's data
constexpr uint16_t kFlagStrongEncryption = 1 << 6;
constexpr uint16_t kFlagUtf8 = 1 << 11;
constexpr uint16_t kFlagMaskedHeaders = 1 << 13;

// Compression methods.
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;

// 32-bit fields that hold all ones hand the value to the ZIP64 extra field; 16-bit counts likewise.
constexpr uint32_t kZip64Marker32 = 0xFFFFFFFF;
constexpr uint16_t kZip64Marker16 = 0xFFFF;

// The most entries a plain end record can count.
constexpr uint32_t kMostEntries = 0xFFFF;

} // namespace zip
