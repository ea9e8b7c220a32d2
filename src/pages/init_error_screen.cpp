/*
 * Builds a self-contained failure page from plain widgets, fixed colours and hand-painted shapes.
 * The constructor redacts both texts once and stores them, so the boxes, `report()` and the
 * clipboard all draw on the same masked strings. The title bar and the scroll area sit in a
 * layout, while the copy button and the short message float above them and get their places from
 * `placeFloating()`. That method has to run again whenever the page's size or the message's
 * visibility changes, which the resize handler, the copy action and the timer see to.
 */
#include "init_error_screen.h"

#include "common/print.h"
#include "screen_services.h"
#include "widgets/ui_clock.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velyn {

namespace {

// The toolkit's default (light) colours: the page knows nothing of the program's theme.
constexpr QRgb kError = 0xFFB3261E;
constexpr QRgb kOnError = 0xFFFFFFFF;
constexpr QRgb kErrorContainer = 0xFFF9DEDC;
constexpr QRgb kOnErrorContainer = 0xFF410E0B;
constexpr QRgb kSurface = 0xFFFEF7FF;
constexpr QRgb kOnSurface = 0xFF1D1B20;
constexpr QRgb kGreyBox = 0xFFEEEEEE;
constexpr QRgb kSnackBar = 0xFF322F35;
constexpr QRgb kOnSnackBar = 0xFFF5EFF7;

// Sizes are in pixels, to go with the fixed pixel heights and gaps of this page; the family is the
// application's default.
QFont errorScreenFont(int pixels, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Starts from the widget's own palette so that its other colours stay as they were. A label paints
// its text with WindowText.
void setTextColor(QWidget* widget, QColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// A full-width box with rounded corners and a fill, holding one selectable text.
class TextBox final : public QWidget {
public:
    TextBox(const QString& text, QColor fill, QColor textColor, const QFont& font, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        m_label = new QLabel(text, this);
        // An error or a trace may hold angle brackets; as plain text they are shown literally
        // instead of being read as markup.
        m_label->setTextFormat(Qt::PlainText);
        m_label->setWordWrap(true);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_label->setFont(font);
        setTextColor(m_label, textColor);
        layout->addWidget(m_label);
    }

    QLabel* label() const { return m_label; }

protected:
    // The fill is painted by hand because an automatic background fill would have square corners.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor m_fill;
    QLabel* m_label;
};

// The warning sign: a rounded triangle with an exclamation mark.
class WarningIcon final : public QWidget {
public:
    explicit WarningIcon(QWidget* parent)
        : QWidget(parent) {
        // The painting below uses absolute coordinates made for this size, so the two must change
        // together.
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(16, 3);
        triangle.lineTo(30, 28);
        triangle.lineTo(2, 28);
        triangle.closeSubpath();
        // The outline has the fill's colour, so its round joins are what softens the corners. It
        // adds 1 px on each side: the shape reaches from 1 to 31 across, still inside the 32 px
        // widget.
        painter.setPen(QPen(QColor(kError), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(kError));
        painter.drawPath(triangle);
        painter.setPen(QPen(QColor(kOnError), 2.6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(16, 12), QPointF(16, 19.5));
        // With a round cap a single point comes out as a dot as wide as the pen, 2.6 px.
        painter.drawPoint(QPointF(16, 24));
    }
};

// The extended floating button: a copy icon and a label on the error colour.
class ExtendedFloatingButton final : public QPushButton {
public:
    ExtendedFloatingButton(const QString& text, QWidget* parent)
        : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        setFont(errorScreenFont(14, QFont::DemiBold));
        setFixedHeight(56);
        // Left margin 16, icon 24, gap 12, right margin 20: a label 60 px wide gives a button of
        // 132 px. It is measured once, after the font is set, so a later change of text or font
        // would need a new width.
        setFixedWidth(QFontMetrics(font()).horizontalAdvance(text) + 16 + 24 + 12 + 20);
    }

protected:
    // Nothing of the style's own button is drawn, so the pressed state has to be shown here, by a
    // darker fill.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? QColor(kError).darker(115) : QColor(kError));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        // The copy icon: two sheets, one behind the other.
        painter.setPen(QPen(QColor(kOnError), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // Centres the 24 px icon box vertically: at a height of 56 it starts at y = 16.
        const QPointF origin(16, (height() - 24) / 2.0);
        // The rear sheet comes first, 4 px right of and below the front one. Neither is filled, so
        // both outlines stay visible where they overlap.
        painter.drawRoundedRect(QRectF(origin + QPointF(8, 7), QSizeF(11, 13)), 2, 2);
        painter.drawRoundedRect(QRectF(origin + QPointF(4, 3), QSizeF(11, 13)), 2, 2);
        painter.setPen(QColor(kOnError));
        painter.setFont(font());
        // The text starts at 52 px, the same margin, icon and gap as in the constructor's width
        // sum; a change to one needs the other.
        painter.drawText(QRectF(16 + 24 + 12, 0, width() - 16 - 24 - 12 - 20, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

QLabel* errorSectionLabel(const QString& text, QWidget* parent) {
    // `_buildSectionLabel`: 15-point bold; the 8 px below it come from the layout.
    auto* label = new QLabel(text, parent);
    label->setFont(errorScreenFont(15, QFont::Bold));
    setTextColor(label, QColor(kOnSurface));
    return label;
}

} // namespace

// The raw parameters are used in the initialiser list alone. Whatever is shown or copied must come
// from the redacted members.
InitErrorScreen::InitErrorScreen(const QString& error, const QString& stackTrace, QWidget* parent)
    : QWidget(parent)
    , m_error(CommonPrint::redact(error))
    , m_stackTrace(CommonPrint::redact(stackTrace)) {
    setObjectName(QStringLiteral("initError"));
    setWindowTitle(QStringLiteral("启动失败"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kSurface));
    palette.setColor(QPalette::WindowText, QColor(kOnSurface));
    setPalette(palette);
    // As a child of another widget the page would otherwise let its parent's background show
    // through.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The title bar, without elevation.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(56);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(kError));
    bar->setPalette(barPalette);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    auto* title = new QLabel(QStringLiteral("启动失败"), bar);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(errorScreenFont(22));
    setTextColor(title, QColor(kOnError));
    barLayout->addWidget(title);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    // The content follows the viewport's width, which lets the wrapped texts reflow when the
    // window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(true);
    content->setPalette(palette);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* headline = new QHBoxLayout;
    headline->setSpacing(12);
    // Top alignment keeps the icon beside the first line when the lead text wraps.
    headline->addWidget(new WarningIcon(content), 0, Qt::AlignTop);
    auto* lead =
        new QLabel(QStringLiteral("应用启动时遇到严重错误，无法继续。请复制下方详情发给客服。"), content);
    lead->setObjectName(QStringLiteral("lead"));
    lead->setWordWrap(true);
    lead->setFont(errorScreenFont(16, QFont::Bold));
    setTextColor(lead, QColor(kOnSurface));
    headline->addWidget(lead, 1);
    column->addLayout(headline);
    column->addSpacing(24);

    column->addWidget(errorSectionLabel(QStringLiteral("错误详情："), content));
    column->addSpacing(8);
    auto* errorBox = new TextBox(m_error, QColor(kErrorContainer), QColor(kOnErrorContainer),
                                 errorScreenFont(14, QFont::DemiBold), content);
    errorBox->label()->setObjectName(QStringLiteral("error"));
    column->addWidget(errorBox);
    column->addSpacing(24);

    column->addWidget(errorSectionLabel(QStringLiteral("堆栈信息："), content));
    column->addSpacing(8);
    // A fixed-pitch font keeps columns in the trace aligned. The system font brings its own size,
    // so that is replaced.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    auto* traceBox = new TextBox(m_stackTrace, QColor(kGreyBox), QColor(kOnSurface), mono, content);
    traceBox->label()->setObjectName(QStringLiteral("trace"));
    column->addWidget(traceBox);
    // Room at the end, so that the floating button never covers the text.
    column->addSpacing(80);
    // Takes up the spare height when the texts are short, so the boxes stay at the top in their
    // natural size.
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // The button and the message are children of the page but in no layout. Created after the
    // scroll area, they are stacked above it.
    m_copy = new ExtendedFloatingButton(QStringLiteral("复制详情"), this);
    m_copy->setObjectName(QStringLiteral("copy"));
    connect(m_copy, &QPushButton::clicked, this, &InitErrorScreen::copyToClipboard);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAutoFillBackground(true);
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::Window, QColor(kSnackBar));
    messagePalette.setColor(QPalette::WindowText, QColor(kOnSnackBar));
    m_message->setPalette(messagePalette);
    m_message->setFont(errorScreenFont(14));
    m_message->setContentsMargins(16, 14, 16, 14);
    m_message->hide();
    m_messageTimer = new UiTimer(this);
    m_messageTimer->setSingleShot(true);
    // Hidden first, then placed: `placeFloating()` reads the message's visibility to decide how
    // low the button sits.
    connect(m_messageTimer, &UiTimer::timeout, this, [this] {
        m_message->hide();
        placeFloating();
    });

    resize(680, 580);
    // Called directly because Qt holds back the resize event of a widget that has not been shown
    // yet.
    placeFloating();
}

QString InitErrorScreen::report() const {
    return QStringLiteral("=== ERROR ===\n") + m_error + QStringLiteral("\n\n=== STACK TRACE ===\n") +
           m_stackTrace;
}

QString InitErrorScreen::shownMessage() const {
    // `isVisibleTo()` asks whether the message would show along with the page, so the answer also
    // holds while the page itself is not on screen.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

void InitErrorScreen::copyToClipboard() {
    textClipboard().setText(report());
    // The text is set before `placeFloating()` runs, since the message's height comes from its
    // size hint.
    m_message->setText(QStringLiteral("错误详情已复制"));
    m_message->show();
    m_message->raise();
    placeFloating();
    m_messageTimer->start(std::chrono::milliseconds(kMessageMillis));
}

void InitErrorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloating();
}

void InitErrorScreen::placeFloating() {
    // The short message spans the bottom edge, as the toolkit's default one does.
    const int messageHeight = m_message->sizeHint().height();
    // Done even while the message is hidden, so its position is already right when it appears.
    m_message->setGeometry(0, height() - messageHeight, width(), messageHeight);
    // The button sits above the message while both show.
    const int bottom = m_message->isVisibleTo(this) ? m_message->y() - 16 : height() - 16;
    // On a page 580 px high the 56 px button has its top at 508 when no message shows. A message
    // 48 px high starts at 532 and moves the button's top up to 460.
    m_copy->move(width() - 16 - m_copy->width(), bottom - m_copy->height());
    // The message is raised after the button, so it lies on top should the two ever overlap.
    m_copy->raise();
    if (m_message->isVisibleTo(this))
        m_message->raise();
}

} // namespace velyn

#include "moc_init_error_screen.cpp"
