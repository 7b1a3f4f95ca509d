// The platform reads its small text files with plain reads, in place of stdio: line by line
// exactly as fgets gives them, long lines in pieces, the last line without its line feed.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/text_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

using namespace tarvel_test;

namespace {

std::vector<std::string> LinesByFgets(const std::string& path, size_t bound) {
    std::vector<std::string> lines;
    FILE* file = fopen(path.c_str(), "r");
    std::vector<char> line(bound);
    while (file != nullptr && fgets(line.data(), static_cast<int>(bound), file) != nullptr)
        lines.push_back(line.data());
    if (file != nullptr) fclose(file);
    return lines;
}

std::vector<std::string> LinesByTextFile(const std::string& path, size_t bound) {
    std::vector<std::string> lines;
    win::posix::TextFile file(path.c_str());
    std::vector<char> line(bound);
    while (file.NextLine(line.data(), bound))
        lines.push_back(line.data());
    return lines;
}

} // namespace

TEST(TextFile, GivesTheLinesThatFgetsGives) {
    std::string longLine(3000, 'x'); // longer than the reader's own buffer
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"one line", "[extensions]\n"},
        {"no final line feed", "a=1\nb=2"},
        {"blank lines and CR LF", "\n\r\nkey = value\r\n\n"},
        {"a line longer than the caller's buffer", "short\n" + longLine + "\nend\n"},
        {"a line of exactly the buffer less one", std::string(15, 'y') + "\n" + "z\n"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        std::string path = folder / "file.txt";
        WriteFile(path, c.text);
        for (size_t bound : {size_t{16}, size_t{1024}})
            EXPECT_EQ(LinesByTextFile(path, bound), LinesByFgets(path, bound))
                << c.what << ", lines of at most " << bound - 1;
    }
}

TEST(TextFile, AMissingFileIsNotOpenAndHasNoLines) {
    win::posix::TextFile file("/nonexistent/tarvel/win.ini");
    char line[64];
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.NextLine(line, sizeof line));
}
