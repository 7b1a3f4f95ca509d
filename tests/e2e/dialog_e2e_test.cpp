// The whole program, as a person meets it: self-extracting files built with the builder, run as
// separate processes under the script front end, judged by the transcript and the files written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

using namespace tarvel_test;
namespace fs = std::filesystem;

namespace {

// The three files are the readme, the table and setup.sh that Fixture puts in its tree; the
// archive's entry for the data folder is not counted. The text serves both as the argument of
// "wait box" steps and as the expected box text, so a file added to Fixture's tree changes it in
// both roles.
constexpr char kSuccess[] = "3 files unzipped successfully";

// The start of the transcript line of a box with an OK button and no icon, owned by the dialog:
// the success box and messages 3, 4 and 16.
constexpr char kPlainDialogBox[] =
    "box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" text=\"";

// With no box in the transcript the loop checks nothing and passes, so the tests that call this
// also check which boxes appeared or how many. The label names the table case in a failure
// message.
void ExpectPlainDialogBoxes(const ScriptRun& run, const std::string& label = "") {
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts
    // with". The tests below use the same idiom for exec lines and box texts.
    for (const std::string& box : LinesStarting(run.transcript, "box "))
        EXPECT_EQ(box.rfind(kPlainDialogBox, 0), 0u) << label << ": " << box;
}

} // namespace

// The cases follow the order in which the proposed folder is chosen: the builder's folder wins
// even when TEMP is set, then a non-empty TEMP, then the TEMP folder in the Windows directory. The
// remaining checks cover the rest of the freshly opened dialog and must hold whichever folder was
// proposed.
TEST(Dialog, StartShowsTheFileAndTheProposedFolder) {
    struct Case {
        const char* label;
        const char* configured;
        std::map<std::string, std::string> environment;
        std::string shown; // "~" stands for the Windows directory (HOME)
    } cases[] = {
        {"configured, a backslash kept as it stands",
         "unpacked\\here",
         {{"TEMP", "/var/tmp"}},
         "unpacked\\here"},
        {"TEMP", "", {{"TEMP", "/var/tmp/x"}}, "/var/tmp/x"},
        {"no TEMP", "", {}, "~/TEMP"},
        {"TEMP empty", "", {{"TEMP", ""}}, "~/TEMP"},
        {"temp in lower case is not TEMP", "", {{"temp", "/var/tmp/lower"}}, "~/TEMP"},
    };
    // A new Fixture for each case gives it its own folder and environment, so a TEMP set by one
    // case cannot reach the next.
    for (const Case& c : cases) {
        Fixture f;
        // These values replace the isolated defaults, where both TEMP and temp are empty and so
        // unset. In the lower-case case only temp gets a value, TEMP stays unset, and the expected
        // folder is still ~/TEMP.
        for (const auto& [name, value] : c.environment)
            f.environment[name] = value;
        std::string program = f.Build(SfxOptions().Folder(c.configured));
        // RunScript unsets a variable given as empty; a wrapper sets TEMP to the empty value.
        if (c.environment.count("TEMP") != 0 && c.environment.at("TEMP").empty()) {
            // The assignment before exec puts an empty TEMP into the environment of the program
            // that replaces the shell. The program is still started by its own path, so the
            // caption and the prompt are expected to name setup.exe and not the wrapper.
            PutFile(f.folder / "empty-temp.sh",
                    std::string("#!/bin/sh\nTEMP= exec ") + Quoted(program) + "\n", 0755);
            program = f.folder / "empty-temp.sh";
        }
        // The script ends once the dialog is up, so the transcript shows the dialog as it opened,
        // with nothing clicked or typed.
        ScriptRun run = f.Run(program, "wait dialog\n");
        std::string expected = c.shown;
        // Only the first character is replaced: "~/TEMP" becomes the path of the test's home
        // folder followed by "/TEMP". This has to happen at run time because the temporary folder
        // differs from case to case.
        if (expected[0] == '~') expected = (f.folder / "home") + expected.substr(1);
        EXPECT_EQ(QuotedField(Control(run.transcript, 106), "text"), expected) << c.label << "\n"
                                                                               << run.Joined();
        EXPECT_EQ(QuotedField(LineStarting(run.transcript, "dialog "), "caption"),
                  "Tarvel Self-Extractor - setup.exe")
            << c.label;
        EXPECT_EQ(
            QuotedField(Control(run.transcript, 101), "text"),
            "To unzip all files in setup.exe to the specified directory press the Unzip button.")
            << c.label;
        EXPECT_NE(Control(run.transcript, 102).find("checked=1"), std::string::npos)
            << "overwrite on";
        EXPECT_EQ(QuotedField(Control(run.transcript, 109), "text"), "")
            << "the status line starts empty";
        EXPECT_EQ(LineStarting(run.transcript, "focus "), "focus 106") << c.label;
        // Opening the dialog must not bring up a message, whatever the environment holds.
        EXPECT_TRUE(BoxTexts(run.transcript).empty()) << c.label;
    }
}

