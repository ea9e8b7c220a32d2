/*
 * Keeps the proxy groups in the application state in step with the core, and carries node choices
 * into the stored profile and on to the core. A group load reads settings, delays and selections
 * from the provider container, asks the core and publishes its answer. It then corrects selections
 * that sit on a group's head, which can store a choice and queue a node switch, and a completed
 * switch queues another load. Queued loads and switches share one debouncer under separate tags.
 * The member coroutines take a lifetime watch before their first wait and check it after each one,
 * before they touch the controller again.
 */
#include "proxies_controller_ext.h"

#include "app_controller.h"
#include "common/detached.h"
#include "common/print.h"
#include "common/throttle.h"
#include "core/core_controller.h"
#include "core_controller_ext.h"
#include "profiles_controller_ext.h"
#include "services/quick_connect.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/derived_providers.h"
#include "state/global_state.h"
#include "state/settings_providers.h"
#include "state_controller_ext.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace velyn {

namespace {

constexpr int kGroupLoadAttempts = 3;

// The error's own text and, on the next line, what kind of error it was: C++ exceptions carry no stack
// trace, so the type is the best hint of where it came from.
struct ErrorDescription {
    QString text;
    QString kind;
};

// The pointer must not be null, since rethrowing is the way to get the type back. An exception not
// derived from std::exception yields only the two "unknown" texts.
ErrorDescription describeProxiesError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        // The demangler allocates its result with malloc, so it has to be released with free and
        // not with delete.
        std::unique_ptr<char, decltype(&std::free)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), &std::free);
        // If demangling fails, the raw type name is used. A std::runtime_error reads
        // "St13runtime_error" raw and "std::runtime_error" demangled.
        return {QString::fromUtf8(e.what()),
                QString::fromUtf8(status == 0 && name ? name.get() : typeid(e).name())};
    } catch (...) {
        return {QStringLiteral("unknown error"), QStringLiteral("unknown")};
    }
}

// The names are taken by value, so they live in the coroutine's frame after the debounced callback
// that passed them has gone. If the switch throws, no group load is queued.
QCoro::Task<void> changeThenRefresh(ProxiesControllerExt& proxies, QString groupName, QString proxyName) {
    QCoro::Task<void> changing = proxies.changeProxy(std::move(groupName), std::move(proxyName));
    co_await std::move(changing);
    proxies.updateGroupsDebounce();
}

} // namespace

CoreController& ProxiesControllerExt::core() const {
    return m_app.core().coreController();
}

QCoro::Task<void> ProxiesControllerExt::updateGroups() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    commonPrint().log(QStringLiteral("updateGroups"));
    std::exception_ptr failure;
    try {
        ProviderContainer& ref = m_app.ref();
        const std::optional<Profile> profile = ref.read(currentProfileProvider);
        const QString testUrl = ref.read(appSettingProvider).testUrl;
        const DelayMap delays = delayMap();
        const OrderedMap<QString, QString> selectedMap =
            profile ? profile->selectedMap : OrderedMap<QString, QString>{};
        const ProxiesSortType sortType = ref.read(proxiesStyleSettingProvider).sortType;

        // A core that has just taken a new configuration may still answer with no groups; the last
        // answer stands, whatever it holds.
        QList<Group> groups;
        // The tries follow one another without a pause and reuse the inputs read above. An empty
        // answer followed by one with five groups makes two calls.
        for (int attempt = 0; attempt < kGroupLoadAttempts; ++attempt) {
            QCoro::Task<QList<Group>> asking =
                core().getProxiesGroups(testUrl, delays, selectedMap, sortType);
            groups = co_await std::move(asking);
            alive.check();
            if (!groups.isEmpty())
                break;
        }

        // An empty answer is published too, so groups of an earlier configuration do not stay in
        // the state.
        ref.notifier(groupsProvider).setState(groups);
        _autoCorrectPromoSelections(groups);
        // No groups without a current profile is a normal result, and it leaves an earlier core
        // error and the report flag as they were. Only a profile that yields no groups is
        // reported.
        if (!ref.read(currentProfileProvider) || !groups.isEmpty()) {
            commonPrint().log(QStringLiteral("updateGroups: loaded %1 groups").arg(groups.size()));
            if (!groups.isEmpty()) {
                ref.notifier(coreErrorProvider).setState(std::nullopt);
                m_app.emptyNodeReported = false;
            }
        } else {
            reportEmptyNodeList(groups);
        }
    } catch (...) {
        // The end of the owner is not a load failure. It has to leave here, or the code below
        // would report it through a controller that no longer exists.
        rethrowIfOwnerGone();
        failure = std::current_exception();
    }
    // The failure may have come after a wait that outlived the controller.
    alive.check();
    if (!failure)
        co_return;

    const ErrorDescription error = describeProxiesError(failure);
    commonPrint().log(QStringLiteral("updateGroups failed (proxy list cleared): ") + error.text +
                          QLatin1Char('\n') + error.kind,
                      LogLevel::error);
    // The log line above needs no container, so the failure leaves a trace even when there is no
    // state left to write to.
    if (!m_app.hasRef())
        co_return;
    ProviderContainer& ref = m_app.ref();
    ref.notifier(coreErrorProvider).setState(QStringLiteral("节点解析失败: ") + error.text);
    globalState().showNotifier(QStringLiteral("节点解析失败,列表已清空: ") + error.text);
    // Cleared after the error text is set, so whoever reacts to the empty list already finds the
    // reason in the state.
    ref.notifier(groupsProvider).setState(QList<Group>{});
    ErrorEvent event{error.text, LogLevel::error, QStringLiteral("node_parse_exception"), Json::object()};
    event.context["platform"] = "macos";
    event.context["client"] = m_app.state().ua().toStdString();
    recordErrorEvent(event);
}

