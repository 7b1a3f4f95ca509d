// The builder's settings: a packed block between the program and the archive.
//
// The block is one raw DEFLATE stream from configOffset to zipStart - 1. Unpacked it holds four
// zero-ended strings: the Unzip To folder, the command to run after unzipping, a reserved string
// and the start-up message, each of which may be empty.
#pragma once

namespace sfx {

// Both the packed block and the unpacked strings with their terminators.
constexpr unsigned kConfigBlockLimit = 1000;
constexpr unsigned kConfigStringCount = 4;
// The longest of each string, in bytes without the terminator.
constexpr unsigned kFolderLimit = 260;
constexpr unsigned kCommandLimit = 99;
constexpr unsigned kStartupMessageLimit = 513;

// Takes the block in (Unzip To folder, command, start-up message), or returns when there is none.
// A block that a sound builder cannot have written is refused with the header-corrupt text.
void LoadConfig();

} // namespace sfx
