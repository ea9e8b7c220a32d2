/*
 * Finds out what a widget says by having it paint itself into a device that discards everything
 * but text. recordTexts() makes a TextRecorder of the widget's size and renders into it; QPainter
 * then draws through the recorder's engine, whose drawTextItem() collects the strings. The two
 * public functions differ only in the render flags, which decide whether child widgets paint too.
 * The recorder lives for one call, so each result shows the widget as it is at that moment.
 */
#include "widgets/accessibility/painted_text.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QWidget>

namespace velyn {

namespace {

// A paint engine that draws nothing and keeps the text it is asked to draw.
class TextRecorderEngine final : public QPaintEngine {
public:
    TextRecorderEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}

    QStringList texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    // The base engine breaks rectangles, lines and ellipses down into paths and polygons, so these
    // empty overrides swallow those shapes as well.
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    // Text arrives one item at a time, so a label that wraps or mixes fonts can give several
    // entries; blank items are left out.
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        const QString text = item.text().trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    Type type() const override { return QPaintEngine::User; }
};

class TextRecorder final : public QPaintDevice {
public:
    explicit TextRecorder(QSize size)
        : m_size(size) {}

    // QPainter needs a non-const engine from this const method, which is why m_engine is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // Millimetres at the 96 dpi reported below, in whole numbers: 960 pixels are 10 inches, or
        // 254 mm. Keep both in step.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    mutable TextRecorderEngine m_engine;
};

QStringList recordTexts(QWidget* widget, QWidget::RenderFlags flags) {
    // A widget not shown yet (one still being built) has nothing painted to read.
    if (!widget || !widget->isVisible() || widget->size().isEmpty())
        return {};
    TextRecorder recorder(widget->size());
    // This runs the widget's real paint code before returning, so each call costs a full paint.
    // The empty region means the whole widget.
    widget->render(&recorder, QPoint(), QRegion(), flags);
    return recorder.texts();
}

} // namespace

QStringList paintedTexts(QWidget* widget) {
    // Empty flags replace render()'s defaults, which would draw the window background and the
    // children too.
    return recordTexts(widget, QWidget::RenderFlags());
}

QStringList paintedTextsWithin(QWidget* widget) {
    return recordTexts(widget, QWidget::DrawChildren);
}

} // namespace velyn
