/*
 * Draws the settings screens' rows, cards and sheet parts by hand with QPainter and builds the
 * labels and buttons that go with them. A SettingsSection stacks rows in a layout and paints the
 * card behind them; a SettingsTile placed in it asks that parent for the card's outline, so its
 * hover fill follows the rounded corners. Colours and text scale come from ThemeManager at paint
 * time, and its changed signal makes tiles and cards repaint. Labels from plainLabel take their
 * font and colour once, at creation.
 */
#include "settings/settings_widgets.h"

#include "theme/color_ext.h"
#include "theme/svg_icon.h"
#include "theme/theme_manager.h"
#include "widgets/cards/icon_glyph.h"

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
// Counted from the card's left edge. A tile's text starts at kTilePadding + kBadgeSize + kTextGap
// = 10 + 32 + 12 = 54, so a change to any of those needs this indent looked at too.
constexpr int kDividerIndent = 52;

// Reads the text scale on each call, so a painter that calls it while painting picks up a new
// scale at the next repaint.
QFont settingsFont(qreal size, int weight) {
    TextStyle style;
    style.size = size;
    style.weight = weight;
    return style.font(ThemeManager::instance().textScale());
}

} // namespace

// ---- Icons
// ------------------------------------------------------------------------------------------------

IconBuilder strokeIconOf(SettingsIcon icon) {
    // The switch has no default, which lets the compiler warn when a new SettingsIcon has no case
    // here.
    switch (icon) {
    case SettingsIcon::cloud: return &TavoIcons::cloud;
    case SettingsIcon::cloudOff: return &TavoIcons::cloudOff;
    case SettingsIcon::route: return &TavoIcons::route;
    case SettingsIcon::globe: return &TavoIcons::earth;
    case SettingsIcon::hub: return &TavoIcons::hub;
    case SettingsIcon::list: return &TavoIcons::bulletList;
    case SettingsIcon::sliders: return &TavoIcons::sliders;
    case SettingsIcon::appSettings: return &TavoIcons::appSettings;
    case SettingsIcon::beetle: return &TavoIcons::beetle;
    case SettingsIcon::palette: return &TavoIcons::palette;
    case SettingsIcon::language: return &TavoIcons::language;
    case SettingsIcon::plane: return &TavoIcons::plane;
    case SettingsIcon::logOut: return &TavoIcons::logOut;
    case SettingsIcon::code: return &TavoIcons::code;
    case SettingsIcon::brightnessAuto: return &TavoIcons::brightnessAuto;
    case SettingsIcon::sun: return &TavoIcons::sun;
    case SettingsIcon::moon: return &TavoIcons::moon;
    case SettingsIcon::check: return &TavoIcons::check;
    case SettingsIcon::checkCircle: return &TavoIcons::checkCircle;
    case SettingsIcon::person: return &TavoIcons::person;
    case SettingsIcon::plusCircle: return &TavoIcons::plusCircle;
    case SettingsIcon::refresh: return &TavoIcons::reload;
    case SettingsIcon::edit: return &TavoIcons::edit;
    case SettingsIcon::chevronRight: return &TavoIcons::chevronSmall;
    }
    // Reached only by a value outside the enum; the result is an empty builder.
    return {};
}

SettingsIconView::SettingsIconView(SettingsIcon icon, QColor color, int size, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_color(color) {
    setFixedSize(size, size);
    // Mouse events pass through to the widget underneath, so an icon laid over a button doesn't
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawIcon(painter, strokeIconOf(m_icon), QRectF(rect()), m_color);
}

// ---- Tile
// -------------------------------------------------------------------------------------------------

SettingsTile::SettingsTile(Data data, QWidget* parent)
    : QAbstractButton(parent)
    , m_data(std::move(data)) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the tile when the pointer enters or leaves, which the underMouse() test in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The parameter has been moved from by now, so the title is read from m_data. Painting uses
    // m_data as well; the button's own text is not drawn.
    setText(m_data.title);
    setAccessibleName(m_data.title);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, [this] {
        // A theme change can bring a new text scale and with it a new sizeHint, so the layout has
        // to ask again; update() alone would repaint at the old height.
        updateGeometry();
        update();
    });
}

