#pragma once

#include <QList>
#include <QScrollArea>
#include <QWidget>

namespace velyn {

// What the gallery can show, each as one titled card.
enum class GallerySection { colourRoles, fixedColours, typeScale, serifStyles, strokeIcons };

const QList<GallerySection>& allGallerySections();

// The painted content of the gallery: a header, then one card per section, in the theme in effect. Its
// height follows from its width, so a scroll area can lay it out.
class GalleryCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit GalleryCanvas(QList<GallerySection> sections, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<GallerySection> m_sections;
};

// A page of every colour, text style and icon of the theme in effect, for looking at the theme as a whole
// (and for the screenshots of it).
class GalleryPage final : public QScrollArea {
    Q_OBJECT
public:
    explicit GalleryPage(QList<GallerySection> sections = allGallerySections(), QWidget* parent = nullptr);

    GalleryCanvas* canvas() const { return m_canvas; }

private:
    void applyTheme();

    GalleryCanvas* m_canvas;
};

} // namespace velyn
