// FIXME: stands in for the window system's MessageBox until it lands: records the box on standard
// error (or the transcript file) in the transcript's form and answers with the first button.
#include <cstdio>
#include <cstdlib>

#include "platform/user.h"

namespace win {

int MessageBox(HWND owner, const char* text, const char* title, UINT flags) {
    const char* path = getenv("TARVEL_SFX_TRANSCRIPT");
    FILE* out = path != nullptr ? fopen(path, "ae") : nullptr;
    FILE* sink = out != nullptr ? out : stderr;
    fprintf(sink, "box owner=%s flags=0x%04x title=\"%s\" text=\"%s\"\n", owner != 0 ? "dialog" : "none",
            flags, title, text);
    if (out != nullptr) fclose(out);
    switch (flags & 0x0F) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    default:
        return IDOK;
    }
}

} // namespace win
