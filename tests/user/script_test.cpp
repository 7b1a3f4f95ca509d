// The script front end: steps taken at the program's waits and polls, the transcript of what was
// shown, script errors that end the script without hanging, and answers for the user once the
// steps run out. In-process over a dialog that imitates an unzip run, and over the real program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/frontend/script.h"
#include "platform/frontend/script_transcript.h"
#include "startup/message_table.h"
#include "support/files.h"
#include "support/process.h"
#include "support/script_run.h"
#include "support/temp_folder.h"
#include "support/test_screen.h"
#include "ui/abort_poll.h"

namespace tarvel_test {
namespace {

// A run of five "entries", each shown in the status line and followed by a poll.
BOOL RunLikeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        sfx::dialogWindow = dialog;
        SetWindowText(dialog, "Test - run.exe");
        // These values reappear in the transcript's opening lines: the caption, "/tmp" in control
        // 106, checked=1 for 102 and visible=0 for 111. Scripts that leave them alone therefore
        // end with "to /tmp, overwrite 1".
        SetDlgItemText(dialog, 106, "/tmp");
        SendDlgItemMessage(dialog, 102, BM_SETCHECK, 1, 0);
        ShowWindow(GetDlgItem(dialog, 111), SW_HIDE);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    // The result given here comes back from DialogBoxIndirect and becomes the transcript's "exit
    // 1".
    if (wParam == IDCANCEL) EndDialog(dialog, 1);
    if (wParam == 113) {
        // The Shift state is read while the command is handled, so the status line shows whether a
        // script's "hold shift" reached the program.
        SetDlgItemText(dialog, 109, GetKeyState(VK_SHIFT) < 0 ? "shift held" : "no shift");
        WinExec("/bin/true", SW_SHOWNORMAL);
    }
    if (wParam == IDOK) {
        // The folder and the check box are read once, before the first poll. What a script changes
        // during the run no longer affects the result text.
        char folder[100];
        GetDlgItemText(dialog, 106, folder, sizeof folder);
        bool overwrite = SendDlgItemMessage(dialog, 102, BM_GETCHECK, 0, 0) != 0;
        sfx::SetCursorShape(IDC_WAIT);
        bool aborted = false;
        // The status is set before the poll, so poll 3 falls while "Unzipping 3" is shown. A
        // nonzero answer from the poll ends the loop before the next entry's status is written.
        for (int entry = 1; entry <= 5 && !aborted; ++entry) {
            char status[40];
            wsprintf(status, "Unzipping %d", entry);
            SetDlgItemText(dialog, 109, status);
            aborted = sfx::PollForAbort() != 0;
        }
        sfx::SetCursorShape(IDC_ARROW);
        // At most 99 characters come from folder, so the text with its fixed words fits in 200
        // bytes.
        char done[200];
        wsprintf(done, "%s to %s, overwrite %d", aborted ? "aborted" : "done", folder,
                 overwrite ? 1 : 0);
        SetDlgItemText(dialog, 109, done);
        // The box shows the same text as the status line, so a script can check the outcome
        // through either. The dialog stays open afterwards and needs a Close of its own.
        MessageBox(dialog, done, "Title", MB_OK);
    }
    return TRUE;
}

std::vector<std::string> RunScriptInProcess(const std::string& steps) {
    LoadMessages(); // the abort question
    TempFolder folder;
    std::string path = folder / "transcript.txt";
    FrontEnd* script = NewScriptFrontEnd(steps.c_str(), path.c_str());
    // The front end has to be in place before the dialog is created, since the opening lines of
    // the transcript describe that dialog. It is taken out again before EndScriptFrontEnd gets it.
    Install(script);
    HGLOBAL block = MainDialogTemplate().Block();
    // Blocks for the whole script: the steps are taken from inside the dialog's own waits and
    // polls, not by this function.
    int result = DialogBoxIndirect(kProgramInstance, block, 0, RunLikeDialogProc);
    GlobalFree(block);
    Install(nullptr);
    // Must come before the file is read, because the result passed here makes the last line, such
    // as "exit 1".
    EndScriptFrontEnd(script, result);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Script, DrivesARunAndRecordsWhatWasShown) {
    // "at-poll 3 click 2" stands before "click 1" because that click starts the run and the polls
    // happen inside it. The box is checked at the start, so "click 102" clears it and the result
    // says "overwrite 0". Answering No lets the loop go on with entry 4.
    std::vector<std::string> transcript = RunScriptInProcess(R"(# a whole run
wait dialog
set 106 "/home/me/out \"x\""
click 102
at-poll 3 click 2
click 1
wait box Abort unzip
answer No
wait box done
answer OK
expect status done to /home/me/out "x", overwrite 0
key Alt+C
)");
    // The control lines show the dialog as it first appeared, so 106 still reads "/tmp" and 102 is
    // still checked. Steps such as "set 106" leave no line of their own; their effect shows in the
    // later status and box text. The whole list is compared, so an extra line or a changed order
    // fails too.
    const std::vector<std::string> expected = {
        R"(dialog caption="Test - run.exe")",
        R"(control 101 STATIC text="" visible=1 enabled=1)",
        R"(control 105 STATIC text="Unzip To &Directory: " visible=1 enabled=1)",
        R"(control 106 EDIT text="/tmp" visible=1 enabled=1)",
        R"(control 102 BUTTON text="&Overwrite Files Without Prompting" visible=1 enabled=1 checked=1)",
        R"(control 111 BUTTON text="" visible=0 enabled=1 checked=0)",
        R"(control 1 BUTTON text="&Unzip" visible=1 enabled=1)",
        R"(control 113 BUTTON text="Run &Tarvel" visible=1 enabled=1)",
        R"(control 2 BUTTON text="&Close" visible=1 enabled=1)",
        R"(control 104 BUTTON text="&Help" visible=1 enabled=1)",
        R"(control 112 BUTTON text="&About" visible=1 enabled=1)",
        R"(control 103 STATIC text="" visible=1 enabled=1)",
        R"(control 109 STATIC text="" visible=1 enabled=1)",
        R"(focus 106)",
        R"(cursor wait)",
        R"(status "Unzipping 1")",
        R"(status "Unzipping 2")",
        R"(status "Unzipping 3")",
        R"(box owner=dialog flags=0x0124 title="Tarvel Self-Extractor" text="Abort unzip operation?")",
        R"(cursor arrow)", // the box's loop handles the rest of the click: the box shows the arrow
        R"(answer No)",
        R"(status "Unzipping 4")",
        R"(status "Unzipping 5")",
        R"(status "done to /home/me/out \"x\", overwrite 0")",
        R"(box owner=dialog flags=0x0000 title="Title" text="done to /home/me/out \"x\", overwrite 0")",
        R"(answer OK)",
        R"(dialog-end by=program)", // Alt+C, a step, closed it
        R"(exit 1)",
    };
    EXPECT_EQ(transcript, expected);
}

