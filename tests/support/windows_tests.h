// Whether the tests of the Windows program may be skipped on this machine.
#pragma once

#include <cstdlib>

#include <gtest/gtest.h>

namespace tarvel_test {

// Set by CI once tools/install-deps has installed MinGW-w64, Wine and Xvfb: a Windows test that
// cannot run then fails instead of being skipped, so that CI never passes over them.
inline bool WindowsTestsRequired() {
    const char* required = getenv("TARVEL_REQUIRE_WINDOWS_TESTS");
    return required != nullptr && *required != 0;
}

// In a test or its SetUp: skips it, saying why, or fails it where the Windows tests must run.
#define TARVEL_WINDOWS_CANNOT_RUN(why)                                                             \
    if (::tarvel_test::WindowsTestsRequired())                                                     \
        FAIL() << (why) << " (TARVEL_REQUIRE_WINDOWS_TESTS is set)";                               \
    else                                                                                           \
        GTEST_SKIP() << (why)

} // namespace tarvel_test