// Handles a load in which the core raised no error but gave no groups for the current profile. The
// error text and the notice are repeated on every such load; only the recorded event is held back
// by the flag. A load that throws does not touch the flag.
void ProxiesControllerExt::reportEmptyNodeList(const QList<Group>& groups) {
    ProviderContainer& ref = m_app.ref();
    commonPrint().log(
        QStringLiteral("updateGroups: profile applied but core loaded 0 nodes — kernel parse likely "
                       "failed"),
        LogLevel::error);
    ref.notifier(coreErrorProvider)
        .setState(
            QStringLiteral("内核解析到 0 个节点：订阅已拉取但配置未能被内核解析。请重试刷新，或联系客服。"));
    globalState().showNotifier(
        QStringLiteral("订阅已刷新，但内核解析到 0 个节点（解析失败）。请重试或联系客服。"));
    // One report per episode: the flag is reset only by a load that finds groups.
    if (m_app.emptyNodeReported)
        return;
    m_app.emptyNodeReported = true;
    const std::optional<Profile> profile = ref.read(currentProfileProvider);
    ErrorEvent event{QStringLiteral("Core parsed 0 nodes after refresh"), LogLevel::error,
                     QStringLiteral("empty_node_list"), Json::object()};
    if (profile) {
        event.context["profile_id"] = profile->id;
        event.context["profile_label"] = profile->label.toStdString();
        event.context["profile_type"] = profile->url.isEmpty() ? "file" : "url";
        event.context["has_subscription_info"] = profile->subscriptionInfo.has_value();
    }
    event.context["group_count"] = groups.size();
    event.context["platform"] = "macos";
    event.context["client"] = m_app.state().ua().toStdString();
    recordErrorEvent(event);
}

void ProxiesControllerExt::recordErrorEvent(const ErrorEvent& event) const {
    if (m_errorEventSink)
        m_errorEventSink(event);
}

void ProxiesControllerExt::updateGroupsDebounce() {
    m_debouncer.call(
        FunctionTag::updateGroups, [this] { runDetached(updateGroups(), QStringLiteral("updateGroups")); },
        m_debounceDelay);
}