TEST(Script, AnsweringYesAtAPollEndsTheRun) {
    // The question comes up at poll 2, after "Unzipping 2" is shown. Yes makes the poll return
    // nonzero, so entry 3 is not started.
    std::vector<std::string> transcript = RunScriptInProcess(R"(at-poll 2 key Space
click 1
answer Yes
wait box aborted
)");
    auto has = [&](const std::string& line) {
        return std::find(transcript.begin(), transcript.end(), line) != transcript.end();
    };
    EXPECT_TRUE(has(R"(status "Unzipping 2")"));
    EXPECT_FALSE(has(R"(status "Unzipping 3")"));
    EXPECT_TRUE(has("answer Yes"));
    // The steps ran out with the result box up: OK answers it, Close ends the dialog.
    EXPECT_TRUE(
        has(R"(box owner=dialog flags=0x0000 title="Title" text="aborted to /tmp, overwrite 1")"));
    EXPECT_EQ(transcript.back(), "exit 1");
    // "by=script" tells that the front end closed the dialog after the steps ran out; a dialog
    // closed by a step reads "by=program".
    EXPECT_EQ(transcript[transcript.size() - 2], "dialog-end by=script");
    EXPECT_EQ(transcript[transcript.size() - 3], "answer OK");
}

TEST(Script, PollsAreCountedThroughTheWholeRunAcrossItsQuestions) {
    // The first question comes at poll 2 and the second at poll 4. If the count began again after
    // a question, the second would need poll 6, and the run has five.
    std::vector<std::string> transcript = RunScriptInProcess(R"(at-poll 2 click 2
at-poll 4 key Space
click 1
answer No
answer No
)");
    std::vector<std::string> seen;
    for (const std::string& line : transcript) {
        if (line.rfind("status", 0) == 0 || line.rfind("box", 0) == 0)
            seen.push_back(line.substr(0, 21));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{R"(status "Unzipping 1")", R"(status "Unzipping 2")",
                                              "box owner=dialog flag", R"(status "Unzipping 3")",
                                              R"(status "Unzipping 4")", "box owner=dialog flag",
                                              R"(status "Unzipping 5")", R"(status "done to /tmp,)",
                                              "box owner=dialog flag"}));
}

