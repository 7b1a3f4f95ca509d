// The command line front end: the program started with arguments, for scripts, containers and
// servers. It shows nothing. For an unzip it gives the main dialog the options' values and presses
// Unzip, so that the run is the dialog's own (its folder rules, safety, questions, messages and
// exit status); every box becomes a line on standard error, and a question is answered by the
// options or, where none answers it, fails the run. A listing and a test are WinMain's.
#include <cstring>
#include <new>

#include "platform/common/utf8.h"
#include "platform/console.h"
#include "platform/frontend/screenless.h"
#include "platform/kernel.h"
#include "platform/task.h"
#include "platform/user.h"

namespace win {

namespace {

Work requested = Work::kDialog;

} // namespace

Work RequestedWork() {
    return requested;
}

namespace frontend {
namespace {

// The main dialog's controls, as its template has them.
constexpr int kFolderId = 106;
constexpr int kOverwriteId = 102;
constexpr int kRunAfterId = 111;
constexpr int kStatusId = 109;
// The folder field takes this many characters; a longer folder would be cut to another one.
constexpr int kFolderLimit = 260;

constexpr int kExitNoRun = 1;
constexpr int kExitFailed = 2;

enum Option : uint8_t {
    kHelp,
    kVersion,
    kList,
    kTest,
    kUnzipTo,
    kOverwrite,
    kNoOverwrite,
    kRun,
    kNoRun,
    kQuiet,
    kOptionCount,
};

// Each option's letter (0 for none) and name, in Option order.
constexpr char kLetters[kOptionCount] = {0, 0, 'l', 't', 'd', 'o', 'n', 0, 0, 'q'};
constexpr char kNames[kOptionCount][sizeof "no-overwrite"] = {
    "help",      "version",      "list", "test",   "unzip-to",
    "overwrite", "no-overwrite", "run",  "no-run", "quiet",
};

// Behind "Usage: " and the program's name; the lines within 79 columns.
constexpr char kHelpText[] =
    " [OPTION]...\n"
    "Unzips this file without its dialog, which opens without options.\n"
    "\n"
    "  -d, --unzip-to=DIR  unzip into DIR, as the dialog's folder field takes it\n"
    "  -o, --overwrite     replace existing files\n"
    "  -n, --no-overwrite  keep existing files\n"
    "      --run           run the file's command afterwards, and wait for it\n"
    "      --no-run        do not run it\n"
    "  -q, --quiet         no progress line\n"
    "  -l, --list          list the files inside\n"
    "  -t, --test          check every file, writing nothing\n"
    "      --help, --version\n"
    "\n"
    "Where no option says, the file's own settings hold; messages go to standard\n"
    "error.\n"
    "Exit status: 0 done (after --run: the command's), 2 failed, 130 interrupted.\n";

// An option's setting: as the file sets it, or as an option says.
enum Choice : uint8_t { kAsSet, kYes, kNo };

struct Settings {
    int mode = -1; // kUnzipTo, kList or kTest
    const char* folder = nullptr;
    Choice overwrite = kAsSet;
    Choice run = kAsSet;
    bool quiet = false;
    int runOption = -1; // the first option given that only an unzip takes
};

// Each text in turn, whole, to the stream.
template <typename... Texts> void Say(DWORD stream, Texts... texts) {
    (WriteStdHandle(stream, texts), ...);
}

// Reads the words into settings, GNU's way: long options (--unzip-to=DIR or --unzip-to DIR),
// letters that may be bundled (-qo; -d takes the rest of its word, or else the next word), "--"
// to end them.
class OptionReader {
  public:
    OptionReader(const char* name, Settings& settings) : name_(name), settings_(settings) {}

    // True when the program goes on; otherwise what was asked (help, version) or what is wrong
    // has been written, and status is the exit status.
    bool Read(int count, char* const* words, int* status) {
        bool options = true;
        for (int i = 0; i < count && !stopped_; ++i) {
            const char* word = words[i];
            // The next word, as the value of the option that needs one.
            auto value = [&]() -> const char* { return i + 1 < count ? words[++i] : nullptr; };
            if (!options || word[0] != '-' || word[1] == '\0') {
                Complain("unexpected argument '%s'", word);
            } else if (word[1] != '-') {
                for (const char* p = word + 1; *p != '\0' && !stopped_; ++p) {
                    int option = Find(*p, nullptr, 0);
                    if (option == kUnzipTo) {
                        Take(option, p[1] != '\0' ? p + 1 : value(), word);
                        break;
                    }
                    char letter[] = {'-', *p, '\0'};
                    Take(option, nullptr, letter);
                }
            } else if (word[2] == '\0') {
                options = false;
            } else {
                // --unzip-to=DIR or --unzip-to DIR; any other long option stands alone.
                const char* equals = strchr(word, '=');
                int option = Find(0, word + 2, strlen(word + 2));
                if (option < 0 && equals != nullptr &&
                    Find(0, word + 2, static_cast<size_t>(equals - word - 2)) == kUnzipTo) {
                    Take(kUnzipTo, equals + 1, word);
                } else {
                    Take(option, option == kUnzipTo ? value() : nullptr, word);
                }
            }
        }
        // The options of an unzip need one; -q goes with a listing or a test too.
        int alone = settings_.runOption >= 0 && settings_.mode != kUnzipTo ? settings_.runOption
                    : settings_.quiet && settings_.mode < 0                ? kQuiet
                                                                           : -1;
        if (alone >= 0) Complain("option '--%s' needs --unzip-to DIR", kNames[alone]);
        *status = problem_[0] != '\0' ? kExitFailed : 0;
        if (problem_[0] != '\0')
            Say(STD_ERROR_HANDLE, name_, ": ", problem_, "\nTry '", name_,
                " --help' for more information.\n");
        return !stopped_;
    }

