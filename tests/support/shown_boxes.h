// The message boxes that in-process code shows, through the script front end with no steps (each
// box is answered as Escape or Enter would) and read back from its transcript.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/frontend/script.h"
#include "startup/abort.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/transcript.h"

namespace tarvel_test {

// One per test: the front end stays installed to the process's end.
class ShownBoxes {
  public:
    ShownBoxes() : path_(folder_ / "transcript.txt") {
        win::frontend::Install(win::frontend::NewScriptFrontEnd("", path_.c_str()));
    }

    // The "box ..." lines written since the last call.
    std::vector<std::string> Take() {
        Transcript lines = TranscriptLines(ReadText(path_));
        Transcript fresh(lines.begin() + static_cast<ptrdiff_t>(std::min(seen_, lines.size())),
                         lines.end());
        seen_ = lines.size();
        return LinesStarting(fresh, "box ");
    }

  private:
    TempFolder folder_;
    std::string path_;
    size_t seen_ = 0;
};

// The transcript line of a stop box without owner, as ShowFatal shows one before the dialog.
inline std::string StopBox(const std::string& text) {
    return std::string("box owner=none flags=0x0010 title=\"") + sfx::kTitle + "\" text=\"" + text +
           "\"";
}

} // namespace tarvel_test
