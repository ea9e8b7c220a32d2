/*
 * Asks Qt's accessibility interfaces for the names a screen reader would get and checks that they
 * are worked out on request instead of frozen when the widget is built. One test switches the
 * process-wide language while a rendered scene stays open; the other changes a title that labels a
 * switch. Languages must be loaded before a name is read, and English is loaded again at the end.
 */
#include "l10n/app_localizations.h"
#include "scene_renderer.h"
#include "scenes.h"
#include "widgets/accessibility/accessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace {

using velyn::AppLocalizations;
using velyn::MessageLocale;

// Gives an empty string when Qt has no interface for the widget, so the comparison fails with a
// readable message instead of a crash.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

void loadLanguage(const char* code) {
    const QString language = QString::fromLatin1(code);
    // Chinese is requested with the country CN, the other languages by code alone.
    const std::optional<QString> country =
        language == QLatin1String("zh") ? std::optional<QString>(QStringLiteral("CN")) : std::nullopt;
    // Replaces the current messages for the whole process, so both the open widgets and the
    // expected names see the new language.
    AppLocalizations::load(MessageLocale{language, std::nullopt, country});
}

// Ties a control, found by scene and object name, to its expected text. The expectation is a
// function because a string stored here would stay in the language current when the table was
// built.
struct NamedControl {
    const char* scene;
    const char* objectName;
    // What the control is read by, from the catalogue in the language current when it is called.
    std::function<QString()> name;
};

// Icon-only controls named when their screen is built are read in each language the user switches to,
// Japanese and Russian too, without building the screen again.
TEST(AccessibleNames, FollowALanguageSwitchOnScreensBuiltBeforeIt) {
    velyn::screenshots::SceneRegistry registry;
    velyn::screenshots::registerScenes(registry);
    const NamedControl controls[] = {
        {"settings-route-rules", "addRule", [] { return velyn::appLocalizations().addRule(); }},
        {"settings-route-rules", "editRules", [] { return velyn::appLocalizations().edit(); }},
        {"cards-figures-live", "info", [] { return velyn::appLocalizations().tip(); }},
        {"config-port-dialog", "portMore", [] { return velyn::appLocalizations().more(); }},
    };
    const velyn::screenshots::SceneVariant variant{velyn::screenshots::SceneTheme::light,
                                                   velyn::screenshots::SceneLayout::narrow,
                                                   velyn::screenshots::SceneLanguage::en};
    for (const NamedControl& control : controls) {
        const velyn::screenshots::Scene* scene = registry.find(QString::fromLatin1(control.scene));
        ASSERT_NE(scene, nullptr) << control.scene;
        // The checks run inside the callback, while the scene's widgets exist. A failed ASSERT in
        // it leaves only the callback, so the loop goes on to the next control.
        velyn::screenshots::visitScene(*scene, variant, [&](QWidget& root) {
            auto* widget = root.findChild<QWidget*>(QString::fromLatin1(control.objectName));
            ASSERT_NE(widget, nullptr) << control.objectName;
            // Taken before any switch, in the language the variant asks for, to be compared again
            // after the round trip.
            const QString english = accessibleName(widget);
            // English comes last on purpose: the check after the loop expects the name the control
            // started with.
            for (const char* language : {"ja", "ru", "zh", "en"}) {
                loadLanguage(language);
                EXPECT_EQ(accessibleName(widget), control.name()) << control.objectName << " in " << language;
            }
            EXPECT_EQ(accessibleName(widget), english);
        });
    }
    // Leaves English current for whatever runs next in the process.
    loadLanguage("en");
}

// A switch without text is read by its row's title as the title reads now, after the title changed.
TEST(AccessibleNames, AControlLabelledByATitleReadsTheTitleAsItStandsNow) {
    QWidget row;
    auto* layout = new QVBoxLayout(&row);
    auto* title = new QLabel(QStringLiteral("System proxy"));
    auto* toggle = new QCheckBox;
    layout->addWidget(title);
    layout->addWidget(toggle);
    // The link is to the label widget, not to its text at this moment, which is why the later
    // setText is picked up.
    velyn::setAccessibleLabel(toggle, title);

    // The interface is fetched once and kept across the title change, so the second read shows
    // that the name is not stored in it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("System proxy"));
    title->setText(QStringLiteral("系统代理"));
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("系统代理"));

    toggle->setChecked(true);
    EXPECT_TRUE(face->state().checked);
    // Toggling through the action interface is how assistive technology operates the box; it was
    // just checked, so one toggle must clear it.
    ASSERT_NE(face->actionInterface(), nullptr);
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(toggle->isChecked());

    // Its own name still comes first.
    toggle->setAccessibleName(QStringLiteral("Proxy switch"));
    // An explicit accessible name wins over the linked title, which is still set and still has
    // text.
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Proxy switch"));
}

} // namespace