// The first two commands sit on either side of the limit: "sh go12.sh" has 10 characters and fits
// in the check box label, while "sh go123.sh" has 11 and moves to control 103, leaving the label
// with its fixed part. Without a command the check box is hidden and unchecked.
TEST(Dialog, RunAfterLabelHoldsShortCommandsOnly) {
    struct Case {
        const char* command;
        const char* label; // of check box 111
        const char* below; // control 103
        const char* state; // of check box 111
    } cases[] = {
        {"sh go12.sh", "When Done Unzipping &Run: sh go12.sh", "", "visible=1 enabled=1 checked=1"},
        {"sh go123.sh", "When Done Unzipping &Run: ", "sh go123.sh",
         "visible=1 enabled=1 checked=1"},
        {"", "", "", "visible=0 enabled=1 checked=0"},
    };
    for (const Case& c : cases) {
        Fixture f;
        ScriptRun run = f.Run(f.Build(SfxOptions().Command(c.command)), "wait dialog\n");
        std::string box = Control(run.transcript, 111);
        EXPECT_EQ(QuotedField(box, "text"), c.label) << c.command;
        // The three state fields are looked for as one string, so they must stand next to each
        // other and in this order in the control's line.
        EXPECT_NE(box.find(c.state), std::string::npos) << c.command << ": " << box;
        EXPECT_EQ(QuotedField(Control(run.transcript, 103), "text"), c.below) << c.command;
    }
}

// The second click unzips over the files of the first. Overwrite is on by default, so no question
// may come between the two success boxes, and the exact list of box texts would show one.
TEST(Dialog, WithoutCommandSuccessLeavesTheDialogOpenAndUnzipRunsAgain) {
    Fixture f;
    // The first literal is wrapped in std::string because two character arrays cannot be joined
    // with +. Literals that stand next to each other are merged by the compiler before that.
    ScriptRun run = f.Run(f.Build(), std::string("wait dialog\n"
                                                 "click 1\n"
                                                 "wait box ") +
                                         kSuccess +
                                         "\n"
                                         "answer OK\n"
                                         "expect status " +
                                         kSuccess +
                                         "\n"
                                         "click 1\n"
                                         "wait box " +
                                         kSuccess +
                                         "\n"
                                         "answer OK\n"
                                         // Close is now the default button.
                                         "key Enter\n");
    // Exit code 0 stands for a completed unzip. Other tests here expect 1 when no run was
    // completed and 2 when a command could not be started.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(BoxTexts(run.transcript), (std::vector<std::string>{kSuccess, kSuccess}))
        << run.Joined();
    EXPECT_EQ(LineStarting(run.transcript, "box "),
              std::string("box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" text=\"") +
                  kSuccess + "\"");
    ExpectStepsFitted(run);
    EXPECT_EQ(LinesStarting(run.transcript, "exec ").size(), 0u);
    // The proposed folder without TEMP: the Windows directory's TEMP folder.
    EXPECT_TRUE(SameTree(f.tree, f.folder / "home/TEMP")) << run.Joined();
}

