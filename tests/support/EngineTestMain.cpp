// Main of the engine's test programs where there is no Qt (the Windows
// build, TOLVANE_ENGINE_ONLY): GoogleTest alone.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
