// What the program says when it has nowhere to show its dialog.
#include <cstdio>

#include "platform/posix/frontend/frontend.h"

namespace win::frontend {

void ReportNoFrontEnd() {
    fputs("tarvel-sfx: no display or terminal to show the dialog on; this file is also a ZIP "
          "archive that any unzip tool can open\n",
          stderr);
}

} // namespace win::frontend
