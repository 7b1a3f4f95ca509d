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
// The same for an entry with a ZIP64 block in its local extra field: sizes of 8 bytes.
constexpr unsigned kDescriptor64Size = 24;
constexpr unsigned kDescriptor64CompressedSize = 8;
constexpr unsigned kDescriptor64UncompressedSize = 16;
static_assert(kDescriptor64UncompressedSize + 8 == kDescriptor64Size);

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
constexpr unsigned kZip64LocatorEndDisk = 4; // the disk that holds the ZIP64 end record
constexpr unsigned kZip64LocatorEndOffset = 8;
constexpr unsigned kZip64LocatorDisks = 16;
static_assert(kZip64LocatorDisks + 4 == kZip64LocatorSize);

// The ZIP64 end record, which stands in front of the locator. Its length field counts the bytes
// behind itself: the record less its first 12 bytes, and any extensible data that follows.
constexpr unsigned kZip64EndLength = 4;
constexpr unsigned kZip64EndLeadSize = 12; // signature and length
constexpr unsigned kZip64EndVersionMadeBy = 12;
constexpr unsigned kZip64EndVersionNeeded = 14;
constexpr unsigned kZip64EndThisDisk = 16;
constexpr unsigned kZip64EndCentralDisk = 20;
constexpr unsigned kZip64EndEntriesHere = 24;
constexpr unsigned kZip64EndEntries = 32;
constexpr unsigned kZip64EndCentralSize = 40;
constexpr unsigned kZip64EndCentralOffset = 48;
constexpr unsigned kZip64EndSize = 56;
static_assert(kZip64EndLength + 8 == kZip64EndLeadSize);
static_assert(kZip64EndCentralOffset + 8 == kZip64EndSize);

// An extra field is a run of blocks, each a header ID and a data size in front of its data.
constexpr unsigned kExtraBlockId = 0;
constexpr unsigned kExtraBlockDataSize = 2;
constexpr unsigned kExtraBlockHeaderSize = 4;
static_assert(kExtraBlockDataSize + 2 == kExtraBlockHeaderSize);

// The ZIP64 block's data: 8-byte values, in this order, of those of the uncompressed size, the
// compressed size and the local header offset whose 32-bit fields hold the marker (then a 4-byte
// disk number). A local header that uses it marks and gives both sizes.
constexpr unsigned kZip64ValueSize = 8;
constexpr unsigned kZip64LocalDataSize = 2 * kZip64ValueSize;
// What a reader needs to know to read the ZIP64 records: version 4.5.
constexpr uint16_t kVersionZip64 = 45;

// Extra field header ids.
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

// The ASi Unix block: a CRC-32 of the rest of its data, the 16-bit mode, a 32-bit size (or
// device), 16-bit user and group IDs, then a link's target filling what is left. Offsets count
// from the block's data; the CRC-32 covers it from the mode on.
constexpr uint16_t kAsiUnixId = 0x756E;
constexpr unsigned kAsiCrc = 0;
constexpr unsigned kAsiMode = 4;
constexpr unsigned kAsiSize = 6;
constexpr unsigned kAsiUser = 10;
constexpr unsigned kAsiGroup = 12;
constexpr unsigned kAsiFixedSize = 14; // all but the link's target
static_assert(kAsiGroup + 2 == kAsiFixedSize);
constexpr uint16_t kAsiPermissionBits = 07777;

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

// The largest count and the largest size or offset that the plain records hold.
constexpr uint16_t kLargestCount = kZip64Marker16 - 1;
constexpr uint32_t kLargest32 = kZip64Marker32 - 1;

} // namespace zip
