/*
 * Keeps one choice for a set of radios and draws the radios. The group owns the selected value; a
 * mark holds its own value and a matcher, and works out whether it is selected by asking the
 * nearest group above it. A click goes from the mark to RadioGroup::change, which stores the
 * value, signals the marks to repaint and then tells the owner.
 */
#include "widgets/list/radio_group.h"

#include "theme/theme_manager.h"
#include "widgets/accessibility/accessibility.h"
#include "widgets/list/list_style.h"

#include <QPainter>
#include <QVBoxLayout>

namespace velyn {

RadioGroup::RadioGroup(Value selected, std::function<void(Value)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_selected(std::move(selected))
    , m_onChanged(std::move(onChanged))
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    markAsChoiceGroup(this, QAccessible::Grouping);
}

void RadioGroup::nameBy(QWidget* heading) {
    markAsChoiceGroup(this, QAccessible::Grouping, heading);
}

// The value is stored before the signal because the marks read it back through selected(). The
// callback runs last, since it may close the dialog the group sits in.
void RadioGroup::change(Value value) {
    m_selected = value;
    emit selectionChanged();
    if (m_onChanged)
        m_onChanged(std::move(value));
}

// The search starts at the widget itself, so a group passed in finds itself. Gives null outside a
// group.
RadioGroup* RadioGroup::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* group = qobject_cast<RadioGroup*>(const_cast<QWidget*>(w)))
            return group;
    }
    return nullptr;
}

RadioMark::RadioMark(std::any value, RadioMatcher matches, QWidget* parent)
    : QAbstractButton(parent)
    , m_value(std::move(value))
    , m_matches(std::move(matches)) {
    setObjectName(QStringLiteral("radio"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &RadioMark::onClicked);
    connect(&ThemeManager::instance(), &ThemeManager::changed, this, qOverload<>(&QWidget::update));
}

// Without a group or without a selection the matcher is not called, so it can rely on getting a
// value. matchesValue answers false for a value of another type.
bool RadioMark::isSelected() const {
    const RadioGroup* group = RadioGroup::of(this);
    return group && group->selected() && m_matches(*group->selected());
}

void RadioMark::standFor(QWidget* row) {
    m_row = row;
    setFocusPolicy(Qt::NoFocus);
    markAsChoiceRow(row, this);
}

AccessibleFacts RadioMark::accessibleFacts() const {
    AccessibleFacts facts;
    // The row is a guarded pointer: should it be destroyed before the mark, the mark reads as a
    // radio button again.
    if (m_row) {
        facts.role = QAccessible::Graphic;
        return facts;
    }
    facts.role = QAccessible::RadioButton;
    facts.checkable = true;
    facts.checked = isSelected();
    return facts;
}

QSize RadioMark::sizeHint() const {
    return {RadioStyle::size, RadioStyle::size};
}

// The group is looked up on show rather than in the constructor, when the mark may not be inside
// one yet. Showing again under the same group keeps the existing connections, so nothing is
// connected twice; under another group the old ones are dropped first.
void RadioMark::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    RadioGroup* group = RadioGroup::of(this);
    if (group == m_watched)
        return;
    if (m_watched)
        disconnect(m_watched, nullptr, this, nullptr);
    m_watched = group;
    if (group) {
        connect(group, &RadioGroup::selectionChanged, this, qOverload<>(&QWidget::update));
        connect(group, &RadioGroup::selectionChanged, this, [this] {
            // The row is the choice that changed, where the mark is its picture.
            announceStateChange(m_row ? m_row.data() : this);
        });
    }
}

void RadioMark::onClicked() {
    RadioGroup* group = RadioGroup::of(this);
    if (!group)
        return;
    // With 2 selected, a click on the mark for 2 sends an empty value, and a click on the mark for
    // 1 sends 1.
    group->change(isSelected() ? RadioGroup::Value() : RadioGroup::Value(m_value));
}

void RadioMark::paintEvent(QPaintEvent*) {
    const ColorScheme& scheme = currentTheme().scheme;
    const bool selected = isSelected();
    const QColor color = selected ? scheme.primary : scheme.onSurfaceVariant;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The pen is centred on the outline, so the radius is (20 - 2) / 2 = 9 and the stroke reaches
    // from 8 to 10, an outer diameter of 20.
    const qreal ring = (RadioStyle::ring - RadioStyle::stroke) / 2;
    painter.setPen(QPen(color, RadioStyle::stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ring, ring);
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(centre, RadioStyle::dot / 2, RadioStyle::dot / 2);
    }
}

} // namespace velyn

#include "moc_radio_group.cpp"
