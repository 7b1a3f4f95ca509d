// The generator stops the build at a fault in the data files and names the file, the line and
// the fault, rather than packing a table that is off by one message or one control.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace {

// A file that cannot be opened gives an empty string and no error here; the miss then shows in
// Replaced, which finds nothing to replace.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The project's real data files are the base of every case, so each one differs from a working
// input by a single edit. Rewording a line there that a case searches for means changing that case
// too.
const std::string kMessages = ReadText(std::string(TARVEL_SOURCE_DIR) + "/data/messages.txt");
const std::string kDialog = ReadText(std::string(TARVEL_SOURCE_DIR) + "/data/main_dialog.txt");

// Replaces the first occurrence of from; the case is void if it is missing.
std::string Replaced(const std::string& text, const std::string& from, const std::string& to) {
    // EXPECT_NE records the failure but lets the function go on, so the return has to handle npos
    // itself: npos + from.size() would wrap round to from.size() - 1.
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

} // namespace

TEST(Generator, RefusesFaultyDescriptions) {
    struct Case {
        const char* label;
        bool inDialog; // which file the fault is in
        // The whole content of the faulty file, not just the changed line.
        std::string text;
        const char* fault; // what "FILE:LINE: fault" says
    };
    // Each fault is one small edit. With the line of message 7 gone, for example, message 8
    // follows 6, and the generator must name both the number it met and the one it expected.
    const Case cases[] = {
        {"unknown escape", false, Replaced(kMessages, "\"\\\\TEMP\"", "\"\\TEMP\""),
         "unknown escape \\T"},
        {"message left out", false, Replaced(kMessages, "7 kMsgUnused7 \"\"\n", ""),
         "message 8 stands where message 7 belongs"},
        {"a text for message 31", false,
         Replaced(kMessages, "31 kMsgDialogTemplate", "31 kMsgDialogTemplate \"x\""),
         "message 31 is the dialog template"},
        {"message without a name", false, Replaced(kMessages, "kMsgUnzipAborted ", ""),
         "a message line is an id, a name and one quoted text"},
        {"name of another shape", false, Replaced(kMessages, "kMsgUnzipAborted", "unzipAborted"),
         "'unzipAborted' is not an id's name"},
        {"name given twice", false, Replaced(kMessages, "kMsgUnzipAborted", "kMsgFileInUse"),
         "kMsgFileInUse names an earlier message too"},
        {"unclosed text", false, Replaced(kMessages, "\"Unzip Aborted\"", "\"Unzip Aborted"),
         "text has no closing quote"},
        {"unknown style", true, Replaced(kDialog, "SS_CENTER", "SS_MIDDLE"),
         "unknown style SS_MIDDLE"},
        {"control short of its text", true, Replaced(kDialog, "\"&Help\"", ""),
         "'control' takes 8 values"},
        {"unknown class", true, Replaced(kDialog, "EDIT  ", "COMBO "), "unknown class COMBO"},
        {"font without DS_SETFONT", true, Replaced(kDialog, "|DS_SETFONT", ""),
         "a font line goes with DS_SETFONT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tarvel_test::TempFolder folder;
        std::string messages = folder / "messages.txt", dialog = folder / "main_dialog.txt";
        // Only one of the two files carries the fault; the other is written unchanged, so the
        // complaint can come only from the edit.
        tarvel_test::WriteFile(messages, c.inDialog ? kMessages : c.text);
        tarvel_test::WriteFile(dialog, c.inDialog ? c.text : kDialog);
        std::string errors = folder / "errors.txt";
        // The generator's complaint goes to a file because Shell hands back only a status.
        int status = tarvel_test::Shell(std::string(TARVEL_GENERATOR) + " " + messages + " " +
                                        dialog + " 1.0 " + (folder / "out.cpp") + " " +
                                        (folder / "out.h") + " 2>" + errors);
        EXPECT_EQ(status, 1);
        std::string said = ReadText(errors);
        EXPECT_NE(said.find(c.fault), std::string::npos) << said;
        // rfind with position 0 can match only at the very start, which makes this a prefix test:
        // the output must open with the path of the temporary folder.
        EXPECT_EQ(said.rfind(folder.path().string(), 0), 0u) << "names the file: " << said;
    }
}
