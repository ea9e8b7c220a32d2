#pragma once

#include <QObject>
#include <QPointer>

class QAbstractItemView;

namespace velyn {

// Lets a list scroll `inset` pixels past its last row, so that a button floating over the list's bottom
// never hides the end of the last row: the bar's range grows by the inset whenever the view sets it.
// Measured from the last row itself, so a list shorter than its view gets the room it lacks too.
class ScrollEndInset final : public QObject {
    Q_OBJECT
public:
    ScrollEndInset(QAbstractItemView& view, int inset);

    int inset() const { return m_inset; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    int contentHeight() const;

    QPointer<QAbstractItemView> m_view;
    int m_inset;
    bool m_adjusting = false;
};

} // namespace velyn
