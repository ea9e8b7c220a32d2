/*
 * Registers still pictures of the core settings page and the resources page, plain or with a
 * dialog over them. settingsPage builds each scene from up to three steps: one writes settings
 * into the scene's container, one makes the page over it, and an optional last one runs after the
 * page is shown, to open a dialog, scroll or start a sync. SettingsPageScene owns the container,
 * the services and the temporary folder that the page works with, and so deletes the page before
 * them. Dialogs and syncs are started detached, so the step returns while they are still open.
 */
#include "scenes.h"

#include "common/clock.h"
#include "common/completer.h"
#include "common/detached.h"
#include "config/config_services.h"
#include "config/config_view.h"
#include "config/port_dialog.h"
#include "enum/enum_support.h"
#include "l10n/app_localizations.h"
#include "models/clash_config.h"
#include "resources/geo_url_dialog.h"
#include "resources/resources_services.h"
#include "resources/resources_view.h"
#include "scene_renderer.h"
#include "state/settings_providers.h"
#include "state/state_container.h"
#include "widgets/common_dialog.h"
#include "widgets/input_dialog.h"
#include "widgets/list/options_dialog.h"
#include "widgets/overlay_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace velyn::screenshots {

namespace {

// Ports are free and syncs never end: a still picture asks for nothing more.
class StillConfigServices final : public ConfigServices {
public:
    // Looks at no real port, so the picture does not depend on what runs on the machine that takes
    // it.
    QCoro::Task<bool> isPortInUse(qint64) override { co_return false; }
};

// Serves a folder chosen by the scene and holds an update open, so that a row can be pictured in
// the middle of a sync.
class StillResourcesServices final : public ResourcesServices {
public:
    // A sync still held open ends with the scene, so that nothing waits on for good.
    ~StillResourcesServices() override { m_never.complete(); }

    // Set by resourcesPage before the view is made; homeDirPath hands out a copy of whatever it
    // holds when called.
    QString home;
    QCoro::Task<QString> homeDirPath() override {
        const QString path = home;
        co_return path;
    }
    // Downloads nothing. The wait ends only when the destructor completes m_never.
    QCoro::Task<void> updateGeoData(UpdateGeoDataParams) override {
        // Held open for the shot: the row shows its progress.
        co_await m_never;
    }
    // Runs the action and reports success. The action is taken by value, so it lives in this
    // coroutine's frame while the await is suspended, as it is during a held sync. Nothing is
    // caught here: an exception would pass to whoever awaits.
    QCoro::Task<bool> safeRun(std::function<QCoro::Task<void>()> action, SafeRunOptions) override {
        co_await action();
        co_return true;
    }

private:
    // Completed in one place, the destructor, whose body runs before this member is destroyed.
    Completer<void> m_never;
};

// A settings page over state and services of its own, with the overlay for its dialogs. The page goes
// before the state it follows.
class SettingsPageScene final : public QWidget {
public:
    using Arrange = std::function<void(ProviderContainer&)>;
    using MakePage = std::function<QWidget*(ProviderContainer&, SettingsPageScene&)>;

