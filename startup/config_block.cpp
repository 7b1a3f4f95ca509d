// LoadConfig: the builder's settings, unpacked once at start-up into the places the dialog reads.
//
// A block that the self-check passed is the one its builder wrote, so a block outside the layout
// means a broken builder: it is refused with the header-corrupt text rather than cut to fit,
// since a command cut short could run something the builder never asked for. Nothing is read or
// written outside the work area and the destination buffers on the way.
#include "startup/config_block.h"

#include <cstdint>

#include "archive/buffered_io.h"
#include "inflate/inflate.h"
#include "platform/kernel.h"
#include "startup/abort.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "ui/main_dialog.h"

namespace sfx {

static_assert(kFolderLimit + 1 <= sizeof unzipToFolder);
static_assert(kCommandLimit + 1 == sizeof afterUnzipCommand);
static_assert(kStartupMessageLimit + 1 == kStartupMessageBlock);

namespace {

// The packed block, then the unpacked strings; one byte more tells a block that fills its half
// from one that is longer. Not cleared between uses: there is only one.
uint8_t workArea[2 * kConfigBlockLimit + 1];

// Where each string of the unpacked block starts; header corrupt unless all four end inside it.
struct Strings {
    const char* at[kConfigStringCount];
};

Strings FindStrings(const char* block, unsigned size) {
    Strings strings;
    unsigned p = 0;
    for (const char*& start : strings.at) {
        start = block + p;
        while (p < size && block[p] != '\0')
            ++p;
        if (p == size) ShowHeaderCorrupt();
        ++p;
    }
    return strings;
}

// Copies text with its terminator into a buffer of limit + 1 bytes; a longer text is refused.
void CopyLimited(char* destination, const char* text, unsigned limit) {
    unsigned length = static_cast<unsigned>(win::lstrlen(text));
    if (length > limit) ShowHeaderCorrupt();
    win::lstrcpyn(destination, text, limit + 1);
}

} // namespace

void LoadConfig() {
    uint32_t configOffset = HeaderConfigOffset();
    if (configOffset == 0) return;
    uint32_t zipStart = HeaderZipStart();
    if (configOffset >= zipStart || zipStart - configOffset > kConfigBlockLimit)
        ShowHeaderCorrupt();
    auto packedLength = static_cast<uint16_t>(zipStart - configOffset);
    if (win::_llseek(selfFile, static_cast<win::LONG>(configOffset), 0) !=
        static_cast<win::LONG>(configOffset))
        ShowHeaderCorrupt();
    if (win::_lread(selfFile, workArea, packedLength) != packedLength) ShowHeaderCorrupt();

    // One byte more than a block may hold tells a stream that is too long; the decoder drops the
    // rest. Only the bytes the stream gave count: a stream that stops early holds fewer strings.
    uint8_t* strings = workArea + kConfigBlockLimit;
    unsigned unpacked =
        InflateInMemory(workArea, packedLength, strings, kConfigBlockLimit + 1).produced;
    if (unpacked > kConfigBlockLimit) ShowHeaderCorrupt();
    Strings found = FindStrings(reinterpret_cast<const char*>(strings), unpacked);
    CopyLimited(unzipToFolder, found.at[0], kFolderLimit);
    CopyLimited(afterUnzipCommand, found.at[1], kCommandLimit);
    // found.at[2] is the reserved string, read past.
    const char* message = found.at[3];
    if (message[0] == '\0') return;
    if (static_cast<unsigned>(win::lstrlen(message)) > kStartupMessageLimit) ShowHeaderCorrupt();
    // Without memory for the copy the program goes on without its start-up message: the box is
    // a courtesy, and the dialog does not need it.
    startupMessage = static_cast<char*>(win::LocalAlloc(win::LMEM_ZEROINIT, kStartupMessageBlock));
    if (startupMessage != nullptr) win::lstrcpyn(startupMessage, message, kStartupMessageBlock);
}

} // namespace sfx
