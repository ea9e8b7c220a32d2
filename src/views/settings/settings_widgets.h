#pragma once

#include "theme/tavo_icons.h"
#include "widgets/busy_button.h"

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPainter;
class QVBoxLayout;

namespace velyn {

// The icons the settings screens name, each one of the stroke set (see strokeIconOf).
enum class SettingsIcon {
    cloud,
    cloudOff,
    route,
    globe,
    hub,
    list,
    sliders,
    appSettings,
    beetle,
    palette,
    language,
    plane,
    logOut,
    code,
    brightnessAuto,
    sun,
    moon,
    check,
    checkCircle,
    person,
    plusCircle,
    refresh,
    edit,
    chevronRight,
};

// The stroke icon that draws `icon`; drawIcon paints it into a box in a colour.
IconBuilder strokeIconOf(SettingsIcon icon);

// A square widget showing one icon.
class SettingsIconView final : public QWidget {
public:
    SettingsIconView(SettingsIcon icon, QColor color, int size, QWidget* parent = nullptr);
    SettingsIcon icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsIcon m_icon;
    QColor m_color;
};

// The widest a sheet's content grows; a wider sheet centres it.
inline constexpr int kSheetContentWidth = 640;

// Keeps the widget's layout to a column at most `maxWidth` wide in its middle: the side margins grow with
// the widget's width and are never below `sideMargin`.
void keepCentredColumn(QWidget* widget, int maxWidth = kSheetContentWidth, int sideMargin = 16);

// The fixed colours of the settings screens.
namespace settings_colors {
inline constexpr QRgb kBlue = 0xFF1677FF;
inline constexpr QRgb kOrange = 0xFFD18B2A;
inline constexpr QRgb kGreen = 0xFF34C759;
inline constexpr QRgb kRed = 0xFFB54B3E;
inline constexpr QRgb kGrey = 0xFF98A2B3;
inline constexpr QRgb kMuted = 0xFF667085;
} // namespace settings_colors

// One row of a settings card: the icon in a 32 px badge tinted with the accent at 12 %, the title (15 px,
// medium) with the grey subtitle under it, and a chevron at the end only when there is a subtitle. The
// whole row is the button.
class SettingsTile final : public QAbstractButton {
    Q_OBJECT
public:
    struct Data {
        SettingsIcon icon;
        QColor accent;
        QString title;
        std::optional<QString> subtitle;
        std::optional<QColor> titleColor;
    };

    explicit SettingsTile(Data data, QWidget* parent = nullptr);

    const Data& data() const { return m_data; }
    QString title() const { return m_data.title; }
    std::optional<QString> subtitle() const { return m_data.subtitle; }
    bool hasChevron() const { return m_data.subtitle.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Data m_data;
};

// A rounded card (radius 16, a soft shadow in the light theme) holding its rows in a column, with a 1 px
// divider between rows indented 52 px.
class SettingsSection final : public QWidget {
    Q_OBJECT
public:
    // The room left around the card for the light theme's shadow: the card's edge lies this far inside.
    static constexpr int kShadowRoom = 2;

    explicit SettingsSection(QWidget* parent = nullptr);

    void addRow(QWidget* row);
    int rowCount() const { return m_rows.size(); }
    QWidget* row(int index) const { return m_rows.value(index); }
    // The card's rounded outline in the coordinates of `row`, one of its rows: a row's hover and press
    // fill keeps inside it.
    QPainterPath cardShapeIn(const QWidget& row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF cardRect() const;

    QVBoxLayout* m_column;
    QList<QWidget*> m_rows;
};

// The drag handle at the top of a sheet: a short grey bar.
class SheetHandle final : public QWidget {
public:
    explicit SheetHandle(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A full-width button of the sheets, `height` high: filled or outlined in one colour (the outline at half
// of it), optionally with a leading icon; busy, a small spinner takes the icon's place and the button takes
// no taps.
BusyButton* sheetButton(BusyButton::Kind kind, QColor color, int height, QWidget* parent = nullptr);
// One of the settings icons, for a button's leading icon.
BusyButton::IconPainter settingsIconPainter(SettingsIcon icon);

// A plain-text label in the program's body face: outside texts never run as markup.
QLabel* plainLabel(const QString& text, qreal size, int weight, QColor color, QWidget* parent = nullptr);

} // namespace velyn
