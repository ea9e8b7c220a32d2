#include "scene_renderer.h"
#include "scenes.h"
#include "widgets/accessibility/focus_ring.h"
#include "widgets/overlay_host.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>

namespace {

using velyn::FocusRing;
using velyn::OverlayHost;
using velyn::OverlayLayer;
namespace screens = velyn::screenshots;

QString describe(const QWidget* widget) {
    if (!widget)
        return QStringLiteral("(nothing)");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QLatin1Char('#') + widget->objectName();
    return text;
}

// The layer the keyboard works in: the open dialog, sheet or page on top, else the whole screen.
QWidget& activeArea(QWidget& root) {
    for (OverlayHost* host : root.findChildren<OverlayHost*>()) {
        if (OverlayLayer* top = host->topLayer(); top && top->isVisible())
            return *top;
    }
    return root;
}

// Every control of the area that Tab should reach: shown, enabled, taking the focus by Tab, and not a
// part of one that takes it on its behalf.
QList<QWidget*> tabStops(QWidget& area) {
    QList<QWidget*> stops;
    for (QWidget* widget : area.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&area) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy() && !widget->size().isEmpty())
            stops.append(widget);
    }
    return stops;
}

// Stock editors and lists show their focus through the style; every other control gets the ring.
bool showsFocusThroughStyle(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget)
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
           || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

bool fillsWindow(const QWidget* widget) {
    const QWidget* window = widget->window();
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()).contains(window->rect());
}

// The controls the focus visits on `key` from `start` until it comes back (at most `limit` presses).
QList<QWidget*> cycle(QWidget* start, Qt::Key key, int limit) {
    QList<QWidget*> visited;
    start->setFocus(Qt::OtherFocusReason);
    for (int press = 0; press < limit; ++press) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        visited.append(now);
    }
    visited.prepend(start);
    return visited;
}

struct KeyboardCase {
    const char* scene;
    // Whether the screen is a dialog, sheet or pushed page that Escape closes.
    bool escapeCloses;
};

void PrintTo(const KeyboardCase& keyboardCase, std::ostream* out) {
    *out << keyboardCase.scene;
}

class Keyboard : public ::testing::TestWithParam<KeyboardCase> {};

// Tab and Shift+Tab walk every control of the screen (and of nothing behind an open dialog or sheet) in one
// order and its reverse, with the focus ring on each painted control; Escape closes what lies on top.
TEST_P(Keyboard, TabReachesEveryControlInOrderBothWaysAndEscapeClosesTheTopLayer) {
    screens::SceneRegistry registry;
    screens::registerScenes(registry);
    const screens::Scene* scene = registry.find(QString::fromLatin1(GetParam().scene));
    ASSERT_NE(scene, nullptr);
    const screens::SceneVariant variant{screens::SceneTheme::light, screens::SceneLayout::narrow,
                                        screens::SceneLanguage::en};

    screens::visitScene(*scene, variant, [&](QWidget& root) {
        QApplication::setActiveWindow(&root);
        ASSERT_EQ(QApplication::activeWindow(), &root);
        QWidget& area = activeArea(root);
        const QList<QWidget*> stops = tabStops(area);
        ASSERT_FALSE(stops.isEmpty()) << "nothing to focus in " << qPrintable(describe(&area));

        const int limit = int(stops.size()) * 2 + 4;
        const QList<QWidget*> forward = cycle(stops.first(), Qt::Key_Tab, limit);
        std::printf("%-22s: %2d controls in %s, %2d Tab stops\n", GetParam().scene, int(stops.size()),
                    qPrintable(describe(&area)), int(forward.size()));
        for (QWidget* stop : stops) {
            EXPECT_TRUE(forward.contains(stop)) << "Tab never reaches " << qPrintable(describe(stop));
        }
        for (QWidget* visited : forward) {
            EXPECT_TRUE(&area == visited || area.isAncestorOf(visited))
                << "Tab leaves " << qPrintable(describe(&area)) << " for " << qPrintable(describe(visited));
            if (visited != forward.first() && !showsFocusThroughStyle(visited)) {
                // The ring follows the focus given by the key, not the starting one; a layer that fills the
                // window is the window to the user, and gets none (it would lie outside the window).
                visited->setFocus(Qt::TabFocusReason);
                QWidget* ringed = fillsWindow(visited) ? nullptr : visited;
                EXPECT_EQ(FocusRing::target(), ringed) << "the focus ring on " << qPrintable(describe(visited));
            }
        }

        QList<QWidget*> backward = cycle(stops.first(), Qt::Key_Backtab, limit);
        std::reverse(backward.begin() + 1, backward.end());
        EXPECT_EQ(backward, forward) << "Shift+Tab does not retrace Tab's order";

        if (!GetParam().escapeCloses)
            return;
        auto* layer = qobject_cast<OverlayLayer*>(&area);
        ASSERT_NE(layer, nullptr) << "no dialog, sheet or page is open";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(layer->isClosing() || !layer->isVisible()) << "Escape leaves " << qPrintable(describe(layer));
    });
}

INSTANTIATE_TEST_SUITE_P(MainScreens, Keyboard,
                         ::testing::Values(KeyboardCase{"welcome-empty", false},
                                           KeyboardCase{"home-shell-dashboard", false},
                                           KeyboardCase{"node-selector", true}, KeyboardCase{"settings", false},
                                           KeyboardCase{"config-port-dialog", true},
                                           KeyboardCase{"sheet-tun", true},
                                           KeyboardCase{"settings-route-rules", true}),
                         [](const ::testing::TestParamInfo<KeyboardCase>& info) {
                             std::string name = info.param.scene;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
