#pragma once

#include "enum/enums.h"
#include "theme/color_scheme.h"
#include "widgets/cards/info_header.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace velyn {

// The colours of a card by its look and selection; the outline also follows the pointer and the focus.
namespace card_colors {

struct Interaction {
    bool hovered = false;
    bool focused = false;
    bool pressed = false;
    bool any() const { return hovered || focused || pressed; }
    friend bool operator==(const Interaction&, const Interaction&) = default;
};

QColor background(const ColorScheme& scheme, CommonCardType type, bool selected);
QColor foreground(const ColorScheme& scheme, CommonCardType type, bool selected);
// None for no outline (a filled card never has one).
std::optional<QColor> border(const ColorScheme& scheme, CommonCardType type, bool selected,
                             Interaction interaction);

} // namespace card_colors

// A card that is one button: its content, optionally headed by an InfoHeader, on a rounded panel in the
// theme's colours. Without `onPressed` it keeps its look but ignores the pointer and the keyboard.
class CommonCard final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        CommonCardType type = CommonCardType::plain;
        bool selected = false;
        std::optional<Info> info;
        std::function<void()> onPressed;
        std::optional<qreal> radius; // 14 when not given
        // The card enters with a fade and a grow when first shown; place it with `withEntrance`.
        bool animateEntrance = false;
    };

    // Takes ownership of `child`.
    CommonCard(QWidget* child, Options options, QWidget* parent = nullptr);

    CommonCardType type() const { return m_options.type; }
    bool isSelected() const { return m_options.selected; }
    void setSelected(bool selected);
    bool isPressable() const { return bool(m_options.onPressed); }
    void setOnPressed(std::function<void()> onPressed);
    bool animateEntrance() const { return m_options.animateEntrance; }
    qreal radius() const;

    QWidget* child() const { return m_child; }
    // None without `info`.
    InfoHeader* header() const { return m_header; }

    card_colors::Interaction interaction() const { return m_interaction; }
    QColor backgroundColor() const;
    QColor foregroundColor() const;
    std::optional<QColor> borderColor() const;
    // Icons inside a card take this colour and size.
    static QColor iconColor(const ColorScheme& scheme) { return scheme.primary; }
    static constexpr int kIconSize = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyPressable();
    void applyColors();
    void setInteraction(card_colors::Interaction interaction);
    void press();

    Options m_options;
    QWidget* m_child;
    InfoHeader* m_header = nullptr;
    card_colors::Interaction m_interaction;
};

// What to put in a layout for `card`: the card itself, or the card inside its entrance box when it asks to
// animate its entrance (a widget cannot run the entrance around itself, since the entrance paints a snapshot
// of it while it is concealed).
QWidget* withEntrance(CommonCard* card);

} // namespace velyn