// The vertical policy is Fixed, so this height is the one a layout gives the tile. At scale 1 a
// title takes ceil(20.25) = 21 and a subtitle ceil(16.9) = 17; with 28 of padding that is 66,
// while a title alone makes 49 and is raised to kTileHeight.
QSize SettingsTile::sizeHint() const {
    const qreal scale = ThemeManager::instance().textScale();
    const int extra = m_data.subtitle ? int(std::ceil(13 * 1.3 * scale)) : 0;
    return {320, std::max(kTileHeight, int(std::ceil(15 * 1.35 * scale)) + extra + 2 * 14)};
}

void SettingsTile::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QPainterPath fill;
        fill.addRect(rect());
        // Only a tile whose direct parent is a SettingsSection is trimmed to the card. The first
        // and last rows would otherwise fill past the rounded corners; elsewhere the fill stays a
        // plain rectangle.
        if (const auto* section = qobject_cast<const SettingsSection*>(parentWidget()))
            fill = fill.intersected(section->cardShapeIn(*this));
        painter.fillPath(fill, withAlphaF(theme.text, isDown() ? 0.08 : 0.04));
    }

    const QRectF badge(kTilePadding, (height() - kBadgeSize) / 2.0, kBadgeSize, kBadgeSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlphaF(m_data.accent, 0.12));
    painter.drawRoundedRect(badge, 9, 9);
    const qreal inset = (kBadgeSize - kBadgeIcon) / 2.0;
    drawIcon(painter, strokeIconOf(m_data.icon), badge.adjusted(inset, inset, -inset, -inset), m_data.accent);

    const qreal textLeft = badge.right() + kTextGap;
    const qreal chevron = hasChevron() ? 20 : 0;
    // Both texts are elided to this width. A 320 px tile with a chevron leaves 320 - 54 - 10 - 20
    // - 6 = 230; without one, 256. At the minimum width of 120 the chevron case still leaves 30.
    const qreal textWidth = width() - textLeft - kTilePadding - chevron - (chevron > 0 ? 6 : 0);
    const QFont titleFont = settingsFont(15, 500);
    const QFont subtitleFont = settingsFont(13, 400);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Title and optional subtitle, 2 px apart, are centred as one block, so a lone title sits in
    // the middle of the tile.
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
        drawIcon(painter, strokeIconOf(SettingsIcon::chevronRight), box, QColor(settings_colors::kGrey));
    }
}

// ---- Section
// ----------------------------------------------------------------------------------------------

