// One file entry: its target path under the Unzip To folder, the in-use test, its directories,
// the overwrite question, and the writing, stamping and checking of the file.
#include "archive/entry.h"

#include <cstring>

#include "archive/buffered_io.h"
#include "archive/dos_date_time.h"
#include "archive/entry_name.h"
#include "archive/entry_time.h"
#include "archive/local_header.h"
#include "archive/path_text.h"
#include "archive/target_folder.h"
#include "archive/unix_mode.h"
#include "inflate/inflate.h"
#include "platform/folders.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "platform/paths.h"
#include "platform/user.h"
#include "startup/abort.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "ui/abort_poll.h"
#include "ui/main_dialog.h"

namespace sfx {

char nameBuffer[kPathSize];
char ansiPath[kPathSize];
win::HFILE outputFile;
uint32_t filesUnzipped;
unsigned targetFolderLength;
win::HFOLDER targetFolder;

namespace {

constexpr char kEllipsis[] = "...";
constexpr unsigned kEllipsisLength = sizeof kEllipsis - 1;

bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// U+0080 to U+009F, as UTF-8 writes them: C2 80 to C2 9F.
bool IsC1Control(const char* p) {
    return static_cast<unsigned char>(p[0]) == 0xC2 && static_cast<unsigned char>(p[1]) >= 0x80 &&
           static_cast<unsigned char>(p[1]) <= 0x9F;
}

// A component of exactly two dots climbs out of the folder.
bool HasParentComponent(const char* name) {
    const char* start = name;
    for (const char* p = name;; ++p) {
        if (*p == '\0' || IsNameSeparator(*p)) {
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
            if (*p == '\0') return false;
            start = p + 1;
        }
    }
}

[[noreturn]] void ShowPathFault(MessageId message, const char* path) {
    FormatWithPath(messageText, LookupMessage(message), path);
    ShowFatal(messageText);
}

// After a platform call failed, which may have been for want of descriptors.
[[noreturn]] void ShowCannotCreate(const char* path) {
    bool descriptors = win::GetLastError() == win::ERROR_TOO_MANY_OPEN_FILES;
    ShowPathFault(descriptors ? kMsgTooManyFiles : kMsgCannotCreate, path);
}

} // namespace

// Safety: the archive comes from whoever made the file, so the target must stay inside the
// folder. A name with a ".." component is passed over; every leading separator is dropped (not
// just one) and runs of separators are taken as one, so the name always continues the folder
// after exactly one separator and has no empty component (on Windows "\\" would start a network
// path). A drive inside a name ("C:x") is then only part of a component, never a drive. Links
// below the folder are refused as the folders are opened (archive/target_folder.h).
//
// Every control character of the name (C0, DEL, and C1 as UTF-8 encodes it) is written as '_',
// so that no file name breaks a listing or drives a terminal; a component that the platform's
// file system cannot hold is written under the name the platform mends it to (win::MendName).
//
// A target path longer than the platform takes, or a component of the name longer than a name
// can be, cannot be written under its own name, and a name cut short could land as another file,
// so it is refused with kMsgCannotCreate rather than passed over quietly: the user learns that the
// run is incomplete.
int BuildTargetPath() {
    if (HasParentComponent(nameBuffer)) return kPassOver;
    char work[kPathSize];
    unsigned length = 0;
    bool tooLong = entryNameCut;
    auto append = [&](char c) {
        if (length < kLongestPath) {
            work[length++] = c;
        } else {
            tooLong = true;
        }
    };
    for (const char* p = unzipToFolder; *p != '\0'; ++p)
        append(*p);
    if (length > 0 && !win::IsPathSeparator(work[length - 1])) append(win::kPathSeparator);
    unsigned folderLength = length;
    const char* name = nameBuffer;
    while (IsNameSeparator(*name))
        ++name;
    unsigned component = 0;  // the length of the name's component so far
    unsigned start = length; // where the component begins in work
    // The array holds one byte past the longest path, which a name mended in front may take.
    auto mend = [&] {
        unsigned before = length - start;
        unsigned after = win::MendName(work + start, before);
        component += after - before;
        length = start + after;
        if (component > win::kLongestName || length > kLongestPath) tooLong = true;
        if (length > kLongestPath) length = kLongestPath;
    };
    for (; *name != '\0'; ++name) {
        if (IsNameSeparator(*name)) {
            if (IsNameSeparator(name[1])) continue;
            mend();
            append(win::kPathSeparator);
            component = 0;
            start = length;
            continue;
        }
        component += win::NameLengthOf(*name);
        if (component > win::kLongestName) tooLong = true;
        bool c1 = IsC1Control(name);
        if (c1) ++name; // two bytes, one '_'
        append(c1 || IsControl(*name) ? '_' : *name);
    }
    mend();
    work[length] = '\0';
    if (tooLong) {
        // Shown as far as it fits, marked as cut.
        if (length > kLongestPath - kEllipsisLength) length = kLongestPath - kEllipsisLength;
        work[length] = '\0';
        win::lstrcat(work, kEllipsis);
        win::OemToAnsi(work, ansiPath);
        ShowPathFault(kMsgCannotCreate, ansiPath);
    }
    win::lstrcpy(nameBuffer, work);
    targetFolderLength = folderLength;
    return kGoOn;
}

// The platform finds the module by the file the path names, however either is spelled, so a module
// it finds is the target itself; comparing the spellings as well would miss a module reached
// through a link or a relative folder. Where the run holds the target's folder open already (the
// entry before went there too), the file is looked up in it, not by its whole path; in a folder
// the run made, nothing is looked up: the modules were loaded before it existed.
int CheckInUse(const char* path) {
    if (!isWindows310 && !isWindows95) return kNotInUse;
    bool fresh;
    win::HFOLDER folder = OpenedTargetFolder(path, targetFolderLength, fresh);
    if (fresh) return kNotInUse;
    win::HMODULE module =
        folder != 0 ? win::GetModuleHandleIn(folder, TargetName()) : win::GetModuleHandle(path);
    if (module == 0) return kNotInUse;
    char text[kInUseTextSize];
    FormatWithPath(text, LookupMessage(kMsgFileInUse), path);
    if (win::MessageBox(dialogWindow, text, kTitle, win::MB_OKCANCEL) == win::IDOK) return kInUse;
    AbortUnzip(kAbortCancelled);
}

// The Unzip To folder itself, and the folders above it, are made by path as a person would name
// them; everything below it is reached by handle from the folder (archive/target_folder.h).
int CreateParentDirs() {
    bool made = !TargetFoldersOpen() && MakeUnzipToFolder();
    targetFolder = OpenTargetFolder(nameBuffer, targetFolderLength,
                                    made ? FolderCheck::kBelowTheUnzipToFolder : FolderCheck::kAll);
    return kGoOn;
}

// Each folder of the Unzip To folder's path, shallowest first, is made when nothing of its name
// exists; the root and a bare drive are never tested.
bool MakeUnzipToFolder() {
    bool made = false;
    char work[kPathSize];
    win::lstrcpy(work, nameBuffer);
    char* p = work;
    if (win::IsPathSeparator(*p)) ++p;
    const char* end = work + targetFolderLength;
    uint8_t findArea[kFindAreaSize];
    while (p < end) {
        while (!win::IsPathSeparator(*p))
            ++p; // the folder ends in a separator, so one comes at or before its end
        char separator = *p;
        *p = '\0';
        made = DosFindFirst(work, kFindDirectories, findArea) != 0 && !win::IsBareDrive(work);
        if (made && DosMakeDir(work) != 0) {
            win::OemToAnsi(work, work);
            FormatWithPath(messageText, LookupMessage(kMsgCannotCreateDir), work);
            ShowFatal(messageText);
        }
        *p++ = separator;
    }
    return made;
}

int ConfirmOverwrite() {
    if (overwriteFlag) return kGoOn;
    // Only a plain file is asked about; whatever else stands there is refused when the file is
    // made, and nothing of a folder that is not there yet exists.
    if (win::FindInFolder(targetFolder, TargetName()) != win::FolderEntry::kFile) return kGoOn;
    win::OemToAnsi(nameBuffer, ansiPath);
    char text[kOverwriteTextSize];
    FormatWithPath(text, LookupMessage(kMsgOverwrite), ansiPath);
    int answer = win::MessageBox(dialogWindow, text, kTitle, win::MB_YESNOCANCEL);
    if (answer == win::IDCANCEL) AbortUnzip(kAbortCancelled);
    return answer == win::IDYES ? kGoOn : kPassOver;
}

// The file takes its name only when its data decoded without error to exactly the declared
// size and its CRC-32 matched. Otherwise an older file at the name stays as it was; where there
// was none, a file whose only fault is its CRC-32 is kept for the user to look at, and one that is
// short or undecodable leaves nothing. (One that puts out more than it declares is stopped in
// WriteOutputPiece and leaves nothing either.) Each is reported with kMsgBadCrc.
void ExtractEntry() {
    CreateOutputFile();
    bool complete = DecodeEntryData();
    SetOutputFileTime();
    bool intact = complete && runningCrc == localHeader.crc32;
    // A write that failed late (gathered, or failed by the file system at the close) leaves
    // nothing under the name, and the entry is not counted.
    win::HFILE file = outputFile;
    outputFile = 0;
    win::Commit commit = win::Commit::kNameTaken;
    if (complete)
        commit = win::CommitFile(file, intact);
    else
        win::DiscardFile(file);
    switch (commit) {
    case win::Commit::kDone:
        ++filesUnzipped;
        break;
    case win::Commit::kWriteFailed:
        ShowPathFault(kMsgWriteError, ansiPath);
    case win::Commit::kNameFailed:
        ShowCannotCreate(ansiPath);
    case win::Commit::kNameTaken:
        break;
    }
    if (!intact) {
        FormatWithPath(messageText, LookupMessage(kMsgBadCrc), ansiPath, runningCrc,
                       localHeader.crc32);
        ShowFatal(messageText);
    }
}

bool DecodeEntryData() {
    inputLeft = 0;
    outputCount = 0;
    outputPos = outputBlock;
    runningCrc = 0xFFFFFFFF;
    bool decoded = true;
    switch (localHeader.method) {
    case zip::kMethodStored:
        ShowUnzipping();
        CopyStoredEntry();
        break;
    case zip::kMethodDeflated:
        ShowUnzipping();
        decoded = Inflate() == kInflateOk;
        break;
    default:
        ShowFatal(LookupMessage(kMsgUnsupportedMethod)); // a new file is dropped
    }
    if (outputCount > 0) WriteOutputPiece();
    runningCrc = ~runningCrc;
    // WriteOutputPiece counts the declared size down to 0 and stops the entry past it.
    return decoded && outputBudget == 0;
}

// NextByte hands out one byte and refills the input when it is empty; the rest of each input piece
// is then moved in runs, which reads and writes exactly the pieces a byte-by-byte copy would.
void CopyStoredEntry() {
    uint16_t slot = 0;
    while (NextByte(slot)) {
        *outputPos++ = static_cast<uint8_t>(slot);
        if (++outputCount == kPieceSize) FlushOutput();
        while (inputLeft > 0) {
            unsigned run = kPieceSize - outputCount;
            if (run > inputLeft) run = inputLeft;
            memcpy(outputPos, inputPos, run);
            inputPos += run;
            inputLeft = static_cast<uint16_t>(inputLeft - run);
            outputPos += run;
            outputCount = static_cast<uint16_t>(outputCount + run);
            if (outputCount == kPieceSize) FlushOutput();
        }
    }
}

// Made in the target's folder under no name or a temporary one; it takes its own name in
// ExtractEntry once it is complete, so an abort leaves whatever stood there as it was. In a folder
// the run made, only the run's own files can stand at the name, so the platform need not look.
void CreateOutputFile() {
    win::OemToAnsi(nameBuffer, ansiPath);
    bool fresh;
    OpenedTargetFolder(nameBuffer, targetFolderLength, fresh);
    win::HFILE file = win::CreateFileIn(targetFolder, TargetName(), localUnixMode, fresh);
    if (file == win::HFILE_ERROR && ReleaseTargetFolders())
        file = win::CreateFileIn(targetFolder, TargetName(), localUnixMode, fresh);
    if (file == win::HFILE_ERROR) {
        outputFile = 0;
        ShowCannotCreate(ansiPath);
    }
    outputFile = file;
}

void ShowUnzipping() {
    char text[kStatusTextSize];
    FormatWithPath(text, LookupMessage(kMsgUnzipping), FileNamePart(ansiPath));
    win::SetDlgItemText(dialogWindow, kIdStatus, text);
    win::InvalidateRect(win::GetDlgItem(dialogWindow, kIdStatus), nullptr, win::FALSE);
}

void SetOutputFileTime() {
    if (hasLocalInstant) {
        win::SetFileTime(outputFile, nullptr, &localInstant, &localInstant);
        return;
    }
    DosSetFileTime(outputFile, NearestValidDosDate(localHeader.modDate),
                   NearestValidDosTime(localHeader.modTime));
}

const char* TargetName() {
    const char* name = nameBuffer + targetFolderLength;
    for (const char* p = name; *p != '\0'; ++p)
        if (win::IsPathSeparator(*p)) name = p + 1;
    return name;
}

const char* FileNamePart(const char* path) {
    for (int i = win::lstrlen(path) - 1; i >= 1; --i) {
        if (win::IsPathSeparator(path[i])) return path + i + 1;
    }
    return path;
}

} // namespace sfx
