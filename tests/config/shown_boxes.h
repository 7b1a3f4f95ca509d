// The message boxes that in-process code shows, read back from the transcript the platform writes.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tarvel_test {

class ShownBoxes {
  public:
    explicit ShownBoxes(const TempFolder& folder) : path_(folder / "boxes.txt") {
        setenv("TARVEL_SFX_TRANSCRIPT", path_.c_str(), 1);
    }
    ~ShownBoxes() { unsetenv("TARVEL_SFX_TRANSCRIPT"); }

    // The "box ..." lines so far.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("box ", 0) == 0) lines.push_back(line);
        return lines;
    }

  private:
    std::string path_;
};

inline std::string StopBox(const std::string& text) {
    return "box owner=none flags=0x0010 title=\"Tarvel Self-Extractor\" text=\"" + text + "\"";
}

inline const char kHeaderCorrupt[] =
    "Tarvel Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";

} // namespace tarvel_test
