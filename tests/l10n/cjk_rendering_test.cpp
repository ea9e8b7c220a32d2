#include "catalogue_support.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace velyn::test {
namespace {

// The first installed family for the writing system, preferring the project's own CJK fonts.
QString familyFor(QFontDatabase::WritingSystem system, const QString& preferred) {
    const QStringList families = QFontDatabase::families(system);
    return families.contains(preferred) ? preferred : families.value(0);
}

struct Sample {
    QString family;
    QString text;
};

// Chinese and Japanese texts must come out as real glyphs, not as boxes: every character of the samples is
// in the chosen font, and the rendering is written to a PNG in the temporary folder for a look by eye.
TEST_F(CatalogueTest, ChineseAndJapaneseTextsRenderWithRealGlyphs) {
    const QString chineseFamily =
        familyFor(QFontDatabase::SimplifiedChinese, QStringLiteral("Noto Sans CJK SC"));
    const QString japaneseFamily = familyFor(QFontDatabase::Japanese, QStringLiteral("Noto Sans CJK JP"));
    ASSERT_FALSE(chineseFamily.isEmpty()) << "no font for Simplified Chinese is installed";
    ASSERT_FALSE(japaneseFamily.isEmpty()) << "no font for Japanese is installed";

    std::vector<Sample> samples;
    const AppLocalizations chinese = load("zh", "CN");
    for (const QString& text : {chinese.settings(), chinese.quickConnectAutoDesc(), chinese.cacheCorrupt(),
                                chinese.portTip(chinese.mixedPort()), chinese.minutesAgo(3)})
        samples.push_back({chineseFamily, text});
    const AppLocalizations japanese = load("ja");
    for (const QString& text : {japanese.settings(), japanese.quickConnectPicking(), japanese.cacheCorrupt(),
                                japanese.nullTip(japanese.logs()), japanese.monthsAgo(2)})
        samples.push_back({japaneseFamily, text});

    const int lineHeight = 36;
    QImage image(960, lineHeight * static_cast<int>(samples.size()) + 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    int y = lineHeight;
    for (const Sample& sample : samples) {
        QFont font(sample.family);
        font.setPixelSize(22);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << qPrintable(sample.family);
        for (const char32_t c : sample.text.toUcs4()) {
            if (c > 0x7f) {
                EXPECT_TRUE(raw.supportsCharacter(c))
                    << qPrintable(sample.family) << " lacks U+" << qPrintable(QString::number(c, 16));
            }
        }
        painter.setFont(font);
        painter.drawText(12, y, sample.text);
        y += lineHeight;
    }
    painter.end();

    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("velyn_l10n_glyphs.png"));
    EXPECT_TRUE(image.save(path)) << qPrintable(path);
}

} // namespace
} // namespace velyn::test