// This box has flags 0x0010 where the other message boxes checked here have 0x0000, so its whole
// line is compared instead of going through ExpectPlainDialogBoxes.
TEST(Dialog, EmptyFolderFieldExtractsNothing) {
    Fixture f;
    // The fixture sets no TEMP, so the field starts with the home TEMP folder and has to be
    // emptied by a step. Escape then closes the dialog, and the count of one box shows that
    // closing adds no message.
    ScriptRun run = f.Run(f.Build(), "wait dialog\n"
                                     "set 106 \"\"\n"
                                     "click 1\n"
                                     "wait box No directory specified.\n"
                                     "answer OK\n"
                                     "key Escape\n");
    EXPECT_EQ(LineStarting(run.transcript, "box "),
              "box owner=dialog flags=0x0010 title=\"Tarvel "
              "Self-Extractor\" text=\"No directory specified.\"");
    EXPECT_EQ(BoxTexts(run.transcript).size(), 1u) << run.Joined();
    ExpectStepsFitted(run);
    // These are the three places where an empty folder could have led: the current folder, the
    // default TEMP folder, and the root if "/readme.txt" were simply appended to nothing.
    EXPECT_FALSE(fs::exists(f.folder / "readme.txt"));
    EXPECT_FALSE(fs::exists(f.folder / "home/TEMP"));
    EXPECT_FALSE(fs::exists("/readme.txt"));
}

// The command runs only in a folder that nobody else can change: one that the run made with a
// umask of 0, writable by anyone, is not entered, and the dialog stays open.
TEST(Dialog, AFolderOthersMayChangeIsNotEnteredForTheCommand) {
    // The backslash is an ordinary character in a file name here, so "never\made" is one folder
    // and not two levels. The umask set in the wrapper script survives its exec, so the program
    // creates that folder with write permission for everyone.
    Fixture f;
    std::string program = StartedAfter(
        f.Build(SfxOptions().Folder("never\\made").Command("sh setup.sh")), "umask 000");
    // The success box comes first because the refusal concerns only the command: the files are
    // already unzipped when the folder is judged. The second "wait dialog" shows that the dialog
    // is still there, and click 2 closes it.
    ScriptRun run = f.Run(program, "wait dialog\n"
                                   "click 1\n"
                                   "wait box 3 files unzipped successfully\n"
                                   "answer OK\n"
                                   "wait box Error changing to \"Unzip To\" directory\n"
                                   "answer OK\n"
                                   "wait dialog\n"
                                   "click 2\n");
    EXPECT_EQ(BoxTexts(run.transcript),
              (std::vector<std::string>{"3 files unzipped successfully",
                                        "Error changing to \"Unzip To\" directory"}))
        << run.Joined();
    ExpectStepsFitted(run);
    ExpectPlainDialogBoxes(run);
    EXPECT_EQ(LinesStarting(run.transcript, "exec ").size(), 0u) << "the command is not run";
    // setup.sh writes ran-here.txt into its current folder, so the file would be here had the
    // command run in the folder just made. The missing exec line above covers a start in any other
    // place.
    EXPECT_FALSE(fs::exists(f.folder / "never\\made/ran-here.txt"));
}

