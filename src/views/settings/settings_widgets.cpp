#include "settings/settings_widgets.h"

#include "theme/color_ext.h"
#include "theme/theme_manager.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velyn {

namespace {

constexpr int kTileHeight = 60;
constexpr int kBadgeSize = 32;
constexpr int kBadgeIcon = 18;
constexpr int kTilePadding = 10;
constexpr int kTextGap = 12;
constexpr qreal kCardRadius = 16;
constexpr int kDividerIndent = 52;

QFont settingsFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

} // namespace

// ---- Icons
// ------------------------------------------------------------------------------------------------

void paintSettingsIcon(QPainter& painter, SettingsIcon icon, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal u = box.width() / 24;
    painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    const auto circle = [&](qreal x, qreal y, qreal r) { painter.drawEllipse(at(x, y), r * u, r * u); };
    const auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) { painter.drawLine(at(x1, y1), at(x2, y2)); };
    const auto dot = [&](qreal x, qreal y, qreal r) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(x, y), r * u, r * u);
        painter.restore();
    };
    const auto cloudPath = [&] {
        QPainterPath path;
        path.moveTo(at(7, 18));
        path.cubicTo(at(3.5, 18), at(2.5, 13), at(6, 12));
        path.cubicTo(at(6, 7.5), at(11.5, 5.5), at(13.5, 9));
        path.cubicTo(at(16.5, 6.5), at(20.5, 9.5), at(18.5, 12.5));
        path.cubicTo(at(22, 13.5), at(21, 18), at(17.5, 18));
        path.closeSubpath();
        return path;
    };

    switch (icon) {
    case SettingsIcon::cloud:
        painter.drawPath(cloudPath());
        break;
    case SettingsIcon::cloudOff:
        painter.drawPath(cloudPath());
        line(3, 3, 21, 21);
        break;
    case SettingsIcon::route: {
        circle(6, 19, 2);
        circle(18, 5, 2);
        QPainterPath path;
        path.moveTo(at(6, 17));
        path.lineTo(at(6, 12));
        path.cubicTo(at(6, 9), at(9, 8), at(12, 8));
        path.lineTo(at(16, 6));
        painter.drawPath(path);
        line(6, 12, 14, 18);
        line(14, 18, 18, 18);
        break;
    }
    case SettingsIcon::globe:
        circle(12, 12, 9);
        line(3, 12, 21, 12);
        painter.drawEllipse(QRectF(at(8, 3), at(16, 21)));
        break;
    case SettingsIcon::hub:
        circle(12, 12, 3);
        circle(5, 5, 2);
        circle(19, 5, 2);
        circle(5, 19, 2);
        circle(19, 19, 2);
        line(6.5, 6.5, 10, 10);
        line(17.5, 6.5, 14, 10);
        line(6.5, 17.5, 10, 14);
        line(17.5, 17.5, 14, 14);
        break;
    case SettingsIcon::list:
        for (qreal y : {6.0, 12.0, 18.0}) {
            dot(4.5, y, 1.2);
            line(9, y, 20, y);
        }
        break;
    case SettingsIcon::sliders:
        line(4, 6, 20, 6);
        line(4, 12, 20, 12);
        line(4, 18, 20, 18);
        painter.setBrush(color);
        circle(9, 6, 1.8);
        circle(15, 12, 1.8);
        circle(7, 18, 1.8);
        break;
    case SettingsIcon::appSettings:
        painter.drawRoundedRect(QRectF(at(3, 3), at(21, 21)), 4 * u, 4 * u);
        circle(12, 12, 3.5);
        line(12, 5.5, 12, 7.5);
        line(12, 16.5, 12, 18.5);
        line(5.5, 12, 7.5, 12);
        line(16.5, 12, 18.5, 12);
        break;
    case SettingsIcon::beetle:
        painter.drawEllipse(QRectF(at(7, 8), at(17, 21)));
        circle(12, 6, 2.5);
        line(12, 10, 12, 21);
        line(7, 12, 3, 10);
        line(17, 12, 21, 10);
        line(7, 16, 3, 16);
        line(17, 16, 21, 16);
        line(10, 4, 8, 2);
        line(14, 4, 16, 2);
        break;
    case SettingsIcon::palette: {
        QPainterPath path;
        path.moveTo(at(12, 21));
        path.cubicTo(at(6, 21), at(3, 16.5), at(3, 12));
        path.cubicTo(at(3, 6.5), at(7, 3), at(12, 3));
        path.cubicTo(at(17, 3), at(21, 6.5), at(21, 11));
        path.cubicTo(at(21, 14), at(18.5, 15), at(16.5, 15));
        path.lineTo(at(14.5, 15));
        path.cubicTo(at(12.5, 15), at(12, 17.5), at(13.3, 18.7));
        path.cubicTo(at(14.3, 19.8), at(13.8, 21), at(12, 21));
        painter.drawPath(path);
        dot(7.5, 11, 1.3);
        dot(10, 7, 1.3);
        dot(15, 7.5, 1.3);
        break;
    }
    case SettingsIcon::language: {
        line(3, 5, 13, 5);
        line(8, 3, 8, 5);
        QPainterPath path;
        path.moveTo(at(11, 5));
        path.cubicTo(at(10, 10), at(7, 13), at(4, 15));
        painter.drawPath(path);
        line(6, 9, 11, 14);
        line(12, 21, 16.5, 11);
        line(16.5, 11, 21, 21);
        line(13.5, 18, 19.5, 18);
        break;
    }
    case SettingsIcon::plane: {
        QPainterPath path;
        path.moveTo(at(21, 3));
        path.lineTo(at(3, 10.5));
        path.lineTo(at(10, 13.5));
        path.lineTo(at(13.5, 21));
        path.closeSubpath();
        painter.drawPath(path);
        line(21, 3, 10, 13.5);
        break;
    }
    case SettingsIcon::logOut: {
        QPainterPath path;
        path.moveTo(at(9, 21));
        path.lineTo(at(5, 21));
        path.cubicTo(at(4, 21), at(3, 20), at(3, 19));
        path.lineTo(at(3, 5));
        path.cubicTo(at(3, 4), at(4, 3), at(5, 3));
        path.lineTo(at(9, 3));
        painter.drawPath(path);
        line(16, 17, 21, 12);
        line(21, 12, 16, 7);
        line(21, 12, 9, 12);
        break;
    }
    case SettingsIcon::code:
        line(9, 7, 4, 12);
        line(4, 12, 9, 17);
        line(15, 7, 20, 12);
        line(20, 12, 15, 17);
        break;
    case SettingsIcon::brightnessAuto:
        circle(12, 12, 8);
        line(9.5, 16, 12, 8.5);
        line(12, 8.5, 14.5, 16);
        line(10.3, 13.5, 13.7, 13.5);
        break;
    case SettingsIcon::sun:
        circle(12, 12, 4);
        for (int i = 0; i < 8; ++i) {
            const qreal angle = i * M_PI / 4;
            line(12 + 7 * std::cos(angle), 12 + 7 * std::sin(angle), 12 + 9 * std::cos(angle),
                 12 + 9 * std::sin(angle));
        }
        break;
    case SettingsIcon::moon: {
        QPainterPath path;
        path.moveTo(at(20, 14.5));
        path.cubicTo(at(18.5, 19), at(13.5, 21.5), at(9, 20));
        path.cubicTo(at(4, 18.5), at(2, 12.5), at(4.5, 8));
        path.cubicTo(at(6, 5.5), at(8.5, 4), at(11, 3.5));
        path.cubicTo(at(8.5, 7.5), at(9.5, 13), at(13.5, 15));
        path.cubicTo(at(15.5, 16), at(18, 15.8), at(20, 14.5));
        painter.drawPath(path);
        break;
    }
    case SettingsIcon::check:
        line(5, 12.5, 10, 17.5);
        line(10, 17.5, 19.5, 7);
        break;
    case SettingsIcon::checkCircle:
        circle(12, 12, 9);
        line(8, 12.5, 11, 15.5);
        line(11, 15.5, 16.5, 9.5);
        break;
    case SettingsIcon::person:
        circle(12, 8, 4);
        painter.drawArc(QRectF(at(4, 14), at(20, 30)), 0, 180 * 16);
        break;
    case SettingsIcon::plusCircle:
        circle(12, 12, 9);
        line(12, 8, 12, 16);
        line(8, 12, 16, 12);
        break;
    case SettingsIcon::refresh: {
        painter.drawArc(QRectF(at(4, 4), at(20, 20)), 60 * 16, 270 * 16);
        line(16, 3, 16, 7.1);
        line(16, 7.1, 20, 7.1);
        break;
    }
    case SettingsIcon::edit:
        line(4, 20, 8, 19);
        line(4, 20, 5, 16);
        line(5, 16, 16, 5);
        line(8, 19, 19, 8);
        line(16, 5, 19, 8);
        break;
    case SettingsIcon::chevronRight:
        line(9, 6, 15, 12);
        line(15, 12, 9, 18);
        break;
    }
    painter.restore();
}

