// The process's memory while it loads a subscription of 20,000 nodes as the program does, against the
// stand-in backend and the stand-in core: the download and the core's check of the subscription, the saved
// profile file; the apply (the core's parse handed back, the patch step, "config.yaml" written, the setup
// command, the groups and providers read back into the state); and the node list models the selector builds
// over those groups. The subscription holds 20,000 nodes, 100 groups whose member lists name up to every
// node (the first names them all), 30,000 rules and 10 providers: the stress profile with four times its
// nodes.
//
// Figures, in MiB of the process's resident memory (VmRSS and VmHWM of /proc/self/status): "rss_base"
// before the download, "rss_downloaded", "rss_applied" and "rss_loaded" after each step (the last with the
// models built), "rss_peak" the highest resident size from the start of the download to the end (the
// high-water mark is reset once the inputs are made), "peak_download" and "peak_apply" the high-water mark
// at the end of those steps, and "grown"/"peak_grown" the loaded and the peak size less the base. The
// program hands freed heap back to the system where it lets go of a large text or document; nothing else
// is trimmed after the base was taken.
//
// Run: build/bench/bench_profile_memory (one load per process; run it several times for a median).

#include "app_controller.h"
#include "bench_support.h"
#include "common/detached.h"
#include "config_build/heap.h"
#include "config_build/profile_extension.h"
#include "config_build/yaml.h"
#include "core/core_controller.h"
#include "core/core_service.h"
#include "fake_backend.h"
#include "l10n/app_localizations.h"
#include "models/app_state.h"
#include "profiles_controller_ext.h"
#include "proxies/node_list_model.h"
#include "proxies/node_list_rules.h"
#include "setup_controller_ext.h"
#include "state/app_state_providers.h"
#include "state/global_state.h"
#include "state/profile_inputs.h"
#include "state/settings_providers.h"
#include "storage/app_path.h"
#include "core_bench_rig.h"
#include "stress_config.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace bench_profile_memory {

using namespace velyn;
using namespace std::chrono_literals;

constexpr qint64 kProfileId = 7379894305591369728;
constexpr int kNodes = 20000;
constexpr int kGroups = 100;
constexpr int kRules = 30000;
constexpr double kMiB = 1024.0 * 1024.0;

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when it cannot be read.
double statusBytes(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            const QList<QByteArray> parts = line.mid(field.size() + 1).simplified().split(' ');
            return parts.value(0).toDouble() * 1024.0; // in kB
        }
    }
    return 0;
}

// Starts the high-water mark again from the present resident size.
bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// The subscription as its server sends it.
std::string subscriptionYaml(int mixedPort) {
    namespace stress = bench::stress;
    Json config = stress::settings(mixedPort);
    Json nodes = Json::array();
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(stress::node(i));
    config["proxies"] = std::move(nodes);
    Json groups = Json::array();
    for (int i = 0; i < kGroups; ++i)
        groups.push_back(stress::group(i, kNodes));
    config["proxy-groups"] = std::move(groups);
    Json providers = Json::object();
    for (int i = 0; i < stress::kProviders; ++i)
        providers["provider-" + std::to_string(i)] = stress::provider(i);
    config["proxy-providers"] = std::move(providers);
    Json rules = Json::array();
    for (int i = 0; i < kRules - 1; ++i)
        rules.push_back(stress::rule(i, kGroups));
    rules.push_back("MATCH,Proxy");
    config["rules"] = std::move(rules);
    return yaml().encodeUtf8(config);
}

using bench::wait;

