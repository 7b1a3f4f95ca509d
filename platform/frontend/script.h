// The script front end, for tests: it takes a step of its script whenever the program waits for
// input and writes a transcript of what was shown.
//
// Steps, one a line (blank lines and lines beginning with '#' are skipped); TEXT is the rest of
// the line, or a double-quoted string with the escapes \n, \r, \t, \" and \\:
//
//   wait dialog            the main dialog must be on top
//   wait box [TEXT]        a message box must be on top (with TEXT: its text must contain TEXT)
//   answer OK|Cancel|Yes|No|Abort|Retry|Ignore   click that button of the box on top
//   set ID TEXT            click field ID, clear it with End and Backspace, type TEXT
//   click ID               click control ID of the main dialog with the left button
//   key KEY...             keys for the focus: Enter Escape Tab Space Backspace Delete Home End
//                          Left Right Up Down, a letter or digit, each with optional Shift+,
//                          Ctrl+ and Alt+ prefixes; a quoted string is typed as it stands
//   hold shift / release shift   the Shift key's state for the input that follows
//   at-poll N STEP         at the N-th poll of the current run, deliver the input of STEP
//                          (click or key); N counts the polls since the dialog (not a box)
//                          last waited for input, which is where a run starts
//   expect status TEXT     the status line must read TEXT now
//
// When steps are taken: at a wait of a modal loop, steps run until one delivers input; at a poll
// (a PeekMessage that finds nothing left) only at-poll steps at the head of the script are taken,
// and due at-poll input is delivered. A step that does not fit the screen ends the script with
// "script-error LINE: WHAT". From then on, as after the last step, every box is answered with
// Escape where Escape answers it and with Enter otherwise, and the dialog is closed with its Close
// command, so that the program always ends. Steps still waiting when it ends, and at-poll input
// never delivered, are reported as script errors before the exit line.
//
// The transcript, one line per event (texts quoted with the escapes above):
//
//   box owner=dialog|none flags=0xNNNN title="..." text="..."
//   answer OK|Cancel|Yes|No|Abort|Retry|Ignore
//   dialog caption="..."                      a dialog made from a template has started, then
//   control ID BUTTON|EDIT|STATIC text="..." visible=0|1 enabled=0|1 [checked=0|1]
//   focus ID                                  one line per control in template order, the focus
//   status "..."
//   caption "..."                             the main dialog's caption changed (a run's progress)
//   cursor wait|arrow
//   exec "COMMAND LINE" -> RESULT
//   script-error LINE: WHAT
//   dialog-end by=program|script              the main dialog has ended: the program ended it,
//                                             or this front end closed it once the steps ran out
//   exit CODE
//
// The main dialog is the first dialog made from a template. Its control 109 is the status line:
// that id belongs to this front end's interface (a status line is what tests watch during a run),
// not to the window system, which only reports that a window's text changed.
#pragma once

#include "platform/frontend/frontend.h"

namespace win::frontend {

constexpr int kScriptStatusId = 109;

// An in-process script front end for unit tests: steps given as text, the transcript written to
// the file at transcriptPath. Install it, run the windows, then end it with EndScriptFrontEnd,
// which writes the exit line, closes the transcript and frees it. Returns 0 without memory.
FrontEnd* NewScriptFrontEnd(const char* steps, const char* transcriptPath);
void EndScriptFrontEnd(FrontEnd* frontEnd, int exitCode);

} // namespace win::frontend
