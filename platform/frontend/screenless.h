// What a front end that draws nothing (the script, the command line) has of a screen: the
// metrics of a 640 x 480 desktop with an 8-point system font, text measured by its characters,
// and drawing that goes nowhere. The windows keep their places, so that clicks find them.
#pragma once

#include "platform/common/utf8.h"
#include "platform/frontend/frontend.h"

namespace win::frontend {

class ScreenlessFrontEnd : public FrontEnd {
  public:
    static constexpr Metrics kMetrics = {6, 13, 640, 480, 18, 3, 13, 32, 12, 1, 3};

    const Metrics& GetMetrics() override { return kMetrics; }
    int TextWidth(const char* text, int length) override {
        int width = 0;
        for (int i = 0; i < length; ++i) {
            if (!utf8::IsContinuation(static_cast<uint8_t>(text[i]))) width += kMetrics.baseX;
        }
        return width;
    }
    void Clip(const RECT&) override {}
    void Fill(const RECT&, Shade) override {}
    void Bevel(const RECT&, Edge) override {}
    void Outline(const RECT&, Shade) override {}
    void Text(int, int, const char*, int, Shade, int) override {}
    void FocusMark(const RECT&) override {}
    void CheckMark(const RECT&, bool, bool) override {}
    void DrawIcon(int, int, Icon) override {}
    void Caret(int, int, int) override {}
    void Present() override {}
    void SetPointer(Pointer) override {}

  protected:
    ~ScreenlessFrontEnd() = default;
};

} // namespace win::frontend
