#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velyn {

class WindowPlatform;

// The program's own title strip: `kHeaderHeight` (28) px tinted with the theme's secondary
// colour at 15 %, the product's name "Velyn" centred. Pressing and dragging on it moves the window; a
// double click maximises it, or restores it when maximised.
class WindowHeader final : public QWidget {
    Q_OBJECT
public:
    explicit WindowHeader(WindowPlatform& window, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    WindowPlatform& m_window;
    bool m_pressed = false;
};

// Shows its child below the title strip when the strip is wanted (macOS later than 10 with the system
// title bar hidden, in the narrow layout), else the child alone over the whole area.
class WindowHeaderContainer final : public QWidget {
    Q_OBJECT
public:
    WindowHeaderContainer(WindowPlatform& window, QWidget* child, QWidget* parent = nullptr);

    // Whether the strip shows for a macOS major version and the narrow-layout flag.
    static bool wantsHeader(qint64 macOSMajorVersion, bool narrowLayout);

    void setHeaderShown(bool shown);
    bool isHeaderShown() const { return m_shown; }
    WindowHeader* header() const { return m_header; }
    QWidget* child() const { return m_child; }

private:
    WindowHeader* m_header;
    QPointer<QWidget> m_child;
    bool m_shown = false;
};

} // namespace velyn