SettingsIconView::SettingsIconView(SettingsIcon icon, QColor color, int size, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSettingsIcon(painter, m_icon, QRectF(rect()), m_color);
}

// ---- Tile
// -------------------------------------------------------------------------------------------------

SettingsTile::SettingsTile(Data data, QWidget* parent)
    : QAbstractButton(parent)
    , m_data(std::move(data)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(m_data.title);
    setAccessibleName(m_data.title);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QSize SettingsTile::sizeHint() const {
    const qreal scale = ThemeManager::instance().textScale();
    const int extra = m_data.subtitle ? int(std::ceil(13 * 1.3 * scale)) : 0;
    return {320, std::max(kTileHeight, int(std::ceil(15 * 1.35 * scale)) + extra + 2 * 14)};
}

void SettingsTile::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown())
        painter.fillRect(rect(), withAlphaF(theme.text, isDown() ? 0.08 : 0.04));

    const QRectF badge(kTilePadding, (height() - kBadgeSize) / 2.0, kBadgeSize, kBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlphaF(m_data.accent, 0.12));
    painter.drawRoundedRect(badge, 9, 9);
    const qreal inset = (kBadgeSize - kBadgeIcon) / 2.0;
    paintSettingsIcon(painter, m_data.icon, badge.adjusted(inset, inset, -inset, -inset), m_data.accent);

    const qreal textLeft = badge.right() + kTextGap;
    const qreal chevron = hasChevron() ? 20 : 0;
    const qreal textWidth = width() - textLeft - kTilePadding - chevron - (chevron > 0 ? 6 : 0);
    const QFont titleFont = settingsFont(15, 500);
    const QFont subtitleFont = settingsFont(13, 400);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const qreal block = titleMetrics.height() + (m_data.subtitle ? 2 + subtitleMetrics.height() : 0);
    qreal y = (height() - block) / 2.0;

    painter.setFont(titleFont);
    painter.setPen(m_data.titleColor.value_or(theme.text));
    painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_data.title, Qt::ElideRight, textWidth));
    if (m_data.subtitle) {
        y += titleMetrics.height() + 2;
        painter.setFont(subtitleFont);
        painter.setPen(theme.muted);
        painter.drawText(QRectF(textLeft, y, textWidth, subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(*m_data.subtitle, Qt::ElideRight, textWidth));
    }
    if (hasChevron()) {
        const QRectF box(width() - kTilePadding - 18, (height() - 18) / 2.0, 18, 18);
        paintSettingsIcon(painter, SettingsIcon::chevronRight, box, QColor(settings_colors::kGrey));
    }
}

