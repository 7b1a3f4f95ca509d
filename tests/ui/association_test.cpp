// The ZIP association: WIN.INI first, else the desktop's default application for ZIP files by the
// XDG MIME associations, turned into the line that Run Tarvel expects.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "support/files.h"
#include "support/temp_folder.h"

using tarvel_test::PutFile;
using tarvel_test::TempFolder;

namespace {

// Points every XDG folder and WIN.INI into folder, so that nothing of the machine's own is read.
void IsolateDesktop(const TempFolder& folder) {
    // The last argument of 1 replaces a value that is already set. The environment belongs to the
    // whole process and nothing here puts it back, so each test calls this for its own folder
    // before it asks for an association.
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (folder / "etc-xdg").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    // Two data folders in one colon-separated list, share1 ahead of share2: for a folder /t the
    // value is "/t/share1:/t/share2". The cases below install desktop files in either one.
    setenv("XDG_DATA_DIRS", (folder / "share1:" + folder.path().string() + "/share2").c_str(), 1);
    setenv("TARVEL_SFX_WIN_INI", (folder / "win.ini").c_str(), 1);
}

// Asks with an empty default, so an empty result stands both for no association and for an empty
// value in WIN.INI.
std::string ZipAssociation() {
    char line[261];
    int length = win::GetProfileString("extensions", "zip", "", line, sizeof line);
    // The returned length must leave out the terminating null: "arc %U" gives 6.
    EXPECT_EQ(length, win::lstrlen(line));
    return line;
}

// exec goes in unescaped, so the quotes and field codes a test passes are exactly what the Exec
// line holds.
std::string Desktop(const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=Archiver\nExec=" + exec + "\n";
}

} // namespace

TEST(ZipAssociation, WinIniComesFirst) {
    TempFolder folder;
    IsolateDesktop(folder);
    // The desktop association is complete as well, so reading the sources in the wrong order would
    // give "arc %U" and fail.
    PutFile(folder / "config/mimeapps.list",
            "[Default Applications]\napplication/zip=arc.desktop\n");
    PutFile(folder / "data/applications/arc.desktop", Desktop("arc %U"));
    PutFile(folder / "win.ini", "[Extensions]\nZIP = /opt/arc/arc ^.zip\n");
    // The section and key match whatever their case, and the blanks around the equals sign are not
    // part of the value, while the one inside it stays.
    EXPECT_EQ(ZipAssociation(), "/opt/arc/arc ^.zip");
    // An empty value in WIN.INI is an association of none, not a reason to ask the desktop.
    PutFile(folder / "win.ini", "[extensions]\nzip=\n");
    // The desktop files are still in place, so falling back to them would show up here as "arc
    // %U".
    EXPECT_EQ(ZipAssociation(), "");
}

TEST(ZipAssociation, DesktopDefaultBecomesTheLine) {
    struct Case {
        const char* label;
        // The first part of each name picks the XDG folder that IsolateDesktop set up: config,
        // etc-xdg, data, share1 or share2.
        std::vector<std::pair<std::string, std::string>> files; // below the test's folder
        const char* line;
    } cases[] = {
        {"Exec with field codes",
         {{"config/mimeapps.list", "[Default Applications]\napplication/zip=arc.desktop;\n"},
          {"data/applications/arc.desktop", Desktop("arc --open %U")}},
         "arc --open %U"},
        {"quoted program without arguments",
         {{"config/mimeapps.list", "[Default Applications]\napplication/zip=arc.desktop\n"},
          {"share2/applications/arc.desktop", Desktop("\"/opt/arc/bin/arc\"")}},
         "/opt/arc/bin/arc"},
        {"an id that is not installed is passed over",
         {{"config/mimeapps.list",
           "[Added Associations]\napplication/zip=other.desktop\n"
           "[Default "
           "Applications]\ntext/plain=ed.desktop\napplication/zip=gone.desktop;arc.desktop\n"},
          {"share1/applications/arc.desktop", Desktop("arc %f")},
          {"share1/applications/other.desktop", Desktop("other %f")}},
         "arc %f"},
        {"system lists after the user's",
         {{"etc-xdg/mimeapps.list", "[Default Applications]\napplication/zip=sys.desktop\n"},
          {"data/applications/mimeinfo.cache", "[MIME Cache]\napplication/zip=cached.desktop;\n"},
          {"share1/applications/sys.desktop", Desktop("sys-arc %U")},
          {"share1/applications/cached.desktop", Desktop("cached %U")}},
         "sys-arc %U"},
        {"the cache of installed applications as the last resort",
         {{"share2/applications/mimeinfo.cache",
           "[MIME Cache]\napplication/x-tar=tar.desktop;\napplication/zip=cached.desktop;\n"},
          {"share2/applications/cached.desktop", Desktop("cached %U")}},
         "cached %U"},
        {"a program with a blank cannot be put in the line",
         {{"config/mimeapps.list", "[Default Applications]\napplication/zip=arc.desktop\n"},
          {"data/applications/arc.desktop", Desktop("\"/opt/My Arc/arc\" %U")}},
         ""},
        {"nothing associated",
         {{"config/mimeapps.list", "[Default Applications]\ntext/plain=ed.desktop\n"},
          {"data/applications/ed.desktop", Desktop("ed %f")}},
         ""},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps one case's desktop files from answering for the next.
        // No case writes a win.ini, which leaves the answer to the desktop.
        TempFolder folder;
        IsolateDesktop(folder);
        for (const auto& [name, text] : c.files)
            PutFile(folder / name, text);
        EXPECT_EQ(ZipAssociation(), c.line) << c.label;
    }
}

TEST(ZipAssociation, OnlyTheZipKeyAsksTheDesktop) {
    TempFolder folder;
    IsolateDesktop(folder);
    PutFile(folder / "config/mimeapps.list",
            "[Default Applications]\napplication/zip=arc.desktop\n");
    PutFile(folder / "data/applications/arc.desktop", Desktop("arc %U"));
    char line[64];
    // The zip association is installed but must not answer for txt: the caller's default comes
    // back, with its length of 4.
    EXPECT_EQ(win::GetProfileString("extensions", "txt", "none", line, sizeof line), 4);
    EXPECT_STREQ(line, "none");
    // A size of 4 holds three characters and the terminating null, so "arc %U" is cut to "arc" and
    // the result is the 3 characters copied, not the full 6. The capitals also show that the
    // desktop is asked whatever the case of section and key.
    EXPECT_EQ(win::GetProfileString("Extensions", "ZIP", "", line, 4), 3) << "bounded by the size";
    EXPECT_STREQ(line, "arc");
}