// With members A, B, C and D, a choice of A, of B or no choice at all becomes C, while a choice of
// D stays. Shorter groups have no third member to move to.
void ProxiesControllerExt::_autoCorrectPromoSelections(const QList<Group>& groups) {
    for (const Group& group : groups) {
        if (group.all.size() < 3)
            continue;
        // If either of the first two members is itself of a group type, the head is not taken for
        // notices and the selection stands.
        if (QuickConnect::isGroupTypeName(group.all[0].type) ||
            QuickConnect::isGroupTypeName(group.all[1].type))
            continue;
        const std::optional<Profile> profile = m_app.ref().read(currentProfileProvider);
        const std::optional<QString> selected =
            profile ? profile->selectedMap.value(group.name) : std::nullopt;
        // The choice stored in the profile wins over the member the core reports as current. The
        // latter counts only when the profile has no entry for the group or there is no profile.
        const QString choice = selected ? *selected : group.now.value_or(QString());
        if (!choice.isEmpty() && choice != group.all[0].name && choice != group.all[1].name)
            continue;
        const QString third = group.all[2].name;
        // Stored before the switch is queued, so the load that follows the switch finds the third
        // member as the choice and does not correct it again.
        updateCurrentSelectedMap(group.name, third);
        changeProxyDebounce(group.name, third);
    }
}

void ProxiesControllerExt::updateCurrentSelectedMap(const QString& groupName, const QString& proxyName) {
    const std::optional<Profile> profile = m_app.ref().read(currentProfileProvider);
    if (!profile)
        return;
    // A group without an entry gives nullopt, which differs from every name, so its first choice
    // is stored. An unchanged choice causes no profile write.
    if (profile->selectedMap.value(groupName) == proxyName)
        return;
    Profile changed = *profile;
    changed.selectedMap.insert(groupName, proxyName);
    m_app.profiles().putProfile(changed);
}

void ProxiesControllerExt::updateCurrentGroupName(const QString& groupName) {
    const std::optional<Profile> profile = m_app.ref().read(currentProfileProvider);
    if (!profile || profile->currentGroupName == groupName)
        return;
    m_app.profiles().putProfile(
        with(*profile, &Profile::currentGroupName, std::optional<QString>(groupName)));
}

QCoro::Task<void> ProxiesControllerExt::changeProxy(QString groupName, QString proxyName) {
    const LifetimeWatch alive = m_app.lifetime().watch();
    // The core's answer is not examined: a refused switch leaves the selection stored in the profile,
    // and the next setup sends it again.
    QCoro::Task<QString> switching = core().changeProxy(ChangeProxyParams{groupName, proxyName});
    co_await std::move(switching);
    alive.check();
    // This waits for the core's answer, because connections dropped before the switch could be
    // opened again through the old node. If the call to the core throws, they are left alone.
    if (m_app.ref().read(appSettingProvider).closeConnections)
        core().closeConnections();
    else
        core().resetConnections();
    // Another node can mean another public address, so a new check is asked for.
    m_app.setup().addCheckIp();
}

void ProxiesControllerExt::changeProxyDebounce(const QString& groupName, const QString& proxyName) {
    // The lambda copies both names because the caller's references may be gone when the delay
    // ends.
    m_debouncer.call(
        FunctionTag::changeProxy,
        [this, groupName, proxyName] {
            runDetached(changeThenRefresh(*this, groupName, proxyName), QStringLiteral("changeProxy"));
        },
        m_debounceDelay);
}

void ProxiesControllerExt::setDelay(const Delay& delay) {
    m_app.ref().notifier(delayDataSourceProvider).setDelay(delay);
}

void ProxiesControllerExt::setDelays(const QList<Delay>& delays) {
    m_app.ref().notifier(delayDataSourceProvider).setDelays(delays);
}

// Unlike a group load, a failure here goes to the caller, and the providers already in the state
// remain.
QCoro::Task<void> ProxiesControllerExt::updateProviders() {
    const LifetimeWatch alive = m_app.lifetime().watch();
    QCoro::Task<QList<ExternalProvider>> asking = core().getExternalProviders();
    QList<ExternalProvider> providers = co_await std::move(asking);
    alive.check();
    m_app.ref().notifier(providersProvider).setState(std::move(providers));
}

void ProxiesControllerExt::addSortNum() {
    m_app.ref().notifier(sortNumProvider).add();
}

DelayMap ProxiesControllerExt::delayMap() const {
    return m_app.ref().read(delayDataSourceProvider);
}

} // namespace velyn
