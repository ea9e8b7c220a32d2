/*
 * Builds the tray menu from a state and hands it to the platform together with the icon, tooltip
 * and title. Check marks come from the state, except for the chosen node of a group, which the
 * controller is asked for. The callbacks run controller operations as detached coroutines and do
 * not alter the menu; marks are worked out anew at the next update. They hold a bare pointer to
 * the controller, which must therefore outlive the menu.
 */
#include "desktop/tray.h"

#include "common/detached.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velyn {

// The texts here are fetched at each call and not kept, so a newly built menu shows what the
// catalogue gives at that time.
QString CatalogueTrayLabels::show() const {
    return appLocalizations().show();
}
QString CatalogueTrayLabels::start() const {
    return appLocalizations().start();
}
QString CatalogueTrayLabels::stop() const {
    return appLocalizations().stop();
}
QString CatalogueTrayLabels::speedStatistics() const {
    return appLocalizations().speedStatistics();
}
QString CatalogueTrayLabels::mode(Mode mode) const {
    // The name given by enumQName is the lookup key, so a new or renamed mode needs a matching
    // catalogue entry.
    return appLocalizations().lookupText(enumQName(mode));
}
QString CatalogueTrayLabels::tun() const {
    return appLocalizations().tun();
}
QString CatalogueTrayLabels::systemProxy() const {
    return appLocalizations().systemProxy();
}
QString CatalogueTrayLabels::autoLaunch() const {
    return appLocalizations().autoLaunch();
}
QString CatalogueTrayLabels::copyEnvVar() const {
    return appLocalizations().copyEnvVar();
}
QString CatalogueTrayLabels::exit() const {
    return appLocalizations().exit();
}

QString proxyEnvironmentLine(qint64 port) {
    return QStringLiteral("export all_proxy=http://127.0.0.1:") + QString::number(port);
}

QList<TrayMenuItem> buildTrayMenu(const TrayState& state, TrayController& controller,
                                  const TrayLabels& labels,
                                  const std::function<void(const QString&)>& copyText) {
    TrayController* c = &controller;
    // Makes a click callback from a controller method. It captures copies of the pointers, so it
    // stays usable after this function returns; the description must be a string literal, because
    // only its address is kept.
    const auto start = [](QCoro::Task<void> (TrayController::*operation)(), TrayController* target,
                          const char* what) {
        return [=] { runDetached((target->*operation)(), QString::fromLatin1(what)); };
    };

    QList<TrayMenuItem> menu;
    menu << TrayMenuItem::plain(labels.show(), start(&TrayController::showWindow, c, "tray show"));
    // The check mark stays off because the label itself tells the state: it offers stop while
    // running and start otherwise. Both lead to updateStart.
    menu << TrayMenuItem::check(state.isStart ? labels.stop() : labels.start(), false,
                                start(&TrayController::updateStart, c, "tray start"));
    menu << TrayMenuItem::check(labels.speedStatistics(), state.showTrayTitle,
                                start(&TrayController::updateSpeedStatistics, c, "tray speed statistics"));
    menu << TrayMenuItem::separator();
    for (const Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
        menu << TrayMenuItem::check(labels.mode(mode), state.mode == mode, [c, mode] {
            runDetached(c->changeMode(mode), QStringLiteral("tray mode"));
        });
    }
    menu << TrayMenuItem::separator();
    for (const Group& group : state.groups) {
        // When the controller knows no selection, no node of the group is marked. Nodes are
        // compared by name.
        const std::optional<QString> selected = controller.selectedProxyName(group.name);
        QList<TrayMenuItem> nodes;
        for (const Proxy& node : group.all) {
            // The names are captured as copies, since the state and its groups may be gone by the
            // time of the click.
            nodes << TrayMenuItem::check(node.name, selected && *selected == node.name,
                                         [c, groupName = group.name, proxyName = node.name] {
                                             // The choice is recorded first, within the click; the
                                             // switch itself then runs detached, and its result is
                                             // not awaited here.
                                             c->updateCurrentSelectedMap(groupName, proxyName);
                                             runDetached(c->changeProxy(groupName, proxyName),
                                                         QStringLiteral("tray node choice"));
                                         });
        }
        menu << TrayMenuItem::group(group.name, nodes);
    }
    // The separator after the modes is already there, so without groups a second one would follow
    // it directly.
    if (!state.groups.isEmpty())
        menu << TrayMenuItem::separator();
    // These two switches are offered only while the client runs. Their separator belongs to the
    // block for the same reason as above.
    if (state.isStart) {
        menu << TrayMenuItem::check(labels.tun(), state.tunEnable,
                                    start(&TrayController::updateTun, c, "tray TUN"));
        menu << TrayMenuItem::check(labels.systemProxy(), state.systemProxy,
                                    start(&TrayController::updateSystemProxy, c, "tray system proxy"));
        menu << TrayMenuItem::separator();
    }
    menu << TrayMenuItem::check(labels.autoLaunch(), state.autoLaunch,
                                start(&TrayController::updateAutoLaunch, c, "tray launch at login"));
    // The port is fixed when the menu is built, so a changed port reaches this entry only with the
    // next update.
    menu << TrayMenuItem::plain(labels.copyEnvVar(), [copyText, port = state.port] {
        if (copyText)
            copyText(proxyEnvironmentLine(port));
    });
    menu << TrayMenuItem::separator();
    menu << TrayMenuItem::plain(labels.exit(), start(&TrayController::handleExit, c, "tray exit"));
    return menu;
}

Tray::Tray(TrayPlatform& platform, TrayController& controller, const TrayLabels& labels,
           std::function<void(const QString&)> copyText)
    : m_platform(platform)
    , m_controller(controller)
    , m_labels(labels)
    , m_copyText(std::move(copyText)) {
    // An empty function selects the system clipboard; a caller that passes its own receives the
    // text instead.
    if (!m_copyText) {
        m_copyText = [](const QString& text) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
    }
}

QCoro::Task<void> Tray::update(const Traffic& traffic, const TrayState& state) {
    m_platform.setIcon(QString::fromLatin1(iconPath));
    m_platform.setToolTip(QString::fromLatin1(toolTip));
    // The whole menu is replaced at each update, so no entry keeps a mark or callback from an
    // earlier state.
    m_platform.setContextMenu(buildTrayMenu(state, m_controller, m_labels, m_copyText));
    co_await updateTrayTitle(state.showTrayTitle, traffic);
}

QCoro::Task<void> Tray::updateTrayTitle(bool show, const Traffic& traffic) {
    // Hiding the title means setting an empty one; the icon and the menu stay.
    m_platform.setTitle(show ? traffic.trayTitle() : QString());
    co_return;
}

QCoro::Task<void> Tray::destroy() {
    m_platform.destroy();
    co_return;
}

} // namespace velyn
