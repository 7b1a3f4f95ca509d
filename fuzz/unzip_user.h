// The person at the dialog during a fuzzed run: a front end that draws nothing, starts one unzip
// run into a given folder and answers every box, so that each input comes to its end in process.
#pragma once

#include <string>
#include <vector>

#include "platform/frontend/frontend.h"

namespace fuzz {

// At the main dialog: unticks the run-after check box (a command from fuzzed bytes must never
// run, nor the program change its folder), types the folder into the folder field and clicks
// Unzip, once; the process aborts rather than click Unzip with the box still ticked. Every box
// is answered as Escape answers it, or with its default button where Escape does not; once the
// run is over the dialog is closed. A program that keeps asking past a bound is taken for hung
// and the process aborts.
class UnzipUser final : public win::frontend::FrontEnd {
  public:
    explicit UnzipUser(std::string folder) : folder_(std::move(folder)) {}

    // Whether the Unzip button was clicked.
    bool Unzipped() const { return step_ == Step::kUnzipped; }

    const win::frontend::Metrics& GetMetrics() override;
    int TextWidth(const char* text, int length) override;
    void Clip(const win::RECT&) override {}
    void Fill(const win::RECT&, win::frontend::Shade) override {}
    void Bevel(const win::RECT&, win::frontend::Edge) override {}
    void Outline(const win::RECT&, win::frontend::Shade) override {}
    void Text(int, int, const char*, int, win::frontend::Shade, int) override {}
    void FocusMark(const win::RECT&) override {}
    void CheckMark(const win::RECT&, bool, bool) override {}
    void DrawIcon(int, int, win::frontend::Icon) override {}
    void Caret(int, int, int) override {}
    void Present() override {}
    void SetPointer(win::frontend::Pointer) override {}

    void PumpInput(bool wait) override;
    void DialogStarted(win::HWND dialog) override;
    void BoxStarted(win::HWND box, win::HWND owner, const char* text, const char* title,
                    win::UINT flags) override;
    void BoxEnded(win::HWND box, int result) override;

  private:
    enum class Step { kUntick, kUnzip, kUnzipped };
    struct Box {
        win::HWND window;
        win::UINT flags;
    };

    void Click(win::HWND window);
    void Press(int virtualKey, char character);
    void Answer(const Box& box);
    void TakeDialogStep();

    std::string folder_;
    win::HWND dialog_ = 0;
    std::vector<Box> boxes_; // those up, the latest last
    Step step_ = Step::kUntick;
    int actions_ = 0;
    win::DWORD time_ = 0;
};

} // namespace fuzz
