// main() for the tests under a real window manager: the X server and openbox
// first, then the QApplication on them, then the tests. Listing the tests
// starts nothing.
#include "desktop/realdesktop.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // Ended last: the program's windows and its connection go before the server does.
    ovalis::test::RealDesktop desktop;
    if (!desktop.ready()) qputenv("QT_QPA_PLATFORM", "offscreen"); // each test then says why it skips
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
