#pragma once

#include "widgets/cards/icon_glyph.h"

#include <QList>
#include <QMarginsF>
#include <QString>
#include <QWidget>

namespace velyn {

class TooltipText;

// A card's heading: what it is about and its icon.
struct Info {
    QString label;
    IconGlyph icon;
};

// The icon and the title of `info` on one line, muted; the title is cut (with its whole text as a
// tooltip) before the icon gives way. Trailing `actions` sit at the far end when the header is stretched.
class InfoHeader final : public QWidget {
    Q_OBJECT
public:
    InfoHeader(Info info, QList<QWidget*> actions, QMarginsF padding, QWidget* parent = nullptr);

    const Info& info() const { return m_info; }
    TooltipText* title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    Info m_info;
    TooltipText* m_title;
};

} // namespace velyn