// The unzip itself succeeds, so two boxes are expected: success, then the error. The script has no
// closing step, and the program must end the dialog by itself.
TEST(Dialog, CommandThatCannotStartIsReportedAndTheDialogEnds) {
    Fixture f;
    std::string program = f.Build(SfxOptions().Folder("out").Command("tarvel-no-such-program"));
    ScriptRun run = f.Run(program, std::string("wait dialog\n"
                                               "click 1\n"
                                               "wait box ") +
                                       kSuccess +
                                       "\n"
                                       "answer OK\n"
                                       "wait box Error running command tarvel-no-such-program\n"
                                       "answer OK\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(QuotedField(LineFromEnd(LinesStarting(run.transcript, "box "), 1), "text"),
              "Error running command tarvel-no-such-program");
    std::string exec = LineStarting(run.transcript, "exec ");
    // The exec line holds the command in quotes, an arrow and a result number. Everything after
    // the last blank is that number, and a value below 32 means that the start failed, as with the
    // Windows call WinExec.
    EXPECT_EQ(exec.rfind("exec \"tarvel-no-such-program\" -> ", 0), 0u) << exec;
    EXPECT_LT(std::stoi(exec.substr(exec.rfind(' ') + 1)), 32);
    EXPECT_EQ(BoxTexts(run.transcript).size(), 2u) << "the dialog ended: " << run.Joined();
    ExpectPlainDialogBoxes(run);
    // Counted from the end, 1 is the last line of the transcript. The exit line comes last and the
    // line telling who closed the dialog comes just before it; "by=program" sets this apart from
    // an end brought about by the script.
    EXPECT_EQ(LineFromEnd(run.transcript, 2), "dialog-end by=program");
    EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit 2");
}

// With the run-after box unchecked, a successful run starts nothing and the dialog stays open
// until the script, its steps done, closes it.
TEST(Dialog, UncheckedRunAfterBoxRunsNothingAndTheDialogStays) {
    Fixture f;
    std::string program = f.Build(SfxOptions().Folder("out").Command("sh setup.sh"));
    // The click on 111 must come before the click on 1, since the state of the check box has to be
    // settled when the unzip finishes.
    ScriptRun run = f.Run(program, std::string("wait dialog\nclick 111\nclick 1\nwait box ") +
                                       kSuccess + "\nanswer OK\nwait dialog\n");
    ExpectStepsFitted(run);
    // Without this check the test could mislead: had the box started unchecked, the click would
    // have switched it on.
    EXPECT_NE(Control(run.transcript, 111).find("checked=1"), std::string::npos)
        << "checked to begin with";
    EXPECT_EQ(LinesStarting(run.transcript, "exec ").size(), 0u) << run.Joined();
    EXPECT_FALSE(Exists(f.folder / "out/ran-here.txt"));
    // The unpacked readme shows that the unzip really took place, so the missing marker file comes
    // from the unchecked box and not from a failed run.
    EXPECT_EQ(ReadText(f.folder / "out/readme.txt"), "Read me first.\n");
    EXPECT_EQ(LineFromEnd(run.transcript, 2), "dialog-end by=script");
    EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit 0");
}

// The folder has two levels and neither exists beforehand, so the unzip must create both before
// the command can be started there.
TEST(Dialog, CommandRunsInTheUnzipToFolder) {
    Fixture f;
    std::string program = f.Build(SfxOptions().Folder("unpacked/here").Command("sh setup.sh"));
    ScriptRun run = f.Run(program, std::string("wait dialog\n"
                                               "click 1\n"
                                               "wait box ") +
                                       kSuccess +
                                       "\n"
                                       "answer OK\n");
    ExpectStepsFitted(run);
    std::string exec = LineStarting(run.transcript, "exec ");
    EXPECT_EQ(exec.rfind("exec \"sh setup.sh\" -> ", 0), 0u) << run.Joined();
    EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit 0") << "the dialog ends after the command";
    std::string marker = f.folder / "unpacked/here/ran-here.txt";
    // The command is a process of its own and may still be at work when the program has exited, so
    // the test waits for its file. A failed wait stops the test before the file is read.
    ASSERT_TRUE(WaitForFile(marker));
    // setup.sh writes the output of pwd, which ends in a newline. fs::canonical resolves symbolic
    // links, so the comparison also holds where the temporary folder is reached through one.
    EXPECT_EQ(ReadText(marker), fs::canonical(f.folder / "unpacked/here").string() + "\n");
}