TEST(Script, ShiftIsHeldForTheInputThatFollowsAndCommandsAreRecorded) {
    // Alt+T is the mnemonic of "Run &Tarvel", control 113, so both halves give the same command,
    // once with Shift held and once without.
    std::vector<std::string> transcript = RunScriptInProcess(R"(hold shift
click 113
expect status shift held
release shift
key Alt+T
expect status no shift
)");
    // The last six lines are enough: the ones before them describe the dialog as it opened.
    std::vector<std::string> tail(transcript.end() - 6, transcript.end());
    // Each program started has an instance of its own; the steps ran out with the dialog open.
    EXPECT_EQ(tail, (std::vector<std::string>{R"(status "shift held")", R"(exec "/bin/true" -> 32)",
                                              R"(status "no shift")", R"(exec "/bin/true" -> 33)",
                                              "dialog-end by=script", "exit 1"}));
}

TEST(Script, StepsThatDoNotFitTheScreenEndTheScript) {
    struct Case {
        const char* steps;
        const char* error;
    };
    const Case kCases[] = {
        {"wait box\n", "script-error 1: no box is up; the dialog is on top"},
        {"\n# comment\nclick 77\n", "script-error 3: no such control"},
        {"click 111\n", "script-error 1: the control is hidden"},
        {"set 102 x\n", "script-error 1: not an edit field"},
        {"expect status busy\n", R"(script-error 1: the status reads "")"},
        {"key Hyper+Q\n", R"(script-error 1: unknown key "Hyper+Q")"},
        {"dance\n", R"(script-error 1: not a step: "dance")"},
        {"click 1\nwait box wrong text\n",
         R"(script-error 2: the box reads "done to /tmp, overwrite 1")"},
        {"click 1\nanswer Yes\n",
         R"(script-error 2: the box has no such button: "done to /tmp, overwrite 1")"},
        {"click 1\nclick 2\n", R"(script-error 2: a box is on top: "done to /tmp, overwrite 1")"},
        {"at-poll 9 click 2\nclick 1\n", "script-error 1: poll 9 never came"},
        {"click 2\nwait dialog\n",
         R"(script-error 2: the program ended before this step: "wait dialog")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.steps);
        std::vector<std::string> transcript = RunScriptInProcess(c.steps);
        ASSERT_GE(transcript.size(), 2u);
        // The error must match a whole line. The text after << is built only when the check fails,
        // so the lambda that joins the transcript costs nothing otherwise.
        EXPECT_NE(std::find(transcript.begin(), transcript.end(), c.error), transcript.end())
            << "got:\n"
            << [&] {
                   std::string all;
                   for (auto& line : transcript)
                       all += line + "\n";
                   return all;
               }();
        // After the error the front end answers for the user: a box that is up gets its OK and the
        // dialog is closed, which gives the same result 1 as a Close from the script.
        EXPECT_EQ(transcript.back(), "exit 1") << "the program still came to its end";
    }
}

// The shipped program with its record filled in as the builder would, but nothing behind it: a
// damaged self-extracting file, whose self-check fails.
std::string DamagedProgram(const TempFolder& folder) {
    std::vector<uint8_t> bytes = ReadBytes(TARVEL_SFX_PROGRAM);
    const uint8_t marker[] = {'k', 'f', 'r', 1, 's', 'f', 'x', 2};
    auto record = std::search(bytes.begin(), bytes.end(), marker, marker + sizeof marker);
    EXPECT_NE(record, bytes.end());
    if (record != bytes.end()) record[12] = 1; // zipStart
    std::string path = folder / "damaged.run";
    WriteFile(path, bytes);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// A damaged file reports a corrupt header in a box that has no owner, and ends.
TEST(ScriptProgram, RecordsTheStartUpBoxAndTheExit) {
    TempFolder folder;
    ScriptRun run =
        RunScript(DamagedProgram(folder), "wait box header corrupt\nanswer OK\n", folder);
    ASSERT_EQ(run.transcript.size(), 3u) << run.Joined();
    EXPECT_EQ(run.transcript[0].rfind("box owner=none flags=0x0010 title=\"Tarvel Self-Extractor\" "
                                      "text=\"Tarvel Self-Extractor header corrupt.",
                                      0),
              0u)
        << run.transcript[0];
    EXPECT_EQ(run.transcript[1], "answer OK");
    EXPECT_EQ(run.transcript[2], "exit 2");
    EXPECT_EQ(run.exitCode, 2);
}

TEST(ScriptProgram, AFailedStepStillLetsTheProgramEnd) {
    TempFolder folder;
    ScriptRun run = RunScript(DamagedProgram(folder), "wait dialog\nanswer OK\n", folder);
    ASSERT_EQ(run.transcript.size(), 4u) << run.Joined();
    EXPECT_EQ(run.transcript[1].rfind(
                  "script-error 1: a box is on top: \"Tarvel Self-Extractor header", 0),
              0u)
        << run.transcript[1];
    EXPECT_EQ(run.transcript[2], "answer OK") << "Escape answers a lone OK";
    EXPECT_EQ(run.transcript[3], "exit 2");
}

// Without a front end the program says why in one line and ends with 2: a wrong TARVEL_SFX_UI
// by its value, a display that cannot be reached by its name (no server serves :29029).
TEST(ScriptProgram, WithoutAFrontEndOneLineAndExitTwo) {
    TempFolder folder;
    const struct {
        std::map<std::string, std::string> environment;
        const char* line;
    } cases[] = {
        {{{"TARVEL_SFX_UI", ""}, {"DISPLAY", ""}},
         "tarvel-sfx: no display or terminal to show the dialog on; --unzip-to DIR unzips without "
         "it, and any unzip tool can open this file\n"},
        {{{"TARVEL_SFX_UI", ""}, {"DISPLAY", "127.0.0.1:29029"}},
         "tarvel-sfx: the display 127.0.0.1:29029 (DISPLAY) cannot be reached; --unzip-to DIR"},
        {{{"TARVEL_SFX_UI", "x11"}, {"DISPLAY", ":29029"}},
         "tarvel-sfx: the display :29029 (DISPLAY) cannot be reached;"},
        {{{"TARVEL_SFX_UI", "terminal"}, {"DISPLAY", ":29029"}},
         "tarvel-sfx: no display or terminal to show the dialog on;"},
        {{{"TARVEL_SFX_UI", "X11"}},
         "tarvel-sfx: TARVEL_SFX_UI=X11 names no front end (x11, terminal, script)\n"},
    };
    std::string file = DamagedProgram(folder); // the front end is chosen before the self-check
    for (const auto& c : cases) {
        ScriptRun run = RunScript(file, "", folder, c.environment);
        EXPECT_EQ(run.exitCode, 2) << c.line;
        EXPECT_TRUE(run.transcript.empty()) << c.line;
        EXPECT_EQ(run.stderrText.rfind(c.line, 0), 0u) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1)
            << run.stderrText;
    }
}

// The program as built, with no archive behind it, says what it is on standard error instead of
// showing a box, whatever it was asked; --help still answers.
TEST(ScriptProgram, TheBareProgramSaysWhatItIs) {
    TempFolder folder;
    const std::string line = "tarvel-sfx: this is the program that tarvel-sfx-make puts in front "
                             "of an archive; see tarvel-sfx-make --help\n";
    const char* runs[] = {"", "--unzip-to out", "--list", "--test"};
    for (const char* arguments : runs) {
        ShellRun run =
            Shell(folder.path(), "TARVEL_SFX_UI=script TARVEL_SFX_TRANSCRIPT=t.txt " +
                                     Quoted(TARVEL_SFX_PROGRAM) + " " + arguments + " </dev/null");
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.err, line) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_FALSE(std::filesystem::exists(folder / "t.txt")) << arguments << ": no box";
    }
    ShellRun help = Shell(folder.path(), Quoted(TARVEL_SFX_PROGRAM) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--unzip-to"), std::string::npos) << help.out;
}

// A real self-extracting file: a click on Close at the third poll of the run asks, and Yes stops
// the run with the file cut short, as the transcript shows.
TEST(ScriptProgram, AClickDuringARealRunAsksAndYesStopsIt) {
    TempFolder folder;
    std::string data;
    for (int i = 0; data.size() < 200000; ++i)
        data += std::to_string(i * 7919 % 100003) + "\n";
    WriteFile(folder / "big.txt", data);
    ASSERT_EQ(Shell("cd " + Quoted(folder.path().string()) + " && zip -q -0 in.zip big.txt"), 0);
    ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " -q " + Quoted(folder / "run.sfx") + " " +
                    Quoted(folder / "in.zip")),
              0);
    ScriptRun run = RunScript(folder / "run.sfx", R"(wait dialog
set 106 out
at-poll 3 click 2
key Alt+U
wait box Abort unzip operation?
answer Yes
)",
                              folder);
    // The caption's progress is the next test's.
    std::vector<std::string> events;
    for (const std::string& line : run.transcript) {
        if (line.rfind("control", 0) != 0 && line.rfind("dialog", 0) != 0 &&
            line.rfind("caption", 0) != 0) {
            events.push_back(line);
        }
    }
    EXPECT_EQ(
        events,
        (std::vector<std::string>{
            "focus 106",
            "cursor wait",
            R"(status "Unzipping big.txt")",
            R"(box owner=dialog flags=0x0124 title="Tarvel Self-Extractor" text="Abort unzip operation?")",
            "cursor arrow",
            "answer Yes",
            R"(status "")",
            R"(status "Unzip Aborted")",
            "exit 1",
        }))
        << run.Joined();
    // The file being written takes its name only when complete: the abort leaves nothing of it.
    EXPECT_FALSE(std::filesystem::exists(folder / "out/big.txt"));
}

