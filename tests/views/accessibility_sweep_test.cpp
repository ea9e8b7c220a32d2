#include "support/accessibility_sweep.h"
#include "scene_renderer.h"
#include "scenes.h"

#include <gtest/gtest.h>

#include "widgets/accessibility/choices.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QFile>

#include <cstdio>

namespace {

using velyn::screenshots::Scene;
using velyn::screenshots::SceneLanguage;
using velyn::screenshots::SceneLayout;
using velyn::screenshots::SceneRegistry;
using velyn::screenshots::SceneTheme;
using velyn::screenshots::SceneVariant;
using velyn::testing::AccessibilitySweep;
using velyn::testing::sweepAccessibility;

SceneRegistry programScenes() {
    SceneRegistry registry;
    velyn::screenshots::registerScenes(registry);
    return registry;
}

AccessibilitySweep sweepScene(const Scene& scene, const SceneVariant& variant) {
    AccessibilitySweep sweep;
    velyn::screenshots::visitScene(scene, variant, [&sweep](QWidget& root) { sweep = sweepAccessibility(root); });
    return sweep;
}

// The gaps still open, one "<scene> <language>: <problem>" a line (a problem met twice is listed twice): the sweep fails on any problem not
// listed, and on a listed one that is gone (take it off the list), so the list only shrinks.
QStringList knownGaps() {
    QFile file(QStringLiteral(VELYN_ACCESSIBILITY_GAPS));
    QStringList gaps;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                gaps.append(QString::fromUtf8(line));
        }
    }
    return gaps;
}

// Every scene of the screenshot tool, in both languages and both layouts, as a screen reader finds it.
TEST(AccessibilitySweep, EveryControlOfEverySceneHasARoleAndANameAndEveryPaintedTextIsExposed) {
    const SceneRegistry registry = programScenes();
    ASSERT_FALSE(registry.scenes().empty());
    const SceneVariant variants[] = {{SceneTheme::dark, SceneLayout::narrow, SceneLanguage::en},
                                     {SceneTheme::light, SceneLayout::wide, SceneLanguage::zh}};
    QStringList gaps = knownGaps();
    QStringList found;
    for (const Scene& scene : registry.scenes()) {
        for (const SceneVariant& variant : variants) {
            const AccessibilitySweep sweep = sweepScene(scene, variant);
            const QString where =
                scene.name + (variant.language == SceneLanguage::en ? QStringLiteral(" en: ") : QStringLiteral(" zh: "));
            std::printf("%-34s: %4d objects, %3d interactive, %d problems\n", qPrintable(where.chopped(2)),
                        sweep.objects, sweep.interactive, int(sweep.problems.size()));
            for (const QString& problem : sweep.problems) {
                if (!gaps.removeOne(where + problem))
                    found.append(where + problem);
            }
        }
    }
    // After fixing gaps: VELYN_WRITE_ACCESSIBILITY_GAPS=1 writes what is still open back to the list.
    if (qEnvironmentVariableIsSet("VELYN_WRITE_ACCESSIBILITY_GAPS")) {
        QFile file(QStringLiteral(VELYN_ACCESSIBILITY_GAPS));
        QStringList kept;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (line.startsWith('#'))
                    kept.append(QString::fromUtf8(line));
            }
            file.close();
        }
        QStringList open = knownGaps();
        for (const QString& gap : std::as_const(gaps))
            open.removeOne(gap);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        file.write((kept + open + found).join(QLatin1Char('\n')).toUtf8() + '\n');
        return;
    }
    EXPECT_TRUE(found.isEmpty()) << "new problems:\n" << qPrintable(found.join(QLatin1Char('\n')));
    EXPECT_TRUE(gaps.isEmpty()) << "fixed, take them off " << VELYN_ACCESSIBILITY_GAPS << ":\n"
                                << qPrintable(gaps.join(QLatin1Char('\n')));
}

