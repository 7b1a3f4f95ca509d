// The scenario table against the Windows program under Wine, every row in one process, so that
// Wine's session is booted once.
#include "scenarios/scenario_table.h"

namespace tarvel_test {

INSTANTIATE_TEST_SUITE_P(Windows, Scenario, ::testing::ValuesIn(ScenarioCases(WindowsTarget())),
                         ScenarioName);

} // namespace tarvel_test
