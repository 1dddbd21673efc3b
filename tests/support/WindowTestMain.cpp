// Shared main of the window test programs: a QApplication on the offscreen
// platform (set by the test environment) so that window tests can create widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef _WIN32
    // Under Wine a window test program can take minutes to tear its
    // application down after the last test; the results are written by then.
    std::fflush(nullptr);
    std::_Exit(result);
#endif
    return result;
}