// The blank in "My Setup.exe" checks that the whole name reaches the help text. The second "wait
// box" gives no text because the About wording is left open; further down it only has to be
// non-empty.
TEST(Dialog, HelpAndAbout) {
    Fixture f;
    std::string program = f.Build({}, "My Setup.exe");
    ScriptRun run =
        f.Run(program, "wait dialog\n"
                       "click 104\n"
                       "wait box To unzip all files in My Setup.exe press the \"Unzip\" button.\n"
                       "answer OK\n"
                       "click 112\n"
                       "wait box\n"
                       "answer OK\n"
                       "wait dialog\n"
                       "click 2\n");
    ExpectStepsFitted(run);
    std::vector<std::string> boxes = LinesStarting(run.transcript, "box ");
    // A wrong count must stop the test here, because boxes[0] and boxes[1] are read below.
    ASSERT_EQ(boxes.size(), 2u) << run.Joined();
    std::string help = QuotedField(boxes[0], "text");
    EXPECT_EQ(help.find(f.folder.path().string()), std::string::npos)
        << "only the file-name part: " << help;
    EXPECT_NE(help.find("\n\nYou can also unzip this file with a standard zip utility"),
              std::string::npos);
    for (const std::string& box : boxes)
        EXPECT_EQ(
            box.rfind("box owner=dialog flags=0x0000 title=\"Tarvel Self-Extractor\" text=\"", 0),
            0u)
            << box;
    EXPECT_NE(QuotedField(boxes[1], "text"), "") << "the About text";
}

