#pragma once
// The registration-file windows' fixture: the data module and the three
// windows of the subsystem, created once as at start-up.
#include <gtest/gtest.h>

namespace tolvane::test {

// Creates DM1 and the three windows of the subsystem once, as start-up does.
class RegFileWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};

}  // namespace tolvane::test