SettingsSection::SettingsSection(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this)) {
    // Room for the light theme's shadow around the card.
    m_column->setContentsMargins(2, 2, 2, 4);
    // This gap is where paintEvent draws the dividers; without it they would lie under the rows.
    m_column->setSpacing(1);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// The layout makes the section the row's parent, which gives it ownership and lets a tile find its
// card through parentWidget(). Paint order of the dividers follows m_rows, so rows must be added
// from top to bottom. The list holds plain pointers that painting dereferences, so a row has to
// live as long as the card is shown.
void SettingsSection::addRow(QWidget* row) {
    m_column->addWidget(row);
    m_rows.append(row);
}

// These insets must equal the layout's margins set in the constructor, so that the rows exactly
// cover the card. The bottom one is larger because the shadow reaches further down.
QRectF SettingsSection::cardRect() const {
    return QRectF(rect()).adjusted(2, 2, -2, -4);
}

QPainterPath SettingsSection::cardShapeIn(const QWidget& row) const {
    QPainterPath shape;
    // Shifts the card by the row's own origin. A first row at (2, 2) sees the card start at (0,
    // 0); a second row at y = 63, after 60 px and the gap, sees its top at -61, so only the
    // corners that touch a row cut into it.
    shape.addRoundedRect(cardRect().translated(-row.mapTo(this, QPoint(0, 0))), kCardRadius, kCardRadius);
    return shape;
}

void SettingsSection::paintEvent(QPaintEvent*) {
    const TavoTheme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (!theme.isDark()) {
        // A soft shadow, drawn as a few widening translucent outlines below the card.
        for (int i = 3; i >= 1; --i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x30, 0x2B, 0x12, 10));
            // The layers overlap, so the shadow is densest next to the card. The widest, i = 3,
            // reaches 1.8 px sideways, 0.9 up and 3 down, which stays inside the room left by
            // cardRect; larger factors would be cut off at the widget's edge.
            painter.drawRoundedRect(card.adjusted(-i * 0.6, -i * 0.3, i * 0.6, i * 1.0), kCardRadius + i,
                                    kCardRadius + i);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawRoundedRect(card, kCardRadius, kCardRadius);

    // The dividers sit in the 1 px gaps between rows, starting under the titles.
    painter.setPen(QPen(withAlphaF(theme.text, 0.08), 1));
    // Starts at the second row, since each divider belongs to the row below it. Hidden rows draw
    // none.
    for (int i = 1; i < m_rows.size(); ++i) {
        const QWidget* row = m_rows[i];
        if (!row->isVisible())
            continue;
        // Half a pixel above the row is the middle of the gap, so the 1 px line fills exactly one
        // pixel row: a row at y = 63 gets its line at 62.5.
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
    // With 8 px above and below, the 4 px bar sits in the middle of the fixed 20 px height.
    painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 8, 36, 4), 2, 2);
}

BusyButton* sheetButton(BusyButton::Kind kind, QColor color, int height, QWidget* parent) {
    auto* button = new BusyButton(kind, color, height, parent);
    button->setFixedHeight(height);
    // The fixed height set above keeps a layout from stretching the button vertically; this width
    // is only a preference.
    button->setPreferredWidth(120);
    button->setRadius(12);
    button->setBorderAlpha(0.5);
    button->setDisabledFillAlpha(0.6);
    button->setBusyPlace(BusyButton::BusyPlace::leading);
    button->setDisabledWhileBusy(true);
    return button;
}

BusyButton::IconPainter settingsIconPainter(SettingsIcon icon) {
    return strokeIcon(strokeIconOf(icon));
}

namespace {

// An event filter that recomputes the side margins on each resize of one widget. It is that
// widget's child, so the two end together. The layout is looked up at every event and may
// therefore be set after the filter is installed.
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
            // With a maximum of 640 and a side margin of 16, a width of 1000 gives (1000 - 640) /
            // 2 = 180 on each side; at 600 the result is -20, so 16 applies.
            const int side = std::max(m_sideMargin, (m_widget->width() - m_maxWidth) / 2);
            // Setting margins invalidates the layout, so equal values are left alone. Top and
            // bottom keep whatever the layout had.
            if (margins.left() != side || margins.right() != side)
                m_widget->layout()->setContentsMargins(side, margins.top(), side, margins.bottom());
        }
        // Never consumes the event: the widget still has to handle its own resize.
        return false;
    }

private:
    QWidget* m_widget;
    int m_maxWidth;
    int m_sideMargin;
};

} // namespace

// The widget owns the filter, so no pointer is kept. Margins first change at the next resize. Call
// it once per widget, as a second filter would set the same margins from its own limits.
void keepCentredColumn(QWidget* widget, int maxWidth, int sideMargin) {
    new CentredColumn(widget, maxWidth, sideMargin);
}

QLabel* plainLabel(const QString& text, qreal size, int weight, QColor color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel's default format guesses from the text and would render anything that looks like
    // HTML.
    label->setTextFormat(Qt::PlainText);
    label->setFont(settingsFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace velyn

#include "moc_settings_widgets.cpp"