QCoro::Task<QString> download(Profile profile, std::optional<Profile>& downloaded) {
    try {
        downloaded = co_await ProfileExtension::update(std::move(profile));
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

// The program's state over an empty home folder, the stand-in core initialised on it, and the stand-in
// backend serving the subscription.
class LoadRig {
public:
    LoadRig() {
        m_backend.scenario(QStringLiteral("/sub/profile-memory"),
                           {{"status", 200}, {"body", subscriptionYaml(m_home.mixedPort)}});
    }

    // Empty when the core is up and initialised, else why not.
    QString start() {
        if (const QString failure = bench::startInitialisedCore(); !failure.isEmpty())
            return failure;
        m_app.attach(m_home.mixedPort);
        app = m_app.app.get();
        container = m_app.container.get();
        return QString();
    }

    ~LoadRig() {
        model.reset();
        if (app)
            wait(app->setup().updateStatus(false));
    }

    // The subscription downloaded, checked by the core and saved as the current profile; empty when done.
    QString downloadProfile() {
        Profile profile;
        profile.id = kProfileId;
        profile.label = QStringLiteral("Memory");
        profile.url = m_backend.origin() + QStringLiteral("/sub/profile-memory");
        std::optional<Profile> downloaded;
        if (const QString failure = wait(download(profile, downloaded)); !failure.isEmpty())
            return failure;
        container->notifier(profilesProvider).setState({*downloaded});
        container->notifier(currentProfileIdProvider).setState(kProfileId);
        return QString();
    }

    // The profile applied to the core; empty when the groups arrived.
    QString applyProfile() {
        wait(app->setup().applyProfile(true));
        const QList<Group> groups = container->read(groupsProvider);
        if (groups.isEmpty())
            return QStringLiteral("no groups arrived");
        return QString();
    }

    // The selector's rows over every group's nodes, built as the selector builds them.
    int buildNodeModels() {
        const QList<Group> groups = container->read(groupsProvider);
        const QList<FlatNode> flat =
            flattenNodes(groups, resolveCurrentNode(groups, container->read(selectedMapProvider)));
        const DelayMap delays = container->read(delayDataSourceProvider);
        const QString testUrl = container->read(realTestUrlProvider(std::nullopt));
        const ShownNodes shown = shownNodes(flat, NodeListFilter{}, delays, testUrl);
        QList<NodeEntry> entries;
        entries.reserve(shown.nodes.size());
        for (const FlatNode& node : shown.nodes)
            entries.append(NodeEntry{NodeEntry::Kind::node,
                                     node.node.name,
                                     node.node.type,
                                     {},
                                     node.isCurrent,
                                     resolveDelay(node.node.name, delays, testUrl)});
        model = std::make_unique<NodeListModel>();
        model->setEntries(std::move(entries));
        m_flat = flat;
        return model->nodeCount();
    }

    ProviderContainer* container = nullptr;
    AppController* app = nullptr;
    std::unique_ptr<NodeListModel> model;

private:
    bench::BenchHome m_home;
    test::FakeBackend m_backend;
    bench::BenchApp m_app;
    // The selector keeps its flattened list beside its rows.
    QList<FlatNode> m_flat;
};

void BM_LoadTwentyThousandNodes(benchmark::State& state) {
    std::map<std::string, double> figures;
    for (auto _ : state) {
        state.PauseTiming();
        LoadRig rig;
        if (const QString failure = rig.start(); !failure.isEmpty()) {
            state.SkipWithError(failure.toStdString().c_str());
            return;
        }
        // The inputs made (the subscription's text went to the backend): the base from here.
        releaseFreedHeap();
        if (!resetPeak()) {
            state.SkipWithError("the peak resident size cannot be reset");
            return;
        }
        const double base = statusBytes("VmRSS");
        state.ResumeTiming();
        if (const QString failure = rig.downloadProfile(); !failure.isEmpty()) {
            state.SkipWithError(("download: " + failure).toStdString().c_str());
            return;
        }
        const double downloaded = statusBytes("VmRSS");
        const double downloadPeak = statusBytes("VmHWM");
        if (const QString failure = rig.applyProfile(); !failure.isEmpty()) {
            state.SkipWithError(("apply: " + failure).toStdString().c_str());
            return;
        }
        const double applied = statusBytes("VmRSS");
        const double applyPeak = statusBytes("VmHWM");
        const int rows = rig.buildNodeModels();
        const double loaded = statusBytes("VmRSS");
        const double peak = statusBytes("VmHWM");
        state.PauseTiming();
        figures = {{"rss_base", base / kMiB},
                   {"rss_downloaded", downloaded / kMiB},
                   {"rss_applied", applied / kMiB},
                   {"rss_loaded", loaded / kMiB},
                   {"rss_peak", peak / kMiB},
                   {"peak_download", downloadPeak / kMiB},
                   {"peak_apply", applyPeak / kMiB},
                   {"grown", (loaded - base) / kMiB},
                   {"peak_grown", (peak - base) / kMiB},
                   {"rows", rows}};
        state.ResumeTiming();
    }
    for (const auto& [name, value] : figures)
        state.counters[name] = value;
}
BENCHMARK(BM_LoadTwentyThousandNodes)->Iterations(1)->Unit(benchmark::kMillisecond);

VELYN_BENCH_MAIN(int argc, char** argv) {
    return velyn::bench::runWithEventLoop(argc, argv, [] {
        velyn::AppLocalizations::load(velyn::MessageLocale{QStringLiteral("en"), std::nullopt, std::nullopt});
    });
}

} // namespace bench_profile_memory