  private:
    static int Find(char letter, const char* name, size_t length) {
        for (int option = 0; option < kOptionCount; ++option) {
            if (letter != 0 ? kLetters[option] == letter
                            : length < sizeof kNames[option] &&
                                  strncmp(kNames[option], name, length) == 0 &&
                                  kNames[option][length] == '\0')
                return option;
        }
        return -1;
    }

    // The first complaint ends the reading.
    void Complain(const char* format, const char* what = nullptr) {
        if (!stopped_) wsprintf(problem_, format, what);
        stopped_ = true;
    }

    // The option, or -1 for an unknown one, as the word gave it.
    void Take(int option, const char* value, const char* given) {
        switch (option) {
        case -1:
            Complain("unknown option '%s'", given);
            return;
        case kHelp:
            Say(STD_OUTPUT_HANDLE, "Usage: ", name_, kHelpText);
            stopped_ = true;
            return;
        case kVersion:
            Say(STD_OUTPUT_HANDLE, "Tarvel Self-Extractor " TARVEL_VERSION "\n");
            stopped_ = true;
            return;
        case kUnzipTo:
            if (value == nullptr) Complain("option '%s' needs an argument", given);
            // A longer folder would be cut to another one by the field.
            else if (lstrlen(value) > kFolderLimit)
                Complain("the folder is longer than 260 characters");
            settings_.folder = value;
            [[fallthrough]];
        case kList:
        case kTest:
            if (settings_.mode >= 0 && settings_.mode != option)
                Complain("only one of --unzip-to, --list and --test");
            settings_.mode = option;
            return;
        case kOverwrite:
        case kNoOverwrite:
            settings_.overwrite = option == kOverwrite ? kYes : kNo;
            break;
        case kRun:
        case kNoRun:
            settings_.run = option == kRun ? kYes : kNo;
            break;
        case kQuiet:
            settings_.quiet = true;
            return;
        }
        if (settings_.runOption < 0) settings_.runOption = option;
    }

    const char* name_;
    Settings& settings_;
    char problem_[160] = "";
    bool stopped_ = false; // by help, version or a complaint
};

class CommandLineFrontEnd final : public ScreenlessFrontEnd {
  public:
    explicit CommandLineFrontEnd(const Settings& settings)
        : settings_(settings), columns_(settings.quiet ? 0 : StdHandleColumns(STD_ERROR_HANDLE)) {}

    // The dialog's first wait for input is where a person would press Unzip; at any wait after
    // the run (the dialog stays open when nothing runs after it) the dialog is closed.
    void PumpInput(bool wait) override {
        if (!wait) return;
        if (dialog_ != 0 && !pressed_) {
            pressed_ = true;
            PostMessage(dialog_, WM_COMMAND, IDOK, 0);
        } else {
            DeliverClose();
        }
    }

    void DialogStarted(HWND dialog) override;
    void DialogEnded(HWND dialog) override;

    // The status line, and the share done that the caption begins with during a run.
    void TextChanged(HWND window) override {
        if (dialog_ == 0) return;
        if (window == GetDlgItem(dialog_, kStatusId))
            GetWindowText(window, status_, sizeof status_);
        else if (window != dialog_)
            return;
        // During a run the caption begins with the share done ("37% - ..."), shown in front.
        char caption[6], line[sizeof status_ + 8];
        GetWindowText(dialog_, caption, sizeof caption);
        char* percent = strchr(caption, '%');
        if (caption[0] >= '0' && caption[0] <= '9' && percent != nullptr)
            percent[1] = '\0';
        else
            caption[0] = '\0';
        wsprintf(line, caption[0] != '\0' ? "%s  %s" : "%s%s", caption, status_);
        ShowProgress(line);
    }

    void BeforeExec(const char*) override { ShowProgress(""); }
    void Finish(int) override { ShowProgress(""); }

