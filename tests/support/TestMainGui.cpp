// Runs GoogleTest inside a QApplication on the X11 (xcb) platform. The test harness
// provides a private X server; without DISPLAY every test here is skipped.
#include <QApplication>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("No DISPLAY: run GUI tests through 'make test' (it starts a private Xvfb).\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