// ---- Section
// ----------------------------------------------------------------------------------------------

SettingsSection::SettingsSection(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this)) {
    // Room for the light theme's shadow around the card.
    m_column->setContentsMargins(2, 2, 2, 4);
    m_column->setSpacing(1);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

void SettingsSection::addRow(QWidget* row) {
    m_column->addWidget(row);
    m_rows.append(row);
}

void SettingsSection::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -4);
    if (!theme.isDark()) {
        // A soft shadow, drawn as a few widening translucent outlines below the card.
        for (int i = 3; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x30, 0x2B, 0x12, 10));
            painter.drawRoundedRect(card.adjusted(-i * 0.6, -i * 0.3, i * 0.6, i * 1.0), kCardRadius + i,
                                    kCardRadius + i);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);

    // The dividers sit in the 1 px gaps between rows, starting under the titles.
    painter.setPen(QPen(withAlphaF(theme.text, 0.08), 1));
    for (int i = 1; i < m_rows.size(); ++i) {
        const QWidget* row = m_rows[i];
        if (!row->isVisible())
            continue;
        const qreal y = row->geometry().top() - 0.5;
        painter.drawLine(QPointF(card.left() + kDividerIndent, y), QPointF(card.right(), y));
    }
}

// ---- Sheet parts
// ------------------------------------------------------------------------------------------

SheetHandle::SheetHandle(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SheetHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlphaF(QColor(settings_colors::kGrey), 0.6));
    painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 8, 36, 4), 2, 2);
}

BusyButton* sheetButton(BusyButton::Kind kind, QColor color, int height, QWidget* parent) {
    auto* button = new BusyButton(kind, color, height, parent);
    button->setFixedHeight(height);
    button->setPreferredWidth(120);
    button->setRadius(12);
    button->setBorderAlpha(0.5);
    button->setDisabledFillAlpha(0.6);
    button->setBusyPlace(BusyButton::BusyPlace::leading);
    button->setDisabledWhileBusy(true);
    return button;
}

BusyButton::IconPainter settingsIconPainter(SettingsIcon icon) {
    return [icon](QPainter& painter, const QRectF& box, const QColor& color) {
        paintSettingsIcon(painter, icon, box, color);
    };
}

namespace {

class CentredColumn final : public QObject {
public:
    CentredColumn(QWidget* widget, int maxWidth, int sideMargin)
        : QObject(widget)
        , m_widget(widget)
        , m_maxWidth(maxWidth)
        , m_sideMargin(sideMargin) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::Resize && m_widget->layout()) {
            const QMargins margins = m_widget->layout()->contentsMargins();
            const int side = std::max(m_sideMargin, (m_widget->width() - m_maxWidth) / 2);
            if (margins.left() != side || margins.right() != side)
                m_widget->layout()->setContentsMargins(side, margins.top(), side, margins.bottom());
        }
        return false;
    }

private:
    QWidget* m_widget;
    int m_maxWidth;
    int m_sideMargin;
};

} // namespace

void keepCentredColumn(QWidget* widget, int maxWidth, int sideMargin) {
    new CentredColumn(widget, maxWidth, sideMargin);
}

QLabel* plainLabel(const QString& text, qreal size, int weight, QColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(settingsFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace velyn

#include "moc_settings_widgets.cpp"