// Each case ends in one of two ways: the archiver starts and the program closes the dialog, or one
// box explains why not and the script closes it. The exit code is 1 even after a successful start,
// since nothing was unzipped by this program.
TEST(Dialog, RunTarvelStartsTheAssociatedArchiverOnTheOwnFile) {
    // The last two members have defaults, so the cases that pass just the file leave them out;
    // only the case with %1 fills them.
    struct Case {
        const char* label;
        std::string association; // the WIN.INI line; "ARCHIVER" stands for the recording script
        std::string desktopExec; // the Exec line of the desktop's default application for ZIP files
        const char* fileName;
        bool holdShift;
        const char* outcome;     // "started", or the start of the box's text
        int exitCode;            // 1 for no run; 2 when the archiver could not be started
        const char* before = ""; // the arguments the archiver is given before and after the file
        const char* after = "";
    } cases[] = {
        {"with extra text, dropped", "ARCHIVER -x more", "", "setup.exe", false, "started", 1},
        {"with the file's place named by %1 among other arguments, as Windows' associations have "
         "it",
         "ARCHIVER -x \"%1\" more", "", "setup.exe", false, "started", 1, "[-x]", "[more]"},
        {"without extra text", "ARCHIVER", "", "setup.exe", false, "started", 1},
        {"own path with a blank stays one argument", "ARCHIVER", "", "my setup.exe", false,
         "started", 1},
        {"and with a quote", "ARCHIVER", "", "say \"hi\" setup.exe", false, "started", 1},
        {"the desktop's default application", "", "ARCHIVER --open %U", "setup.exe", false,
         "started", 1},
        {"the archiver itself, in any case", "/opt/arc/tArVeL", "", "setup.exe", false,
         "Tarvel not found on your system.", 1},
        {"a name with an extension is not it", "/opt/arc/tarvel.exe -y", "", "setup.exe", false,
         "Error running command /opt/arc/tarvel.exe ", 2},
        {"Shift held", "ARCHIVER", "", "setup.exe", true, "Tarvel not found on your system.", 1},
        {"no association", "", "", "setup.exe", false, "Tarvel not found on your system.", 1},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::string archiver = f.folder / "bin/record-args";
        PutFile(archiver,
                "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$ARGS_OUT\"\n",
                0755);
        std::string association = c.association;
        // "ARCHIVER" has 8 characters, so substr(8) keeps what follows it: "ARCHIVER -x more"
        // becomes the script's path plus " -x more". Associations such as "/opt/arc/tArVeL" pass
        // through unchanged.
        if (association.rfind("ARCHIVER", 0) == 0) association = archiver + association.substr(8);
        if (!association.empty())
            PutFile(f.folder / "win.ini", "[extensions]\nzip=" + association + "\n");
        // Both files lie in the folders that the fixture's XDG variables point to, so the desktop
        // settings of the machine running the tests play no part. The first names the default
        // application for ZIP files, the second says how to start it.
        if (!c.desktopExec.empty()) {
            PutFile(f.folder / "xdg/config/mimeapps.list",
                    "[Default Applications]\napplication/zip=arc.desktop;\n");
            PutFile(f.folder / "xdg/data/applications/arc.desktop",
                    "[Desktop Entry]\nType=Application\nExec=" + archiver +
                        c.desktopExec.substr(8) + "\n");
        }
        // The variable is handed down from the program to the archiver it starts, which is how the
        // script knows where to write.
        f.environment["ARGS_OUT"] = f.folder / "args.out";
        std::string program = f.Build({}, c.fileName);
        bool started = std::string(c.outcome) == "started";
        // Shift has to be down before button 113 is clicked, because it is the state during the
        // click that changes the outcome.
        std::string steps =
            std::string("wait dialog\n") + (c.holdShift ? "hold shift\n" : "") + "click 113\n";
        // "release shift" is sent in every case that ends in a box, also where Shift was not held,
        // so that the steps need no further branch.
        if (!started)
            steps += std::string("wait box ") + c.outcome +
                     "\nanswer OK\nrelease shift\nwait dialog\nclick 2\n";
        ScriptRun run = f.Run(program, steps);
        ExpectStepsFitted(run, c.label);
        if (started) {
            EXPECT_TRUE(BoxTexts(run.transcript).empty()) << c.label << "\n" << run.Joined();
            // The program closes the dialog once the archiver has started.
            EXPECT_EQ(LineFromEnd(run.transcript, 2), "dialog-end by=program") << c.label;
            // The exec line must stand directly before the end of the dialog, which shows that the
            // archiver was started first and that nothing else happened in between.
            EXPECT_EQ(LineFromEnd(run.transcript, 3).rfind("exec ", 0), 0u) << c.label;
            ASSERT_TRUE(WaitForFile(f.folder / "args.out")) << c.label;
            // With the association `ARCHIVER -x "%1" more` the result is "[-x]", the bracketed
            // full path, then "[more]". With "ARCHIVER -x more", which has no %1, the extra text
            // is dropped and only the path remains.
            EXPECT_EQ(ReadText(f.folder / "args.out"),
                      std::string(c.before) + "[" + (f.folder / c.fileName) + "]" + c.after)
                << c.label;
        } else {
            // The count is asserted because the next check reads the first box text.
            ASSERT_EQ(BoxTexts(run.transcript).size(), 1u) << c.label << "\n" << run.Joined();
            EXPECT_EQ(BoxTexts(run.transcript)[0].rfind(c.outcome, 0), 0u)
                << c.label << ": " << BoxTexts(run.transcript)[0];
            ExpectPlainDialogBoxes(run, c.label);
            // This matters most in the Shift case, where a working archiver is associated and its
            // absence can only come from the key.
            EXPECT_FALSE(fs::exists(f.folder / "args.out")) << c.label;
        }
        EXPECT_EQ(LineFromEnd(run.transcript, 1), "exit " + std::to_string(c.exitCode)) << c.label;
    }
}

// The program is built with the 3-D option while the environment says that the controls are
// missing, so the two settings meet in one run.
TEST(Dialog, WithoutThe3dControlsTheDialogOpensPlainAndSilent) {
    Fixture f;
    f.environment["TARVEL_SFX_NO_3D_CONTROLS"] = "1";
    ScriptRun run = f.Run(f.Build(SfxOptions().ThreeD()), "wait dialog\nclick 2\n");
    ExpectStepsFitted(run);
    // A dialog that did not open would also leave no boxes, so its line is checked before the
    // silence counts for anything.
    EXPECT_NE(LineStarting(run.transcript, "dialog "), "");
    EXPECT_TRUE(BoxTexts(run.transcript).empty()) << run.Joined();
}

