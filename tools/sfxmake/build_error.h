// The one failure of the builder: a sentence that names the file and says what is wrong with it.
// Whatever throws it, the output is not written.
#pragma once

#include <stdexcept>
#include <string>

namespace sfxmake {

class BuildError : public std::runtime_error {
  public:
    BuildError(const std::string& file, const std::string& what)
        : std::runtime_error(file.empty() ? what : file + ": " + what),
          message_(file.empty() ? what : file + ": " + what) {}

    // The whole sentence: names from an archive may hold zero bytes, at which what() stops.
    const std::string& Message() const { return message_; }

  private:
    std::string message_;
};

// The text of errno after a failed system call, for messages.
std::string SystemError();

} // namespace sfxmake