// A run shows how much of the archive it has read in front of the caption, each whole percent
// once and in order, and gives the caption back when it ends; the status line is left to name the
// files.
TEST(ScriptProgram, TheCaptionShowsTheShareOfTheArchiveReadDuringARun) {
    TempFolder folder;
    std::string data;
    for (int i = 0; data.size() < 1000000; ++i)
        data += std::to_string(i * 7919 % 100003) + "\n";
    PutFile(folder / "in/big.txt", data);
    for (int i = 0; i < 20; ++i)
        PutFile(folder / ("in/small-" + std::to_string(i) + ".txt"), "small\n");
    ASSERT_EQ(Shell("cd " + Quoted(folder / "in") + " && zip -q -0 ../in.zip *.txt"), 0);
    ASSERT_EQ(Shell(Quoted(TARVEL_SFX_MAKE) + " -q " + Quoted(folder / "run.sfx") + " " +
                    Quoted(folder / "in.zip")),
              0);
    ScriptRun run = RunScript(folder / "run.sfx", "wait dialog\nset 106 out\nkey Alt+U\n", folder);
    const std::string plain = "Tarvel Self-Extractor - run.sfx";
    std::vector<int> percents;
    std::string after; // the first line after the plain caption came back
    for (const std::string& line : run.transcript) {
        if (line.rfind("caption ", 0) != 0) {
            if (!percents.empty() && percents.back() == -1 && after.empty()) after = line;
            continue;
        }
        std::string caption = line.substr(9, line.size() - 10);
        size_t sign = caption.find("% - ");
        if (sign == std::string::npos) {
            EXPECT_EQ(caption, plain);
            EXPECT_FALSE(percents.empty()) << "the plain caption came back before any progress";
            percents.push_back(-1);
            continue;
        }
        EXPECT_EQ(caption.substr(sign + 4), plain);
        percents.push_back(std::stoi(caption.substr(0, sign)));
    }
    ASSERT_GE(percents.size(), 90u) << run.Joined();
    EXPECT_EQ(percents.back(), -1) << "the caption stayed with its percent after the run";
    percents.pop_back();
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()) &&
                std::adjacent_find(percents.begin(), percents.end()) == percents.end())
        << run.Joined();
    EXPECT_GE(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);
    EXPECT_GE(percents.back(), 95) << "the run read the whole archive";
    // The result comes once the caption is plain again.
    EXPECT_EQ(after, R"(status "")") << run.Joined();
    EXPECT_EQ(run.transcript.back(), "exit 0");
}

