#include "widgets/accessibility/accessibility.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs inside an offscreen Qt application, so that timers, coroutines and widgets work
// without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's accessibility factory ahead of Qt's, as the program's first turn of its event loop has it.
    velyn::installAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
