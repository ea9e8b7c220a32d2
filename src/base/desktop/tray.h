#pragma once

#include "desktop/tray_menu.h"
#include "enum/enums.h"
#include "models/traffic.h"
#include "models/view_state.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

// What the tray menu sets off in the application; each operation is started, not waited for.
class TrayController {
public:
    virtual ~TrayController() = default;
    virtual QCoro::Task<void> showWindow() = 0;
    // Starts when stopped, stops when running.
    virtual QCoro::Task<void> updateStart() = 0;
    // Toggles the speed title.
    virtual QCoro::Task<void> updateSpeedStatistics() = 0;
    virtual QCoro::Task<void> changeMode(Mode mode) = 0;
    virtual void updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) = 0;
    virtual QCoro::Task<void> changeProxy(const QString& groupName, const QString& proxyName) = 0;
    virtual QCoro::Task<void> updateTun() = 0;
    virtual QCoro::Task<void> updateSystemProxy() = 0;
    virtual QCoro::Task<void> updateAutoLaunch() = 0;
    virtual QCoro::Task<void> handleExit() = 0;
    // The group's effective selection; nothing when no group has that name.
    virtual std::optional<QString> selectedProxyName(const QString& groupName) const = 0;
};

// The menu's texts.
class TrayLabels {
public:
    virtual ~TrayLabels() = default;
    virtual QString show() const = 0;
    virtual QString start() const = 0;
    virtual QString stop() const = 0;
    virtual QString speedStatistics() const = 0;
    virtual QString mode(Mode mode) const = 0;
    virtual QString tun() const = 0;
    virtual QString systemProxy() const = 0;
    virtual QString autoLaunch() const = 0;
    virtual QString copyEnvVar() const = 0;
    virtual QString exit() const = 0;
};

// The labels from the message catalogue, in its current language at each call.
class CatalogueTrayLabels final : public TrayLabels {
public:
    QString show() const override;
    QString start() const override;
    QString stop() const override;
    QString speedStatistics() const override;
    QString mode(Mode mode) const override;
    QString tun() const override;
    QString systemProxy() const override;
    QString autoLaunch() const override;
    QString copyEnvVar() const override;
    QString exit() const override;
};

// "export all_proxy=http://127.0.0.1:<port>"
QString proxyEnvironmentLine(qint64 port);

// The whole menu for the state; the actions call the controller, the copy item hands its line to
// `copyText`.
QList<TrayMenuItem> buildTrayMenu(const TrayState& state, TrayController& controller,
                                  const TrayLabels& labels,
                                  const std::function<void(const QString&)>& copyText);

// The menu-bar icon, its tooltip, menu and speed title; everything is rebuilt from the state on every
// update, so the menu holds nothing of its own.
class Tray {
public:
    static constexpr const char* iconPath = "assets/images/icon/status_1.png";
    static constexpr const char* toolTip = "Velyn";

    // Without `copyText` the line goes to the system clipboard.
    Tray(TrayPlatform& platform, TrayController& controller, const TrayLabels& labels,
         std::function<void(const QString&)> copyText = {});

    QCoro::Task<void> update(const Traffic& traffic, const TrayState& state);
    QCoro::Task<void> updateTrayTitle(bool show, const Traffic& traffic);
    QCoro::Task<void> destroy();

private:
    TrayPlatform& m_platform;
    TrayController& m_controller;
    const TrayLabels& m_labels;
    std::function<void(const QString&)> m_copyText;
};

} // namespace velyn