// Status lines may wait in the writer, yet the file holds every line whole and in order as soon
// as another kind of line is written or Flush is called (before each wait and each command).
TEST(Transcript, HeldStatusLinesAreWrittenInOrderAtTheNextLineOrFlush) {
    TempFolder folder;
    std::string path = folder / "transcript.txt";
    win::frontend::script::TranscriptWriter out(win::_lcreat(path.c_str(), 0));
    out.Status("one");
    // A cursor line pushes out the status held before it, so both can be read while the file is
    // still open.
    out.Cursor(true);
    EXPECT_EQ(ReadText(path), "status \"one\"\ncursor wait\n");
    std::string expected = ReadText(path);
    for (int i = 0; i < 300; ++i) {
        std::string text = "Unzipping folder/file-" + std::to_string(i) + ".txt";
        out.Status(text.c_str());
        expected += "status \"" + text + "\"\n";
    }
    std::string seen = ReadText(path);
    // How many of the 300 lines have reached the file is left open. What is there must be an exact
    // beginning of what is expected, and the next check makes sure it ends with a whole line.
    EXPECT_EQ(seen, expected.substr(0, seen.size()));
    EXPECT_EQ(seen.back(), '\n') << "a line split";
    out.Flush();
    EXPECT_EQ(ReadText(path), expected);
    out.Status("last");
    // The exit line brings the held "last" out ahead of itself, without a Flush.
    out.Exit(0);
    out.Close();
    EXPECT_EQ(ReadText(path), expected + "status \"last\"\nexit 0\n");
}

} // namespace
} // namespace tarvel_test
