// The scenario table against the Linux program, each row a test of its own.
#include "scenarios/scenario_table.h"

namespace tarvel_test {

INSTANTIATE_TEST_SUITE_P(Linux, Scenario, ::testing::ValuesIn(ScenarioCases(LinuxTarget())),
                         ScenarioName);

} // namespace tarvel_test
