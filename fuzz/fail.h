// How a fuzz target's own checks fail: the finding on standard error, then an abort, which
// libFuzzer reports as a crash and keeps the input of.
#pragma once

#include <string>

namespace fuzz {

[[noreturn]] void Fail(const std::string& what);

} // namespace fuzz
