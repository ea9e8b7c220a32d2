/*
 * Defines the provider objects through which a container finds its run-time state, and turns one
 * start-up record into the values that seed it. A provider carries a name, a lifetime and
 * sometimes an initial value; the state itself is held per container, not in these constants. They
 * are initialised dynamically, so initialisers of namespace-scope objects in other source files
 * must not rely on them being ready. The override list is handed to a container when it is made;
 * after that, readers and writers meet through the same provider object.
 */
#include "state/app_state_providers.h"

namespace velyn {

namespace {
using enum Lifetime;
} // namespace

// Constants at namespace scope have internal linkage by default; the extern declarations in the
// header are what make these reachable from other source files, so a new provider needs both.
const NotifierProvider<Init> initProvider{QStringLiteral("initProvider"), kept};
const NotifierProvider<BackBlock> backBlockProvider{QStringLiteral("backBlockProvider"), kept};
// The argument after the lifetime is the initial value. It counts only in a container without
// overrides, since `state.pageLabel` replaces it at start-up.
const NotifierProvider<CurrentPageLabel> currentPageLabelProvider{QStringLiteral("currentPageLabelProvider"),
                                                                  kept, PageLabel::dashboard};
const NotifierProvider<Packages> packagesProvider{QStringLiteral("packagesProvider"), kept};
const NotifierProvider<SortNum> sortNumProvider{QStringLiteral("sortNumProvider"), kept};
const NotifierProvider<ViewSize> viewSizeProvider{QStringLiteral("viewSizeProvider"), kept, QSizeF(0, 0)};
const NotifierProvider<SideWidth> sideWidthProvider{QStringLiteral("sideWidthProvider"), kept};
const NotifierProvider<DelayDataSource> delayDataSourceProvider{QStringLiteral("delayDataSourceProvider"),
                                                                kept};
const NotifierProvider<Groups> groupsProvider{QStringLiteral("groupsProvider"), kept};
const NotifierProvider<CheckIpNum> checkIpNumProvider{QStringLiteral("checkIpNumProvider"), kept};
const NotifierProvider<SystemBrightness> systemBrightnessProvider{QStringLiteral("systemBrightnessProvider"),
                                                                  kept, Brightness::dark};
const NotifierProvider<RunTime> runTimeProvider{QStringLiteral("runTimeProvider"), kept};
const NotifierProvider<Providers> providersProvider{QStringLiteral("providersProvider"), kept};
const NotifierProvider<LocalIp> localIpProvider{QStringLiteral("localIpProvider"), kept};
const NotifierProvider<Requests> requestsProvider{QStringLiteral("requestsProvider"), kept};
const NotifierProvider<Version> versionProvider{QStringLiteral("versionProvider"), kept};
const NotifierProvider<Logs> logsProvider{QStringLiteral("logsProvider"), kept};
const NotifierProvider<Traffics> trafficsProvider{QStringLiteral("trafficsProvider"), kept};
const NotifierProvider<TotalTraffic> totalTrafficProvider{QStringLiteral("totalTrafficProvider"), kept};
// Unlike its neighbours this one is not kept: code that needs the value to last has to stay
// subscribed, because a single read does not keep it observed.
const NotifierProvider<RealTunEnable> realTunEnableProvider{QStringLiteral("realTunEnableProvider"),
                                                            autoDispose};
const NotifierProvider<SystemUiOverlayStyleState> systemUiOverlayStyleStateProvider{
    QStringLiteral("systemUiOverlayStyleStateProvider"), kept, SystemUiOverlayStyle::standard};
const NotifierProvider<CoreStatusNotifier> coreStatusProvider{QStringLiteral("coreStatusProvider"), kept,
                                                              CoreStatus::disconnected};

// A family has a separate notifier for each key, so one tag can be loading while the other is
// idle.
const NotifierFamily<Loading, LoadingTag> loadingProvider{QStringLiteral("loadingProvider"), kept};
const NotifierFamily<SelectedItems, QString> selectedItemsProvider{QStringLiteral("selectedItemsProvider"),
                                                                   autoDispose};
// Reader and writer must build the identical key: profile 7 is found under "profile_7", and a bare
// "7" would address another notifier.
const NotifierFamily<IsUpdating, QString> isUpdatingProvider{QStringLiteral("isUpdatingProvider"),
                                                             autoDispose};
// This provider and the two after it have no counterpart in the override list, so they begin with
// their notifier's own initial value even at start-up.
const NotifierProvider<CoreErrorNotifier> coreErrorProvider{QStringLiteral("coreErrorProvider"), kept};
const NotifierProvider<StartFailed> startFailedProvider{QStringLiteral("startFailedProvider"), kept};
const NotifierProvider<CoreMixedPort> coreMixedPortProvider{QStringLiteral("coreMixedPortProvider"), kept};

// Pairs are matched by hand, and several share a value type: swapping `isInit` with `backBlock`,
// or `sortNum` with `checkIpNum`, would still compile. A provider left out is no error either; it
// just keeps its own initial value.
std::vector<Override> buildAppStateOverrides(const AppState& state) {
    return {
        initProvider.overrideWithValue(state.isInit),
        backBlockProvider.overrideWithValue(state.backBlock),
        currentPageLabelProvider.overrideWithValue(state.pageLabel),
        packagesProvider.overrideWithValue(state.packages),
        sortNumProvider.overrideWithValue(state.sortNum),
        viewSizeProvider.overrideWithValue(state.viewSize),
        sideWidthProvider.overrideWithValue(state.sideWidth),
        delayDataSourceProvider.overrideWithValue(state.delayMap),
        groupsProvider.overrideWithValue(state.groups),
        checkIpNumProvider.overrideWithValue(state.checkIpNum),
        systemBrightnessProvider.overrideWithValue(state.brightness),
        runTimeProvider.overrideWithValue(state.runTime),
        providersProvider.overrideWithValue(state.providers),
        localIpProvider.overrideWithValue(state.localIp),
        requestsProvider.overrideWithValue(state.requests),
        versionProvider.overrideWithValue(state.version),
        logsProvider.overrideWithValue(state.logs),
        trafficsProvider.overrideWithValue(state.traffics),
        totalTrafficProvider.overrideWithValue(state.totalTraffic),
        realTunEnableProvider.overrideWithValue(state.realTunEnable),
        systemUiOverlayStyleStateProvider.overrideWithValue(state.systemUiOverlayStyle),
        coreStatusProvider.overrideWithValue(state.coreStatus),
    };
}

} // namespace velyn
