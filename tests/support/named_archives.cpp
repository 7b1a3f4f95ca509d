#include "support/named_archives.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/zip_writer.h"

namespace tarvel_test {

namespace {

constexpr char kName[] = "ünïcödé/fïlé.txt";
constexpr char kOemName[] = "\x81n\x8b"
                            "c\x94"
                            "d\x82/f\x8bl\x82.txt"; // the same in code page 437
// kName's UTF-8 bytes read as code page 437, as Windows reads an unmarked name.
constexpr char kUtf8ReadAsOem[] = "├╝n├»c├╢d├⌐/f├»l├⌐.txt";

std::string Written(const std::string& path, const ZipEntry& entry) {
    ZipWriter writer;
    writer.Add(entry);
    WriteFile(path, writer.Finish());
    return path;
}

bool Installed(const std::string& tool) {
    return Shell("command -v " + tool + " >/dev/null 2>&1") == 0;
}

} // namespace

std::vector<NamedArchive> NamedArchives(const std::string& folder) {
    std::string tree = folder + "/named";
    PutFile(tree + "/" + kName, kNamedContents);
    std::vector<NamedArchive> archives;
    auto add = [&](const std::string& label, const std::string& input, const std::string& linux,
                   const std::string& windows, const std::string& tool = "") {
        archives.push_back({label, {input}, linux, windows, tool});
    };
    add("the builder, zipping a folder", tree, kName, kName);
    auto made = [&](const std::string& tool, const std::string& zip, const std::string& command) {
        if (!Installed(tool)) return tool;
        EXPECT_EQ(Shell("cd " + Quoted(tree) + " && " + command + " " + Quoted(zip) + " ."), 0);
        return std::string();
    };
    std::string sevenZip = folder + "/7-zip.zip";
    add("7-Zip", sevenZip, kName, kName, made("7z", sevenZip, "7z a -bd -tzip -mcu=on >/dev/null"));
    std::string python = folder + "/python.zip";
    std::string script = "import zipfile,sys; zipfile.ZipFile(sys.argv[1], 'w').writestr('" +
                         std::string(kName) + "', '" + "named\\n" + "')";
    if (Installed("python3")) {
        EXPECT_EQ(Shell("python3 -c " + Quoted(script) + " " + Quoted(python)), 0);
        add("Python's zipfile", python, kName, kName);
    } else {
        add("Python's zipfile", python, kName, kName, "python3");
    }
    std::string infoZip = folder + "/info-zip.zip";
    add("Info-ZIP on Linux: unmarked UTF-8, which Windows reads as code page 437", infoZip, kName,
        kUtf8ReadAsOem, made("zip", infoZip, "zip -q -r"));
    add("Info-ZIP on Windows: code page 437 with a Unicode Path field",
        Written(
            folder + "/oem-field.zip",
            {.name = kOemName, .data = kNamedContents, .extra = UnicodePathField(kOemName, kName)}),
        kName, kName);
    add("unmarked UTF-8 with a Unicode Path field",
        Written(folder + "/utf8-field.zip",
                {.name = kName, .data = kNamedContents, .extra = UnicodePathField(kName, kName)}),
        kName, kName);
    add("code page 437 without a mark",
        Written(folder + "/oem.zip", {.name = kOemName, .data = kNamedContents}), kName, kName);
    add("a Unicode Path field for another name, which a later tool renamed",
        Written(folder + "/stale-field.zip", {.name = "plain.txt",
                                              .data = kNamedContents,
                                              .extra = UnicodePathField("other.txt", "évil.txt")}),
        "plain.txt", "plain.txt");
    return archives;
}

} // namespace tarvel_test
