#pragma once

#include "widgets/motion/animation_controller.h"
#include "widgets/motion/render.h"
#include "widgets/ui_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace velyn::test {

// A white window on the manual clock with motion on and painting running; tests add their widgets to
// `layout` and show it when they need frames.
class MotionHostTest : public ::testing::Test {
protected:
    MotionHostTest() {
        motion::setEnabled(true);
        render().resume();
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Qt::white);
        host.setPalette(palette);
        layout = new QVBoxLayout(&host);
        host.resize(300, 200);
    }
    ~MotionHostTest() override { motion::setEnabled(true); }

    void showHost() {
        host.show();
        QApplication::processEvents();
    }

    ManualUiClock clock;
    QWidget host;
    QVBoxLayout* layout = nullptr;
};

} // namespace velyn::test