    // The members below are all constructed before this body runs, so both steps may use the
    // container, and makePage the services and the folder too. The settings are written before the
    // page is made, so that it opens with them.
    SettingsPageScene(const Arrange& arrange, const MakePage& makePage) {
        // Scenes that want the start values pass an empty function, and calling one would throw.
        if (arrange)
            arrange(container);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page = makePage(container, *this);
        layout->addWidget(page);
        new OverlayHost(*this);
    }
    // The QWidget base would delete the page only after the members are gone, while the page still
    // refers to them. Taking the direct children is enough, as each one deletes its own.
    ~SettingsPageScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    // A folder for this scene alone, removed from the disk together with it.
    QTemporaryDir home;
    ProviderContainer container;
    // The callback does nothing; what counts is the subscription, which keeps configProvider
    // listened to for the life of the scene. It has to be declared after the container, which it
    // needs at construction and which must outlast it.
    Subscription keepSettings = container.listen(configProvider, [](const Config&, const Config&) {});
    StillConfigServices configServices;
    StillResourcesServices resourcesServices;
    // Set once in the constructor, for the steps that run after the page is shown. The widget tree
    // owns it.
    QWidget* page = nullptr;
};

using OpenOver = std::function<void(OverlayHost& host, SettingsPageScene& scene)>;

// Keeps copies of the steps, so the builder can run later and makes a new scene each time. Unlike
// the builder for the cards, it does not move the clock after the last step.
SceneBuilder settingsPage(SettingsPageScene::Arrange arrange, SettingsPageScene::MakePage makePage,
                          OpenOver open = {}) {
    return [arrange, makePage, open](SceneContext& context) {
        auto scene = std::make_unique<SettingsPageScene>(arrange, makePage);
        if (open) {
            // The scene is returned to the caller below, so the step holds a plain pointer that is
            // good only while the scene lives.
            SettingsPageScene* raw = scene.get();
            context.afterShown = [open, raw](QWidget& root) {
                // The overlay is looked up from the shown root; if none is found, the step is
                // skipped and the page is pictured alone.
                if (OverlayHost* host = OverlayHost::of(&root))
                    open(*host, *raw);
            };
        }
        return scene;
    };
}

QWidget* configPage(ProviderContainer& ref, SettingsPageScene& scene) {
    return new ConfigView(ref, scene.configServices);
}

// Gives several rows a value of their own. Both updates start from the current value, so settings
// not named here stay as they were. The log level set here is also what the log level dialog gets
// as its current choice.
void changedSettings(ProviderContainer& ref) {
    ref.notifier(patchClashConfigProvider).update([](ClashConfig config) {
        config.logLevel = LogLevel::info;
        config.globalUa = QStringLiteral("clash-verge/v2.4.2");
        config.keepAliveInterval = 15;
        config.mixedPort = 7897;
        config.allowLan = true;
        config.ipv6 = true;
        config.findProcessMode = FindProcessMode::off;
        return config;
    });
    ref.notifier(networkSettingProvider).update([](NetworkProps props) {
        props.appendSystemDns = true;
        return props;
    });
}

// Shows the dialog first and arranges its fields afterwards, so that the typing happens in an open
// dialog. An empty arrange leaves it as it opens.
void showPortDialog(OverlayHost& host, SettingsPageScene& scene,
                    const std::function<void(PortDialog&)>& arrange) {
    CommonDialog* dialog = buildPortDialog(scene.container, scene.configServices);
    runDetached(showDialog(host, dialog), QStringLiteral("screenshot port dialog"));
    // The port fields belong to the dialog's content, not to its frame, so the child is what the
    // step receives. If it is of another type, nothing is typed.
    if (auto* content = qobject_cast<PortDialog*>(dialog->child()); content && arrange)
        arrange(*content);
}

// Replaces the whole text, so a port already in the field does not mix with the new one. No key
// events are involved.
void typeText(OutlinedField* field, const QString& text) {
    field->editor()->setPlainText(text);
}

// The geo-data files of the resources shots, aged against the screenshots' frozen clock; MMDB is missing.
void writeGeoFiles(const QString& home) {
    // File times are counted back from this moment, so the ages in the picture stay the same on
    // each run: 3 * 86400 seconds is three days before it.
    const QDateTime now = Clock::instance().nowLocal();
    const struct {
        const char* name;
        // In bytes. The three files come to about 5.2 MiB, 2.1 MiB and 8.9 KiB, so the rows show
        // more than one unit.
        qint64 size;
        qint64 ageSeconds;
    } files[] = {{"GEOIP.dat", 5452595, 3 * 86400},
                 {"GEOSITE.dat", 2202009, 2 * 3600},
                 {"ASN.mmdb", 9123, 45 * 86400}};
    for (const auto& file : files) {
        QFile out(QDir(home).filePath(QString::fromLatin1(file.name)));
        // A file that cannot be created is left out, and the rest are still written.
        if (!out.open(QIODevice::WriteOnly))
            continue;
        // Filler of the right length; there is no geo data in it.
        out.write(QByteArray(file.size, 'g'));
        // Has to come before the time is set: bytes still in the buffer would be written on
        // closing and move the modification time to the present.
        out.flush();
        // Needs the file open, so it is done before the end of the loop body closes it.
        out.setFileTime(now.addSecs(-file.ageSeconds), QFileDevice::FileModificationTime);
    }
}

// The folder is named and filled before the view is made, so the view finds the files whenever it
// asks for the home path.
QWidget* resourcesPage(ProviderContainer& ref, SettingsPageScene& scene) {
    scene.resourcesServices.home = scene.home.path();
    writeGeoFiles(scene.home.path());
    return new ResourcesView(ref, scene.resourcesServices);
}

} // namespace

