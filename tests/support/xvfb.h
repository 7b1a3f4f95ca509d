// A private X server for a test: Xvfb on the first free display number, which it reports itself
// (-displayfd), ended with the test.
#pragma once

#include <string>
#include <sys/types.h>

namespace tarvel_test {

struct XvfbOptions {
    int width = 1024, height = 768;
    int dpi = 0;          // 0: Xvfb's own
    bool tcp = false;     // listen on TCP port 6000 + display too
    std::string authFile; // an authority file the server checks clients against
    std::string log;      // where the server's messages go; "" for nowhere
};

// Fails the test when no server came up; number() is -1 then.
class Xvfb {
  public:
    explicit Xvfb(const XvfbOptions& options = XvfbOptions());
    ~Xvfb() { Kill(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    int number() const { return number_; }
    std::string name() const { return std::string(":").append(std::to_string(number_)); }
    // Ends the server and waits for its end.
    void Kill();

  private:
    bool TryStart(const XvfbOptions& options);

    pid_t pid_ = -1;
    int number_ = -1;
};

} // namespace tarvel_test