// A leading "~/" in the proposed folder, the builder's or one typed into the field, is the home
// directory, as in a shell; the field shows it as given, and the command runs there.
TEST(Dialog, TildeSlashIsTheHomeDirectory) {
    // The last two cases are the limits of the rule: "~nobody/x" and "a/~/b" stay ordinary
    // relative paths, so their files land under the test's folder with the tilde as part of a
    // name.
    struct Case {
        const char* label;
        const char* configured; // the builder's folder
        const char* typed;      // typed over it, or null
        std::string unzipped;   // where the files are, under the test's folder ("home" is HOME)
    } cases[] = {
        {"the builder's", "~/myapp", nullptr, "home/myapp"},
        {"typed", "out", "~/typed/deeper", "home/typed/deeper"},
        {"a lone tilde", "~", nullptr, "home"},
        {"another user's is not expanded", "~nobody/x", nullptr, "~nobody/x"},
        {"only a leading one", "a/~/b", nullptr, "a/~/b"},
    };
    for (const Case& c : cases) {
        Fixture f;
        std::string program = f.Build(SfxOptions().Folder(c.configured).Command("sh setup.sh"));
        std::string steps = "wait dialog\n";
        // A null leaves the field as the builder filled it. Otherwise the typed folder replaces it
        // before the unzip button is clicked.
        if (c.typed != nullptr) steps += std::string("set 106 ") + c.typed + "\n";
        steps += std::string("click 1\nwait box ") + kSuccess + "\nanswer OK\n";
        ScriptRun run = f.Run(program, steps);
        ExpectStepsFitted(run, c.label);
        // The control's line describes the field as the dialog opened, so the configured folder is
        // expected even in the case that types another one over it.
        EXPECT_EQ(QuotedField(Control(run.transcript, 106), "text"), c.configured) << c.label;
        std::string where = f.folder / c.unzipped;
        EXPECT_EQ(ReadText(where + "/readme.txt"), "Read me first.\n") << c.label;
        EXPECT_EQ(ReadText(where + "/ran-here.txt"), fs::canonical(where).string() + "\n")
            << c.label << ": the command runs in the folder";
        // In the cases that expand to the home directory, a folder literally named "~" would mean
        // that the tilde was used as a name somewhere along the way.
        if (std::string(c.unzipped).rfind("home", 0) == 0) {
            EXPECT_FALSE(fs::exists(f.folder / "~")) << c.label;
        }
        EXPECT_EQ(run.exitCode, 0) << c.label;
    }
}

// A "~/" that cannot be expanded (a HOME longer than the folder can be) is refused with a box,
// never taken as a folder called "~"; the dialog stays open.
TEST(Dialog, TildeSlashUnderAHomeTooLongIsRefused) {
    Fixture f;
    // With the slash this makes 5001 characters, more than the 4096 that Linux allows for a path,
    // so the expanded folder cannot be used.
    f.environment["HOME"] = "/" + std::string(5000, 'h');
    std::string program = f.Build(SfxOptions().Folder("~/x").Command("sh setup.sh"));
    // The box is expected to name the folder as it was given, "~/x", and not the expanded path. No
    // success box may come before it, which the exact list of box texts below confirms.
    ScriptRun run = f.Run(program, "wait dialog\n"
                                   "click 1\n"
                                   "wait box Could not create ~/x - aborting unzip operation\n"
                                   "answer OK\n"
                                   "wait dialog\n"
                                   "click 2\n");
    ExpectStepsFitted(run);
    EXPECT_EQ(BoxTexts(run.transcript),
              std::vector<std::string>{"Could not create ~/x - aborting unzip operation"});
    EXPECT_FALSE(fs::exists(f.folder / "~"));
    EXPECT_EQ(LinesStarting(run.transcript, "exec ").size(), 0u) << "the command is not run";
    EXPECT_EQ(run.exitCode, 1) << "no run was completed";
}
