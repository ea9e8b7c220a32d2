// The toolkit's controls under the pointer, held down and focused: one scene per state, every control in
// that state at once, so that a missing feedback shows as a control that looks the same as at rest.

#include "scenes.h"

#include "scrolling_page.h"

#include "sign_in/sign_in_parts.h"
#include "theme/theme_manager.h"
#include "widgets/accessibility/focus_ring.h"
#include "widgets/busy_button.h"
#include "widgets/list/list_item.h"
#include "widgets/overlay_button.h"
#include "widgets/scaffold/app_bar_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace velyn::screenshots {

namespace {

enum class ControlState { rest, hover, pressed, focus };

// Plain text keeps a name from being read as markup. Font and colour are taken from the theme
// once, at creation, so a caption does not follow a later theme change.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = currentTheme().textTheme.labelMedium.font(ThemeManager::instance().textScale());
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, currentTheme().muted);
    label->setPalette(palette);
    return label;
}

// Every control of the toolkit that takes the pointer, each with its name beside it.
class ControlsPage final : public ScrollingPage {
public:
    // Fills the grid one control per row and records each in m_controls, in the order shown. The
    // content must be complete before showContent at the end hands it to the scroll area.
    ControlsPage() {
        QWidget* content = this->content();
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(14);
        grid->setColumnStretch(1, 1);
        const auto add = [&](const QString& name, QWidget* control) {
            // An empty grid already reports one row, so the first control lands in row 1 and row 0
            // stays empty; each later one takes the next row, up to row 15 for the list row.
            const int row = grid->rowCount();
            grid->addWidget(caption(name, content), row, 0, Qt::AlignVCenter);
            // The left alignment keeps a control at its own width instead of stretching it across
            // the column, which takes all the spare width.
            grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
            m_controls.append(control);
        };
        auto* filled = new QPushButton(QStringLiteral("Confirm"));
        add(QStringLiteral("push button"), filled);
        auto* flat = new QPushButton(QStringLiteral("Cancel"));
        flat->setFlat(true);
        add(QStringLiteral("flat button"), flat);
        const QColor blue = currentTheme().scheme.primary;
        for (const auto& [kind, name] : {std::pair{BusyButton::Kind::filled, "busy filled"},
                                         std::pair{BusyButton::Kind::outlined, "busy outlined"},
                                         std::pair{BusyButton::Kind::text, "busy text"}}) {
            auto* busy = new BusyButton(kind, blue, 40);
            busy->setText(QStringLiteral("Refresh"));
            busy->setPreferredWidth(160);
            add(QString::fromLatin1(name), busy);
        }
        add(QStringLiteral("dialog action"),
            new OverlayButton(OverlayButton::Variant::text, QStringLiteral("OK")));
        add(QStringLiteral("notice action"),
            new OverlayButton(OverlayButton::Variant::tonal, QStringLiteral("Retry")));
        // The controls that show no text of their own are named as the program names them where it uses them.
        auto* back = new AppBarButton(bar_glyphs::back);
        back->setLabel([] { return QStringLiteral("Back"); });
        add(QStringLiteral("bar button"), back);
        auto* primary = new signin::PrimaryButton;
        primary->setText(QStringLiteral("继续"));
        primary->setFixedWidth(240);
        add(QStringLiteral("sign-in button"), primary);
        auto* check = new signin::CheckRow;
        check->setText(QStringLiteral("Remember me"));
        add(QStringLiteral("check row"), check);
        auto* link = new signin::TextLink;
        link->setText(QStringLiteral("Forgot password?"));
        add(QStringLiteral("text link"), link);
        auto* toggle = new QCheckBox;
        toggle->setChecked(true);
        toggle->setAccessibleName(QStringLiteral("Launch at login"));
        add(QStringLiteral("switch"), toggle);
        auto* field = new QLineEdit(QStringLiteral("203.0.113.7"));
        field->setFixedWidth(220);
        field->setAccessibleName(QStringLiteral("Server address"));
        add(QStringLiteral("text field"), field);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("USDT"), QStringLiteral("Alipay")});
        combo->setFixedWidth(220);
        add(QStringLiteral("combo box"), combo);
        ListItem::Options row;
        row.title = ListItem::titleText(QStringLiteral("Launch at login"));
        row.subtitle = ListItem::subtitleText(QStringLiteral("Start with the system"));
        auto* item = new ListItem(row);
        item->setMinimumWidth(260);
        add(QStringLiteral("list row"), item);
        // Gives the spare height to an empty row below the last control, here row 16, so the rows
        // stay together at the top of a tall window.
        grid->setRowStretch(grid->rowCount(), 1);
        showContent();
    }

    // The pointers are not owned by the list: the controls belong to the content widget through
    // its layout and are valid only while the page lives.
    const QList<QWidget*>& controls() const { return m_controls; }

