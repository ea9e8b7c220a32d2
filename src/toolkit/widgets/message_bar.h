#pragma once

#include <QStringList>
#include <QWidget>

#include <chrono>

class QLabel;

namespace velyn {

class UiTimer;

// The transient message bar at the bottom of a page or of the window: one short plain text on a dark bar,
// for a time the caller gives. `replace` hides a bar that shows and shows the new one at once; `follow`
// lets a shown bar end its time and shows the new one after it.
class MessageBar final : public QWidget {
    Q_OBJECT
public:
    // The display time for a caller that gives none: a page's own short messages, such as a copy's. The
    // confirmations on the window's bar give the longer `kConfirmationTime`.
    static constexpr std::chrono::milliseconds kShowFor{3000};

    enum class Mode { replace, follow };

    // Lies over the bottom of `page` and follows its size.
    explicit MessageBar(QWidget* page);

    void showMessage(const QString& text, Mode mode, std::chrono::milliseconds duration = kShowFor);
    // The text shown now (empty when none) and those waiting.
    QString shownText() const;
    QStringList waiting() const;

signals:
    // The bar appeared, moved or went: what lies under it changed.
    void areaChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Waiting {
        QString text;
        std::chrono::milliseconds duration;
    };
    void showNow(const Waiting& message);
    void next();
    void place();

    QLabel* m_text;
    UiTimer* m_timer;
    QList<Waiting> m_waiting;
};

} // namespace velyn
