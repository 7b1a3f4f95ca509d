// The Unzip To folder of fuzzed runs, with traps planted inside it and bait beside it, so that
// anything a run writes outside the folder, or through a link, shows.
//
// Under a private temporary root the folder stands a few levels deep, so that a name that climbs
// out with "..", or a link that leads out, lands inside the root where a check finds it:
//
//   ROOT/up3/up2/up1/outside/        bait: a folder, a file, a file with a second (hard) name
//   ROOT/up3/up2/up1/out/            the Unzip To folder, with planted traps:
//       dir-link  -> ../outside/dir       a link to a folder
//       file-link -> ../outside/file      a link to a file
//       dangling  -> ../outside/missing   a link to nothing
//       hard                              the bait's second name
//       fifo                              a FIFO
//       docs/inner -> ../../outside/dir   a link below a real folder
#pragma once

#include <string>

namespace fuzz {

// Files are kept small: from the first UnzipFolder on, a write that would make any file larger
// than kLargestFile fails (as on a full disk, since the program ignores SIGXFSZ) instead of
// filling the disk, so that a run stays fast.
constexpr long kLargestFile = 1 << 20;

class UnzipFolder {
  public:
    UnzipFolder();  // makes the root and limits the size of files
    ~UnzipFolder(); // removes it

    // The Unzip To folder, an absolute path.
    const std::string& Path() const { return folder_; }

    // A fresh folder with its traps, and the bait as it was.
    void Plant();
    // Aborts, saying what it found, unless everything under the root outside the folder is as
    // Plant left it, and inside the folder every link and special file is a planted one.
    void CheckNothingEscaped() const;
    // Removes the folder and what the run wrote into it.
    void Clear();

  private:
    std::string root_;
    std::string around_; // ROOT/up3/up2/up1
    std::string folder_;
    std::string outside_;
};

} // namespace fuzz
