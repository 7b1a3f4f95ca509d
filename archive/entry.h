// One archive entry: where it goes, whether it is written, and the writing itself.
//
// The decision chain for a file entry runs BuildTargetPath, CheckInUse, CreateParentDirs and
// ConfirmOverwrite in that order, each only when the one before said go on; ExtractEntry then
// writes it. A step that cannot get past a failure shows it and aborts; a Cancel aborts with 1.
#pragma once

#include <cstdint>

#include "platform/folders.h"
#include "platform/win_types.h"
#include "startup/startup.h"

namespace sfx {

extern char nameBuffer[kPathSize]; // the entry's name, then its target path; OEM
extern char ansiPath[kPathSize];   // the target path in ANSI
extern win::HFILE outputFile;      // 0 while no entry is being written
extern uint32_t filesUnzipped;     // up to 2^32 - 1, the most entries the builder writes
// The Unzip To folder and its separator, at the start of the target path in nameBuffer.
extern unsigned targetFolderLength;
// The folder the target goes into, opened by CreateParentDirs; 0 when it cannot be reached.
extern win::HFOLDER targetFolder;

// The longest path or name that nameBuffer and ansiPath hold.
constexpr unsigned kLongestPath = kPathSize - 1;

// Texts are formatted into buffers of these sizes, which set the longest text each can show.
constexpr unsigned kInUseTextSize = 300;
constexpr unsigned kOverwriteTextSize = 120;
constexpr unsigned kStatusTextSize = 100;

// MS-DOS find first: a work area of at least 43 bytes that the call fills.
constexpr unsigned kFindAreaSize = 43;
constexpr win::WORD kFindDirectories = 0x12; // directories and hidden entries

// What a step of the decision chain says of the entry.
constexpr int kPassOver = 0; // it is not written
constexpr int kGoOn = 1;     // the next step decides
// What CheckInUse says of the target.
constexpr int kNotInUse = 0;
constexpr int kInUse = 1; // a loaded module, and the user chose to pass it over

// kGoOn or kPassOver. Turns the entry name in nameBuffer into its target path.
int BuildTargetPath();
// kNotInUse or kInUse. Cancel aborts with kAbortCancelled.
int CheckInUse(const char* path);
// Makes every missing directory of the target path, shallowest first, and opens the target's
// folder; returns kGoOn or aborts. A link where a folder goes is refused with kMsgCannotCreateDir.
int CreateParentDirs();
// Makes the Unzip To folder's missing folders; true when it made the folder itself.
bool MakeUnzipToFolder();
// kGoOn (write) or kPassOver. Cancel aborts with kAbortCancelled.
int ConfirmOverwrite();
// Creates the file, copies or decodes the entry into it, stamps, closes and checks its CRC-32.
void ExtractEntry();
// Copies or decodes the entry's data through the output buffer, which writes it to outputFile
// (nowhere without one, for a test), and ends runningCrc. True when the data came out complete:
// decoded without error to exactly the declared size. An unsupported method shows
// kMsgUnsupportedMethod.
bool DecodeEntryData();
// Copies a stored entry's compressedSize bytes from the input to the output, piece by piece.
void CopyStoredEntry();
// Makes the file in targetFolder, refused with kMsgCannotCreate where something other than a plain
// file stands at its name.
void CreateOutputFile();
// The target's name inside targetFolder: the last component of the target path.
const char* TargetName();
void ShowUnzipping();
void SetOutputFileTime();

// Names inside an archive separate their components with '/' or '\' (archives made on Windows),
// whatever the platform; a target path uses the platform's separator (platform/paths.h).
constexpr bool IsNameSeparator(char c) {
    return c == '/' || c == '\\';
}

// The text behind path's last separator (the first character is never taken as one).
const char* FileNamePart(const char* path);

// Thin wrappers of the MS-DOS services. Each returns 0 on success, else the DOS error code.
win::WORD DosFindFirst(const char* path, win::WORD attributes, void* findArea);
win::WORD DosMakeDir(const char* path);
void DosSetFileTime(win::HFILE file, win::WORD date, win::WORD time);

} // namespace sfx
