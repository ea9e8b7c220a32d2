/*
 * Builds the dialog that reports a connection problem and lets the user choose between
 * disconnecting and trying another node. The constructor stacks a title row with a painted warning
 * mark, a wrapped explanation and a row of two buttons, then sizes the widget to fit them. A click
 * on either button passes that button's string constant to `closeWith`, so the choice leaves the
 * dialog as a string. The two local widget classes draw themselves from the dashboard's colours,
 * and the dialog paints its own rounded surface behind its children.
 */
#include "dashboard/connection_issue_dialog.h"

#include "dashboard/dashboard_style.h"
#include "widgets/accessibility/accessibility.h"
#include "l10n/app_localizations.h"
#include "theme/theme_manager.h"
#include "widgets/overlay_button.h"
#include "widgets/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velyn {

const QString ConnectionIssueDialog::disconnectChoice = QStringLiteral("disconnect");
const QString ConnectionIssueDialog::anotherNodeChoice = QStringLiteral("anotherNode");

namespace {

constexpr int kWidth = 300;
constexpr int kPadding = 24;
constexpr qreal kRadius = 28;

// The amber warning triangle before the title.
class WarningMark final : public QWidget {
public:
    // The drawing coordinates in `paintEvent` are absolute pixels in this 24 × 24 box, so a new
    // size needs new coordinates too.
    explicit WarningMark(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = QColor::fromRgba(dashboard::kWarningAmber);
        // Half of the 2 px stroke falls outside the path: the base from x = 2 to 22 covers 1 to 23
        // and still fits the box. Round joins keep the sharp corners from reaching further.
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath triangle;
        triangle.moveTo(12, 3);
        triangle.lineTo(22, 20.5);
        triangle.lineTo(2, 20.5);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot spans y = 16.1 to 18.5; the line's round cap ends at 15, which leaves a gap of
        // about 1 px between them.
        painter.drawEllipse(QPointF(12, 17.3), 1.2, 1.2);
    }
};

// The filled action in the active blue.
class FilledAction final : public QAbstractButton {
public:
    FilledAction(const QString& text, QWidget* parent)
        : QAbstractButton(parent) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; the fill chosen by
        // `underMouse()` in `paintEvent` relies on that.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Leaves 16 px on each side of the text; at the height of 40 the corner radius is 20,
        // which gives fully round ends.
        return {metrics.horizontalAdvance(text()) + 32, 40};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = QColor::fromRgba(dashboard::kActiveBlue);
        painter.setPen(Qt::NoPen);
        painter.setBrush(underMouse() ? fill.darker(110) : fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

ConnectionIssueDialog::ConnectionIssueDialog(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("connectionIssueDialog"));
    const AppLocalizations& texts = appLocalizations();
    const TavoTheme& theme = currentTheme();
    const qreal scale = ThemeManager::instance().textScale();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(16);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new WarningMark(this), 0, Qt::AlignVCenter);
    auto* title = new QLabel(texts.connectionIssue(), this);
    title->setObjectName(QStringLiteral("connectionIssueTitle"));
    markAsTitle(title);
    // Plain text keeps QLabel from detecting markup in the translated string and rendering it as
    // rich text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(theme.textTheme.titleLarge.font(scale));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    title->setPalette(titlePalette);
    // The stretch gives the title all the width that the mark and the spacing leave: 300 - 24 - 10
    // = 266 px, into which it wraps.
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* body = new QLabel(texts.connectionIssueDesc(), this);
    body->setObjectName(QStringLiteral("connectionIssueText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setFont(theme.textTheme.bodyMedium.font(scale));
    QPalette bodyPalette = body->palette();
    bodyPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    body->setPalette(bodyPalette);
    // The height of a wrapped label depends on its width, so the width is pinned here. With the
    // padding, the dialog is at least 300 + 2 × 24 = 348 px wide.
    body->setFixedWidth(kWidth);
    layout->addWidget(body);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The stretch before the buttons pushes them to the trailing edge.
    actions->addStretch(1);
    m_disconnect = new OverlayButton(OverlayButton::Variant::text, texts.disconnect(), this);
    m_disconnect->setObjectName(QStringLiteral("connectionIssueDisconnect"));
    m_anotherNode = new FilledAction(texts.tryAnotherNode(), this);
    m_anotherNode->setObjectName(QStringLiteral("connectionIssueAnotherNode"));
    actions->addWidget(m_disconnect);
    actions->addWidget(m_anotherNode);
    layout->addLayout(actions);

    connect(m_disconnect, &QAbstractButton::clicked, this, [this] { closeWith(this, disconnectChoice); });
    connect(m_anotherNode, &QAbstractButton::clicked, this, [this] { closeWith(this, anotherNodeChoice); });
    // Comes last because the size is computed from the finished layout, with its texts and fonts
    // already set.
    adjustSize();
}

void ConnectionIssueDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The surface colour is looked up at each paint, whereas the label colours are set once in the
    // constructor.
    painter.setBrush(currentTheme().scheme.surfaceContainerHigh);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

} // namespace velyn

#include "moc_connection_issue_dialog.cpp"
