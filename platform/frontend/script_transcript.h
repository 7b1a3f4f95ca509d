// The script front end's transcript: one line per event, in the forms that tests read (see
// script.h). It knows nothing of windows; whoever watches the windows hands it what was shown.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace win::frontend::script {

// Where the lines go when there is no transcript file: the handle of standard error on POSIX.
constexpr HFILE kStandardError = 2;

class TranscriptWriter {
  public:
    // Writes to the open file out (kStandardError when out is HFILE_ERROR), each line whole when
    // it is written, through the platform's _lwrite: the program carries none of the C library's
    // stdio. Status and caption lines, which a run writes many of, are held and written in one
    // piece with the next other line, at Flush or at Close; every other line is written at once.
    explicit TranscriptWriter(HFILE out);
    ~TranscriptWriter() { Close(); }
    TranscriptWriter(const TranscriptWriter&) = delete;
    TranscriptWriter& operator=(const TranscriptWriter&) = delete;

    void Box(bool owned, unsigned flags, const char* title, const char* text);
    // The button that answered a box, by its id (IDOK to IDNO).
    void Answer(int id);
    void Dialog(const char* caption);
    // checked is -1 for a control that is no check box.
    void Control(int id, const char* className, const char* text, bool visible, bool enabled,
                 int checked);
    void Focus(int id);
    void Status(const char* text);
    // The dialog's caption changed (a run's progress), after the dialog line.
    void Caption(const char* text);
    void Cursor(bool wait);
    void Exec(const char* commandLine, unsigned result);
    // "script-error LINE: WHAT", with detail quoted behind it when there is one.
    void ScriptError(int line, const char* what, const char* detail = nullptr);
    // The main dialog has ended; byScript when the front end closed it after the steps.
    void DialogEnd(bool byScript);
    void Exit(int code);
    // Writes the status lines held. Whoever uses the writer calls it before the program waits or
    // starts a command, so that the transcript is complete then, and while an entry takes long.
    void Flush();
    // The last line has been written: the file is closed, and anything later goes to standard
    // error.
    void Close();

  private:
    // Writes one line: format as printf's with int arguments (%d, %u, %x with flags and width)
    // and strings (%s), and %q for a text in double quotes with the transcript's escapes.
    void Line(const char* format, ...);
    // A line that is held (see above), of format with one %q.
    void Held(const char* format, const char* text);
    void Quoted(const char* text);
    void Put(char c);
    void Put(const char* text);

    HFILE out_;
    char pending_[4096];
    size_t pendingLength_ = 0;
    bool holding_ = false; // the line being written is a status line
};

// The button names of the transcript and of the answer step, by id (IDOK = 1 to IDNO = 7).
extern const char kAnswerNames[7][7];

} // namespace win::frontend::script