// An empty first argument to settingsPage leaves the container at its start values.
void registerCoreSettingsScenes(SceneRegistry& registry) {
    registry.add(QStringLiteral("config-page"), settingsPage({}, configPage), true);
    registry.add(QStringLiteral("config-page-changed"), settingsPage(changedSettings, configPage), true);
    // The last rows, scrolled to the end of the list.
    registry.add(QStringLiteral("config-page-end"),
                 settingsPage(changedSettings, configPage,
                              [](OverlayHost&, SettingsPageScene& scene) {
                                  // Runs after the page is shown because the scroll range is known
                                  // only once the page is laid out; earlier, the maximum could
                                  // still be 0.
                                  if (auto* list = scene.page->findChild<QScrollArea*>())
                                      list->verticalScrollBar()->setValue(
                                          list->verticalScrollBar()->maximum());
                              }),
                 true);
    registry.add(
        QStringLiteral("config-log-level-dialog"),
        settingsPage(changedSettings, configPage,
                     [](OverlayHost& host, SettingsPageScene& scene) {
                         // The order of this list is the order in which the options are handed to
                         // the dialog.
                         const QList<LogLevel> levels{LogLevel::debug, LogLevel::info, LogLevel::warning,
                                                      LogLevel::error, LogLevel::silent};
                         // The current choice is read from the scene's container, so it is the
                         // info level that changedSettings wrote and not a second copy of the
                         // value.
                         CommonDialog* dialog = buildOptionsDialog<LogLevel>(
                             appLocalizations().logLevel(), levels,
                             scene.container.read(patchClashConfigProvider).logLevel,
                             [](const LogLevel& level) { return enumQName(level); });
                         runDetached(showDialog(host, dialog), QStringLiteral("screenshot options dialog"));
                     }),
        true);
    // The port dialog as it opens (the mixed port alone), with its extra ports shown, and refusing input.
    registry.add(
        QStringLiteral("config-port-dialog"),
        settingsPage({}, configPage,
                     [](OverlayHost& host, SettingsPageScene& scene) { showPortDialog(host, scene, {}); }),
        true);
    registry.add(QStringLiteral("config-port-dialog-expanded"),
                 settingsPage({}, configPage,
                              [](OverlayHost& host, SettingsPageScene& scene) {
                                  showPortDialog(host, scene, [](PortDialog& dialog) {
                                      // Brings up the extra ports before one of them is filled in.
                                      dialog.handleMore();
                                      typeText(dialog.field(2), QStringLiteral("7891"));
                                  });
                              }),
                 true);
    registry.add(QStringLiteral("config-port-dialog-error"),
                 settingsPage({}, configPage,
                              [](OverlayHost& host, SettingsPageScene& scene) {
                                  showPortDialog(host, scene, [](PortDialog& dialog) {
                                      // Different kinds of bad input in one picture: a low port
                                      // number, a text that is not a number, and the same port in
                                      // two fields.
                                      typeText(dialog.field(0), QStringLiteral("80"));
                                      dialog.handleMore();
                                      typeText(dialog.field(1), QStringLiteral("80a"));
                                      typeText(dialog.field(2), QStringLiteral("7891"));
                                      typeText(dialog.field(3), QStringLiteral("7891"));
                                  });
                              }),
                 true);

    registry.add(QStringLiteral("resources-page"), settingsPage({}, resourcesPage), true);
    registry.add(QStringLiteral("resources-page-syncing"),
                 settingsPage(
                     [](ProviderContainer& ref) {
                         // Changes only the one address and leaves the others alone. The tags in
                         // it show whether the row draws an address as plain text or as markup.
                         ref.notifier(patchClashConfigProvider).update([](ClashConfig config) {
                             config.geoXUrl.geosite =
                                 QStringLiteral("https://mirror.example/<b>geosite</b>.dat");
                             return config;
                         });
                     },
                     resourcesPage,
                     [](OverlayHost&, SettingsPageScene& scene) {
                         // Starts the update as the row itself would. The services hold it open,
                         // so the row stays in progress while the picture is taken.
                         if (auto* view = qobject_cast<ResourcesView*>(scene.page))
                             runDetached(view->item(QStringLiteral("GEOSITE"))->handleUpdateGeoDataItem(),
                                         QStringLiteral("screenshot sync"));
                     }),
                 true);
    registry.add(QStringLiteral("resources-edit-dialog"),
                 settingsPage({}, resourcesPage,
                              [](OverlayHost& host, SettingsPageScene&) {
                                  // The dialog gets its title name in capitals, but the default
                                  // address is looked up under the lower-case key. The address
                                  // shown differs from the start value and is not written to the
                                  // container.
                                  CommonDialog* dialog = buildGeoUrlDialog(
                                      QStringLiteral("GEOSITE"),
                                      QStringLiteral("https://mirror.example/releases/latest/geosite.dat"),
                                      defaultGeoUrlOf(QStringLiteral("geosite")));
                                  runDetached(showDialog(host, dialog),
                                              QStringLiteral("screenshot url dialog"));
                              }),
                 true);
    // An address longer than a line: the field grows to its five lines and scrolls past them.
    registry.add(
        QStringLiteral("resources-edit-dialog-long"),
        settingsPage({}, resourcesPage,
                     [](OverlayHost& host, SettingsPageScene&) {
                         // The pieces join into one string without a space or a line break, so the
                         // field has to wrap it by itself.
                         CommonDialog* dialog = buildGeoUrlDialog(
                             QStringLiteral("GEOSITE"),
                             QStringLiteral("https://mirror.example/releases/download/2025061809/"
                                            "geosite-full-with-private-and-cn-lists.dat?token="
                                            "f3a9c2e1b7d84a6f9e0c5b2a1d7e3f4a8b9c0d1e2f3a4b5c6d7e8f9a0b1c2d3e"
                                            "&mirror=asia-east&channel=stable&format=dat&compress=none"),
                             defaultGeoUrlOf(QStringLiteral("geosite")));
                         runDetached(showDialog(host, dialog), QStringLiteral("screenshot url dialog"));
                     }),
        true);
    // A settings row's input dialog: the keep-alive interval, with its unit and the way back to the
    // default.
    registry.add(QStringLiteral("config-keep-alive-dialog"),
                 settingsPage({}, configPage,
                              [](OverlayHost& host, SettingsPageScene&) {
                                  const AppLocalizations& texts = appLocalizations();
                                  // The value is given here directly and not read from the
                                  // container. It differs from the reset value, 15 against 30, so
                                  // that there is something to go back to. Both are texts, as the
                                  // dialog edits text.
                                  InputDialogProps props;
                                  props.title = texts.keepAliveIntervalDesc();
                                  props.value = QStringLiteral("15");
                                  props.suffixText = texts.seconds();
                                  props.resetValue = QStringLiteral("30");
                                  runDetached(showInputDialog(host, props),
                                              QStringLiteral("screenshot input dialog"));
                              }),
                 true);
}

} // namespace velyn::screenshots
