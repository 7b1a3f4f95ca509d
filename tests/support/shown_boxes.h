// The message boxes that in-process code shows, through the script front end with no steps (each
// box is answered as Escape or Enter would) and read back from its transcript.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/frontend/script.h"
#include "startup/abort.h"
#include "support/temp_folder.h"

namespace tarvel_test {

// One per test: the front end stays installed to the process's end.
class ShownBoxes {
  public:
    ShownBoxes() : path_(folder_ / "transcript.txt") {
        win::frontend::Install(win::frontend::NewScriptFrontEnd("", path_.c_str()));
    }

    // The "box ..." lines written since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        size_t number = 0;
        for (std::string line; std::getline(in, line); ++number)
            if (number >= seen_ && line.rfind("box ", 0) == 0) lines.push_back(line);
        seen_ = number;
        return lines;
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
