/*
 * Lays out test inputs on disk, then runs the builder and the files it makes. MakeInput writes the
 * sample tree first, because the makers' commands archive it by relative path, then passes the
 * command through WithSource to the shell. ExpectStarts judges a built file by the exit code and
 * text that RunSelfExtractor hands back. The helpers share no state but the caller's folder.
 */
#include "builder_support.h"

#include <random>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "startup/abort.h"

namespace builder_test {

const Maker kArchiveMakers[10] = {
    {"InfoZipToFile", "cd tree && zip -qr ../in.zip *"},
    {"InfoZipToPipe", "cd tree && zip -qr - * | cat > ../in.zip"},
    {"PythonToFile", "python3 \"$SOURCE/make_archives.py\" file in.zip tree"},
    {"PythonToStream", "python3 \"$SOURCE/make_archives.py\" stream in.zip tree"},
    {"BsdtarToFile", "cd tree && bsdtar --format zip -cf ../in.zip *"},
    {"BsdtarToPipe", "cd tree && bsdtar --format zip -cf - * | cat > ../in.zip"},
    {"SevenZip", "cd tree && 7z a -tzip ../in.zip * >/dev/null"},
    {"Folder", ""},
    // ZIP64 records where every value fits, which the builder leaves out.
    {"InfoZipZip64", "cd tree && zip -qr -fz ../in.zip *"},
    {"PythonForcedZip64", "python3 \"$SOURCE/make_archives.py\" zip64-file in.zip tree"},
};

void PrintTo(const Maker& maker, std::ostream* out) {
    *out << maker.label;
}

std::string WithSource(const std::string& command) {
    // The semicolon makes the assignment a command of its own, so the shell has set SOURCE before
    // it expands $SOURCE in what follows.
    return "SOURCE=" + Quoted(std::string(TARVEL_SOURCE_DIR) + "/tests/builder") + "; " + command;
}

ShellRun RunBuilder(const std::string& folder, const std::string& arguments) {
    return Shell(folder, Quoted(TARVEL_SFX_MAKE) + " " + arguments);
}

std::string RunSelfExtractor(const std::string& folder, const std::string& file, int* exitCode,
                             const std::string& steps) {
    ScriptRun run = RunScript(file, steps, folder, {{"HOME", folder}, {"TEMP", folder}});
    if (exitCode != nullptr) *exitCode = run.exitCode;
    return run.Joined() + run.stderrText;
}

std::string MakeInput(const std::string& folder, const Maker& maker) {
    MakeSampleTree(folder + "/tree");
    if (*maker.command == 0) return "tree";
    ShellRun made = Shell(folder, WithSource(maker.command));
    // EXPECT lets the function go on, so "in.zip" is returned even when the tool failed and may
    // not have written it.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return "in.zip";
}

std::string ExpectStarts(const std::string& folder, const std::string& file) {
    int exitCode = -1;
    std::string transcript = RunSelfExtractor(folder, file, &exitCode);
    EXPECT_EQ(exitCode, 1) << file << ": closed without a run";
    EXPECT_EQ(transcript.find(sfx::kHeaderCorruptText), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("dialog caption="), std::string::npos)
        << "the dialog came up: " << transcript;
    return transcript;
}

void MakeSampleTree(const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    // Parents stand before their children, since mkdir creates one level at a time.
    for (const char* sub : {"/docs", "/docs/deep", "/empty", "/bin"})
        mkdir((folder + sub).c_str(), 0755);
    std::string text;
    // Each line is 37 characters plus its number's digits, 121890 bytes in all, well beyond
    // DEFLATE's 32768-byte window.
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + " of a text that compresses well\n";
    WriteFile(folder + "/docs/readme.txt", text);
    WriteFile(folder + "/docs/deep/note.txt", "deep\n");
    WriteFile(folder + "/zero.txt", "");
    WriteFile(folder + "/grüße.txt", "non-ASCII name\n");
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::vector<uint8_t> noise(20000);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    WriteFile(folder + "/bin/noise.bin", noise);
}

} // namespace builder_test