private:
    QList<QWidget*> m_controls;
};

// Imitates the pointer without moving the real one. The attribute is set first because styles and
// widgets ask for it while they handle the events or paint. sendEvent delivers at once, so events
// on the stack are enough; the closing update() repaints controls that do not do so themselves.
void hover(QWidget& control) {
    control.setAttribute(Qt::WA_UnderMouse, true);
    const QPointF centre = QRectF(control.rect()).center();
    QEnterEvent enter(centre, centre, control.mapToGlobal(centre));
    QCoreApplication::sendEvent(&control, &enter);
    // Controls that track the pointer inside them (a switch's hit area) hear it move there.
    QHoverEvent move(QEvent::HoverMove, centre, control.mapToGlobal(centre), centre);
    QCoreApplication::sendEvent(&control, &move);
    control.update();
}

// Hovers first, because a control held by a real pointer is also under it.
void press(QWidget& control) {
    hover(control);
    if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
        // setDown gives the held look without emitting pressed or clicked, so no action of the
        // button runs.
        button->setDown(true);
        return;
    }
    // Fields and combo boxes have no held look (a press opens or edits them); list rows do.
    if (!qobject_cast<ListItem*>(&control))
        return;
    const QPointF centre = QRectF(control.rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, centre, control.mapToGlobal(centre), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    // No release follows, so the row stays held for the picture.
    QCoreApplication::sendEvent(&control, &down);
}

// One control focused at a time (a window has one focus): each is shot focused and its picture laid over it.
void showEachFocused(QWidget& root, const QList<QWidget*>& controls) {
    // Keyboard focus goes only to a widget in the active window, so without this setFocus would
    // not take effect at once.
    QApplication::setActiveWindow(&root);
    for (QWidget* control : controls) {
        // Lets every control accept focus, whatever policy it came with. The Tab reason below
        // makes it keyboard focus, which widgets may show differently from a click.
        control->setFocusPolicy(Qt::StrongFocus);
        control->setFocus(Qt::TabFocusReason);
        // Delivers what the focus change queued, so that the ring and the control are up to date
        // before the shot.
        QCoreApplication::sendPostedEvents();
        // The focus ring lies over the control on the window, not inside it: the shot takes the ring too.
        QRect area(control->mapTo(&root, QPoint(0, 0)), control->size());
        // Rings are compared with the control's own rectangle, not with the growing `area`;
        // otherwise one ring could widen it enough to draw in a neighbour's.
        const QRect controlArea = area;
        for (const FocusRing* ring : root.findChildren<FocusRing*>()) {
            const QRect ringArea(ring->parentWidget()->mapTo(&root, ring->pos()), ring->size());
            if (ring->isVisible() && ringArea.intersects(controlArea))
                area |= ringArea;
        }
        // One pixel more on each side keeps soft edges. A 160 by 40 control at (100, 50) with a
        // 166 by 46 ring at (97, 47) gives a shot of 168 by 48 at (96, 46).
        area.adjust(-1, -1, 1, 1);
        const QPixmap shot = root.grab(area);
        // Made only after the grab, so the picture does not contain itself. It is a child of the
        // root, placed in the root's coordinates, and stays on top when focus moves to the next
        // control.
        auto* still = new QLabel(&root);
        still->setPixmap(shot);
        still->setGeometry(area);
        still->show();
        still->raise();
    }
    // Drops the last live focus, so that only the pictures show it.
    for (QWidget* control : controls)
        control->clearFocus();
}

SceneBuilder controlsIn(ControlState state) {
    return [state](SceneContext& context) {
        auto page = std::make_unique<ControlsPage>();
        // The list is copied here, before the page is handed over, and its pointers are valid
        // while the page lives. The state is applied once shown, because focus and global
        // positions need a window on screen.
        context.afterShown = [state, controls = page->controls()](QWidget& root) {
            switch (state) {
            case ControlState::rest:
                break;
            case ControlState::hover:
                for (QWidget* control : controls)
                    hover(*control);
                break;
            case ControlState::pressed:
                for (QWidget* control : controls)
                    press(*control);
                break;
            case ControlState::focus:
                showEachFocused(root, controls);
                break;
            }
        };
        return page;
    };
}

} // namespace

// The scenes share one page and differ only in the state applied, so "controls-rest" is the one to
// compare the others with.
void registerControlStateScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("controls-rest"), controlsIn(ControlState::rest), false);
    registry.add(QStringLiteral("controls-hover"), controlsIn(ControlState::hover), false);
    registry.add(QStringLiteral("controls-pressed"), controlsIn(ControlState::pressed), false);
    registry.add(QStringLiteral("controls-focus"), controlsIn(ControlState::focus), false);
}

} // namespace velyn::screenshots
