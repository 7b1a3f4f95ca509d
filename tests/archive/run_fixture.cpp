/*
 * Prepares the process-wide state an unzip run depends on, drives the run and reads back what was
 * shown. A fixture first installs a scripted front end, then fills the program's tables and
 * buffers; Open must come before Run, since it supplies the self file and the archive's offset.
 * That state sits in sfx globals and the single installed front end, so two fixtures must not be
 * alive at once. Results come back through the transcript file.
 */
#include "run_fixture.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/buffered_io.h"
#include "archive/entry.h"
#include "archive/walk.h"
#include "inflate/inflate.h"
#include "platform/frontend/frontend.h"
#include "platform/frontend/script.h"
#include "platform/kernel.h"
#include "platform/keyboard.h"
#include "startup/buffers.h"
#include "startup/crc32.h"
#include "startup/message_table.h"
#include "startup/self_check.h"
#include "startup/sfx_header.h"
#include "startup/startup.h"
#include "support/transcript.h"
#include "ui/main_dialog.h"

namespace fixture {

SelfExtractor::SelfExtractor(const TempFolder& temp, const std::string& steps)
    : selfPath_(temp / "self.exe"), transcript_(temp / "transcript.txt") {
    // Front ends have no way to be freed: like the program's own, each stays to the process's end.
    static auto* kept = new std::vector<win::frontend::FrontEnd*>;
    kept->push_back(win::frontend::NewScriptFrontEnd(steps.c_str(), transcript_.c_str()));
    win::frontend::Install(kept->back());
    sfx::BuildCrc32Table();
    if (!sfx::AllocateBuffers()) ADD_FAILURE() << "no memory for the program's blocks";
    // The table lives until the program ends, as at start-up: loaded once per process.
    static bool loaded = false;
    if (!loaded) sfx::LoadMessageTable();
    loaded = true;
}

SelfExtractor::~SelfExtractor() {
    // Comes before FinishScript, so the front end is still installed while the program releases
    // its resources.
    sfx::ReleaseResources();
    FinishScript();
}

// Uninstalling the front end makes a second call harmless: ScriptErrors may end the script and the
// destructor then finds none to finish.
void SelfExtractor::FinishScript() const {
    if (win::frontend::FrontEnd* frontEnd = win::frontend::Installed()) frontEnd->Finish(0);
    win::frontend::Install(nullptr);
}

void SelfExtractor::Open(const Bytes& archive, uint32_t prefix) {
    std::string bytes(prefix, 'S');
    bytes.append(archive.begin(), archive.end());
    WriteFile(selfPath_, bytes);
    MoveZipStart(prefix);
    win::lstrcpy(sfx::selfPath, selfPath_.c_str());
    if (sfx::selfFile != 0) win::_lclose(sfx::selfFile);
    sfx::selfFile = win::_lopen(sfx::selfPath, win::OF_READ | win::OF_SHARE_DENY_WRITE);
    ASSERT_GT(sfx::selfFile, 0);
}

void SelfExtractor::MoveZipStart(uint32_t zipStart) {
    // Stored low byte first: 100 becomes 64 00 00 00 in hex.
    for (int i = 0; i < 4; ++i)
        sfx::sfxHeader[sfx::kHeaderZipStart + i] = static_cast<uint8_t>(zipStart >> (8 * i));
}

int SelfExtractor::Run(const std::string& folder, bool overwrite) {
    win::lstrcpy(sfx::unzipToFolder, folder.c_str());
    win::AnsiToOem(sfx::unzipToFolder, sfx::unzipToFolder);
    sfx::overwriteFlag = overwrite ? 1 : 0;
    sfx::filesUnzipped = 0;
    return sfx::ExtractAll();
}

std::vector<std::string> SelfExtractor::Transcript() const {
    return TranscriptLines(ReadText(transcript_));
}

std::vector<std::string> SelfExtractor::Boxes() const {
    return BoxTexts(Transcript());
}

std::vector<std::string> SelfExtractor::ScriptErrors() const {
    // Ending the script first lets complaints about untaken steps reach the transcript, so call
    // this after the last Run.
    FinishScript();
    return LinesStarting(Transcript(), "script-error");
}

std::string RunningProgram() {
    char self[1024];
    // readlink adds no terminator, so the string is built from the returned length; -1 on failure
    // gives an empty string.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(length, 0);
    return std::string(self, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    // The shifts below would keep a zero state at zero; the added 1 makes seed 0 start at 1.
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

} // namespace fixture
