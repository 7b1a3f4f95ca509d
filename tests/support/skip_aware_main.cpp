// The main of a test program that CTest runs as one test (add_test, not one CTest test per
// GoogleTest test): when every test it ran was skipped, it ends with kSkipped, the status that
// tarvel_add_single_test() gives CTest as SKIP_RETURN_CODE, so that the run shows as skipped,
// never as passed.
#include <gtest/gtest.h>

namespace {

constexpr int kSkipped = 77;

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    bool allSkipped =
        tests.test_to_run_count() > 0 && tests.skipped_test_count() == tests.test_to_run_count();
    return result == 0 && allSkipped ? kSkipped : result;
}
