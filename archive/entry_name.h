// The entry's name as its archive means it. A name is UTF-8 when general-purpose bit 11 says so,
// or when the local extra field's Unicode Path block (header ID 0x7075, Info-ZIP's) gives it for
// the name in the header: a version of 1, the CRC-32 of the header's name, then the name in
// UTF-8. A block whose CRC-32 does not match was written for another name, one that a later tool
// changed, and is passed over. Any other name is in the OEM code page and becomes the program's
// text as the platform takes such names (win::OemNameToText).
#pragma once

#include <cstdint>

namespace sfx {

constexpr uint16_t kUnicodePathId = 0x7075;

// True when the entry's name does not fit nameBuffer, as read or once turned into UTF-8.
extern bool entryNameCut;

// Reads a Unicode Path block of size bytes, whose data is next, behind the header's name in
// nameBuffer; takes its name into nameBuffer when it is for that name.
void ReadUnicodePath(uint16_t size);
// Makes the name in nameBuffer, read with its extra field, the program's text. Returns its last
// byte; for a name cut short, last, the last byte that was read of it.
char DecodeEntryName(char last);

} // namespace sfx
