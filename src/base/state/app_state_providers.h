#pragma once

#include "models/app_state.h"
#include "state/notifiers.h"
#include "state/state_container.h"

#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

// The run-time state shared by the controller, the managers and the screens. Each notifier's own initial
// value applies in a container made without start values; at start-up `buildAppStateOverrides` seeds the
// first 22 from the start-up `AppState`.

namespace velyn {

using Init = Notifier<bool>;
using BackBlock = Notifier<bool>;
using CurrentPageLabel = Notifier<PageLabel>;
using Packages = Notifier<QList<Package>>;
using SortNum = Counter;
using ViewSize = Notifier<QSizeF>;
using SideWidth = Notifier<double>;
using Groups = Notifier<QList<Group>>;
using CheckIpNum = Counter;
using SystemBrightness = Notifier<Brightness>;
using RunTime = Notifier<std::optional<qint64>>; // milliseconds the proxy has run; none while stopped
using LocalIp = Notifier<std::optional<QString>>;
using Version = Notifier<qint64>; // the operating system's major version
using TotalTraffic = Notifier<Traffic>;
using RealTunEnable = Notifier<bool>; // TUN mode really in force
using SystemUiOverlayStyleState = Notifier<SystemUiOverlayStyle>;
using CoreStatusNotifier = Notifier<CoreStatus>;
using SelectedItems = Notifier<QSet<QString>>;
using IsUpdating = Notifier<bool>;
using CoreErrorNotifier = Notifier<std::optional<QString>>; // the last error reported about the core
// The proxy could not be started (the core refused its configuration), or was stopped because its core
// could not be brought back; cleared by the next start or stop.
using StartFailed = Notifier<bool>;
// The mixed port of the configuration the core took last (a setup or a live update it answered without an
// error); none before the first. The setting can be ahead of it while a change is on its way to the core.
using CoreMixedPort = Notifier<std::optional<qint64>>;

extern const NotifierProvider<Init> initProvider;
extern const NotifierProvider<BackBlock> backBlockProvider;
extern const NotifierProvider<CurrentPageLabel> currentPageLabelProvider;
extern const NotifierProvider<Packages> packagesProvider;
extern const NotifierProvider<SortNum> sortNumProvider;
extern const NotifierProvider<ViewSize> viewSizeProvider;
extern const NotifierProvider<SideWidth> sideWidthProvider;
extern const NotifierProvider<DelayDataSource> delayDataSourceProvider;
extern const NotifierProvider<Groups> groupsProvider;
extern const NotifierProvider<CheckIpNum> checkIpNumProvider;
extern const NotifierProvider<SystemBrightness> systemBrightnessProvider;
extern const NotifierProvider<RunTime> runTimeProvider;
extern const NotifierProvider<Providers> providersProvider;
extern const NotifierProvider<LocalIp> localIpProvider;
extern const NotifierProvider<Requests> requestsProvider;
extern const NotifierProvider<Version> versionProvider;
extern const NotifierProvider<Logs> logsProvider;
extern const NotifierProvider<Traffics> trafficsProvider;
extern const NotifierProvider<TotalTraffic> totalTrafficProvider;
extern const NotifierProvider<RealTunEnable> realTunEnableProvider;
extern const NotifierProvider<SystemUiOverlayStyleState> systemUiOverlayStyleStateProvider;
extern const NotifierProvider<CoreStatusNotifier> coreStatusProvider;

// Keyed by `LoadingTag` (proxies while a profile is applied, profiles while one is added from an address).
extern const NotifierFamily<Loading, LoadingTag> loadingProvider;
// Keyed by the editing page.
extern const NotifierFamily<SelectedItems, QString> selectedItemsProvider;
// Keyed by "profile_" + the profile's identifier.
extern const NotifierFamily<IsUpdating, QString> isUpdatingProvider;
extern const NotifierProvider<CoreErrorNotifier> coreErrorProvider;
extern const NotifierProvider<StartFailed> startFailedProvider;
extern const NotifierProvider<CoreMixedPort> coreMixedPortProvider;

// The start values of the 22 notifiers above, one per field of the start-up record (`loading` seeds none).
std::vector<Override> buildAppStateOverrides(const AppState& state);

} // namespace velyn