    int AnswerBox(HWND, const char* text, const char*, UINT flags) override;
    bool ShowsWindows() override { return false; }
    int ExitStatus(int code) override { return failed_ && code == kExitNoRun ? kExitFailed : code; }

  private:
    // The progress line is kept within this many columns.
    static constexpr int kWidestLine = 200;

    // One line on standard error, after the progress line is taken away; with the system's
    // reason, where it gave one, in brackets behind the box's text.
    void Line(const char* text, const char* reason = nullptr) {
        ShowProgress("");
        WriteStdHandle(STD_ERROR_HANDLE, text);
        if (reason != nullptr) {
            WriteStdHandle(STD_ERROR_HANDLE, " (");
            WriteStdHandle(STD_ERROR_HANDLE, reason);
            WriteStdHandle(STD_ERROR_HANDLE, ")");
        }
        WriteStdHandle(STD_ERROR_HANDLE, "\n");
        lstrcpy(lastLine_, text);
    }

    // The progress line, written over in place: text cut to the terminal's width, blanks over
    // what the line before showed past it. An empty text takes the line away.
    void ShowProgress(const char* text) {
        if (columns_ == 0 || (text[0] == '\0' && shown_ == 0)) return;
        int width = columns_ - 1 < kWidestLine ? columns_ - 1 : kWidestLine;
        char line[1 + kWidestLine * (utf8::kLongestSequence + 1) + 2];
        int length = 0, columns = 0;
        line[length++] = '\r';
        for (const char* p = text; *p != '\0'; ++p) {
            bool starts = !utf8::IsContinuation(static_cast<uint8_t>(*p));
            if (starts && columns == width) break;
            if (starts) ++columns;
            line[length++] = *p;
        }
        for (int blank = columns; blank < shown_; ++blank)
            line[length++] = ' ';
        if (columns == 0) line[length++] = '\r';
        line[length] = '\0';
        shown_ = columns;
        WriteStdHandle(STD_ERROR_HANDLE, line);
    }

    Settings settings_;
    int columns_; // of the terminal on standard error; 0 for no progress line
    int shown_ = 0;
    HWND dialog_ = 0;
    bool pressed_ = false;
    bool failed_ = false; // a box told of a failure, or a question went unanswered
    bool kept_ = false;   // files kept because no option said whether to replace them
    char status_[160] = "";
    char lastLine_[512] = "";
};

void CommandLineFrontEnd::DialogStarted(HWND dialog) {
    if (dialog_ != 0) return;
    dialog_ = dialog;
    SetDlgItemText(dialog, kFolderId, settings_.folder);
    if (settings_.overwrite != kAsSet)
        SendDlgItemMessage(dialog, kOverwriteId, BM_SETCHECK, settings_.overwrite == kYes, 0);
    // The run-after box is there only when the file has a command to run.
    HWND runAfter = GetDlgItem(dialog, kRunAfterId);
    if (settings_.run != kAsSet && (GetWindowLong(runAfter, GWL_STYLE) & WS_VISIBLE) != 0)
        SendMessage(runAfter, BM_SETCHECK, settings_.run == kYes, 0);
}

// The dialog's last word (the status line after an abort) unless a box said it already.
void CommandLineFrontEnd::DialogEnded(HWND dialog) {
    if (dialog != dialog_) return;
    ShowProgress("");
    if (status_[0] != '\0' && strcmp(status_, lastLine_) != 0) Line(status_);
    if (kept_) Line("Existing files were kept: --overwrite replaces them.");
    dialog_ = 0;
}

int CommandLineFrontEnd::AnswerBox(HWND, const char* text, const char*, UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_YESNOCANCEL:
        // Whether to replace an existing file: no option said, so it is kept, and said so at
        // the end.
        if (settings_.overwrite == kYes) return IDYES;
        if (settings_.overwrite == kAsSet) kept_ = true;
        return IDNO;
    case MB_YESNO:
        return IDNO; // whether to stop the run: no one asked to
    case MB_OK:
        if ((flags & MB_ICONMASK) != MB_ICONHAND) {
            Line(text);
            return IDOK;
        }
        Line(text, CreateFailureReason());
        failed_ = true;
        return IDOK;
    default:
        // A question that no option answers (a file in use) is not guessed at: the run fails.
        Line(text);
        failed_ = true;
        return IDCANCEL;
    }
}

} // namespace

FrontEnd* OpenCommandLineFrontEnd(const char* name, int count, char* const* words, int* status) {
    Settings settings;
    OptionReader reader(name, settings);
    if (!reader.Read(count, words, status)) return nullptr;
    requested = settings.mode == kList   ? Work::kList
                : settings.mode == kTest ? Work::kTest
                                         : Work::kDialog;
    auto* frontEnd = new (std::nothrow) CommandLineFrontEnd(settings);
    if (frontEnd == nullptr) *status = kExitFailed;
    return frontEnd;
}

} // namespace frontend
} // namespace win