// The sweep itself: a scene that passes fails as soon as one of its controls loses its name.
TEST(AccessibilitySweep, FailsWhenOneControlOfAPassingSceneLosesItsName) {
    const SceneRegistry registry = programScenes();
    const Scene* scene = registry.find(QStringLiteral("settings"));
    ASSERT_NE(scene, nullptr);
    const SceneVariant variant{SceneTheme::dark, SceneLayout::narrow, SceneLanguage::en};

    QString broken;
    AccessibilitySweep before;
    AccessibilitySweep after;
    velyn::screenshots::visitScene(*scene, variant, [&](QWidget& root) {
        before = sweepAccessibility(root);
        for (QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            if (!button->isVisible() || !face || face->text(QAccessible::Name).isEmpty())
                continue;
            broken = face->text(QAccessible::Name);
            button->setText({});
            button->setToolTip({});
            // A single space: Qt reads an empty accessible name as "none set" and would fall back.
            button->setAccessibleName(QStringLiteral(" "));
            break;
        }
        after = sweepAccessibility(root);
    });

    ASSERT_FALSE(broken.isEmpty()) << "the scene has no named button to break";
    ASSERT_EQ(after.problems.size(), before.problems.size() + 1)
        << "breaking \"" << qPrintable(broken) << "\" went unnoticed";
    QStringList added = after.problems;
    for (const QString& problem : before.problems)
        added.removeOne(problem);
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(added.first().startsWith(QStringLiteral("no name: "))) << qPrintable(added.first());
}

// One of three choices, drawn on a tinted fill when chosen, that tells no state.
class PaintedChoice : public QAbstractButton {
public:
    PaintedChoice(const QString& label, bool chosen)
        : m_chosen(chosen) {
        setText(label);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(120, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_chosen)
            painter.fillRect(rect(), QColor(0x16, 0x77, 0xFF, 40));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    bool m_chosen;
};

// The same half, telling its state.
class TellingChoice final : public PaintedChoice, public velyn::AccessibleChoice {
public:
    using PaintedChoice::PaintedChoice;
    bool isChosen() const override { return m_chosen; }
};

template <typename Kind> QStringList choiceProblems() {
    QWidget stage;
    auto* layout = new QHBoxLayout(&stage);
    layout->addWidget(new Kind(QStringLiteral("Rule"), true));
    layout->addWidget(new Kind(QStringLiteral("Global"), false));
    layout->addWidget(new Kind(QStringLiteral("Direct"), false));
    stage.show();
    QStringList problems;
    for (const QString& problem : sweepAccessibility(stage).problems) {
        if (problem.contains(QStringLiteral("state")))
            problems.append(problem);
    }
    return problems;
}

// The sweep's rule for choices: a mark painted on one of controls alike with no state told is caught.
TEST(AccessibilitySweep, CatchesAChoiceDrawnAsChosenThatExposesNoState) {
    const QStringList untold = choiceProblems<PaintedChoice>();
    ASSERT_EQ(untold.size(), 1) << qPrintable(untold.join(QLatin1Char('\n')));
    EXPECT_TRUE(untold.first().startsWith(QStringLiteral("drawn apart without a state: "))) << qPrintable(untold.first());
    EXPECT_TRUE(choiceProblems<TellingChoice>().isEmpty()) << qPrintable(choiceProblems<TellingChoice>().join(QLatin1Char('\n')));
}

// The sweep's rule for sets of choices: radio choices whose parent is no named group are caught; the same
// choices in a group named by their heading pass.
TEST(AccessibilitySweep, CatchesRadioChoicesOutsideANamedGroup) {
    const auto groupProblems = [](bool grouped) {
        QWidget stage;
        auto* column = new QVBoxLayout(&stage);
        auto* heading = new QLabel(QStringLiteral("Mode"), &stage);
        column->addWidget(heading);
        auto* set = new QWidget(&stage);
        auto* row = new QHBoxLayout(set);
        for (const char* label : {"Rule", "Global", "Direct"})
            row->addWidget(new TellingChoice(QString::fromLatin1(label), row->count() == 0));
        if (grouped)
            velyn::markAsChoiceGroup(set, QAccessible::Grouping, heading);
        column->addWidget(set);
        stage.show();
        QStringList problems;
        for (const QString& problem : sweepAccessibility(stage).problems) {
            if (problem.contains(QStringLiteral("group")))
                problems.append(problem);
        }
        return problems;
    };
    const QStringList loose = groupProblems(false);
    ASSERT_EQ(loose.size(), 3) << qPrintable(loose.join(QLatin1Char('\n')));
    EXPECT_TRUE(loose.first().startsWith(QStringLiteral("a choice outside a named group: "))) << qPrintable(loose.first());
    EXPECT_TRUE(groupProblems(true).isEmpty()) << qPrintable(groupProblems(true).join(QLatin1Char('\n')));
}

} // namespace
