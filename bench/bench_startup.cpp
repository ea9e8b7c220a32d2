// Start-up time: from process start to the first painted frame of the splash page, and to the first painted
// frame of the welcome page when no session is stored (goals: < 500 ms and < 1 s).
//
// Each run starts this executable again as the program (the child makes the application object and the
// runner and calls the program's entry `runProgram`, as the application executable does; offscreen, in a
// fresh home folder with the stand-in core beside it) and takes the time from just before the process is
// started to the two frames, both read on the system's monotonic clock.
// The child reports each frame on its standard output and then runs the program's exit sequence.

#include "main.h"
#include "runner.h"
#include "splash_page.h"
#include "top_level_pages.h"

#include "app_controller.h"
#include "common/detached.h"
#include "system_controller_ext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr const char* kChildFlag = "--startup-child";
constexpr int kRuns = 7;

qint64 monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void report(const char* what) {
    std::printf("MARK %s %lld\n", what, static_cast<long long>(monotonicMicros()));
    std::fflush(stdout);
}

// ---- The child: the program, watched
// ------------------------------------------------------------------------

// Watches every paint of the window: the splash page's first, then the first after the welcome page came.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& root)
        : m_root(&root) {
        QCoreApplication::instance()->installEventFilter(this);
        auto* pages = root.findChild<velyn::TopLevelPages*>();
        if (pages) {
            connect(pages, &velyn::TopLevelPages::pageChanged, this, [this](QWidget* page) {
                if (page && page->objectName() == QLatin1String("welcome"))
                    m_welcomeShown = true;
            });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() || !m_root)
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != m_root->window())
            return false;
        if (!m_splashPainted && qobject_cast<velyn::SplashPage*>(widget)) {
            m_splashPainted = true;
            report("splash");
        }
        if (m_welcomeShown && !m_welcomePainted) {
            m_welcomePainted = true;
            report("welcome");
            // Done: the program ends through its own exit sequence.
            QTimer::singleShot(0, [] {
                velyn::runDetached(velyn::appController().system().handleExit(),
                                   QStringLiteral("bench exit"));
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_root;
    bool m_splashPainted = false;
    bool m_welcomeShown = false;
    bool m_welcomePainted = false;
};

// As the application executable starts: the application object, the runner, then the program's entry.
int runChild(char* program) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    QApplication application(argc, argv);
    const velyn::runner::Runner runner;
    velyn::StartObserver observer;
    observer.rootCreated = [](QWidget& root) { new FrameWatch(root); };
    return velyn::runProgram(std::move(observer));
}

// ---- The parent: the runs and the figures
// -------------------------------------------------------------------

struct Run {
    double splashMs = -1;
    double initMs = -1; // the splash's own line on start-up completing, timed as it is read here
    double welcomeMs = -1;
};

Run runOnce(const QString& program) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    // No secret service: the program keeps this run's (absent) secrets in memory.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = monotonicMicros();
    child.start(program, {QString::fromLatin1(kChildFlag)});
    Run run;
    QElapsedTimer limit;
    limit.start();
    QByteArray pending;
    while (limit.elapsed() < 20000) {
        if (!child.waitForReadyRead(200) && child.state() == QProcess::NotRunning)
            break;
        pending += child.readAllStandardOutput();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(newline).trimmed();
            pending.remove(0, newline + 1);
            if (run.initMs < 0 && line.contains("initProvider changed: false -> true"))
                run.initMs = static_cast<double>(monotonicMicros() - started) / 1000.0;
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts[0] != "MARK")
                continue;
            const double ms = static_cast<double>(parts[2].toLongLong() - started) / 1000.0;
            if (parts[1] == "splash")
                run.splashMs = ms;
            else if (parts[1] == "welcome")
                run.welcomeMs = ms;
        }
        if (run.welcomeMs >= 0)
            break;
    }
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished(2000);
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void printSeries(const char* name, std::vector<double> values, double goal) {
    if (values.empty()) {
        std::printf("%-38s no frame seen\n", name);
        return;
    }
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double mid = median(values);
    std::printf("%-38s median %7.1f ms  min %7.1f  max %7.1f  (goal < %.0f ms: %s)\n", name, mid, *low, *high,
                goal, mid < goal ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == kChildFlag)
        return runChild(argv[0]);

    QCoreApplication app(argc, argv);
    const QString program = QCoreApplication::applicationFilePath();
    std::vector<double> splash;
    std::vector<double> init;
    std::vector<double> welcome;
    // The first run warms the file cache (the program library, Qt, the fonts); it is not counted.
    runOnce(program);
    for (int i = 0; i < kRuns; ++i) {
        const Run run = runOnce(program);
        std::printf(
            "run %d: first splash frame %.1f ms, start-up complete %.1f ms, first welcome frame %.1f ms\n",
            i + 1, run.splashMs, run.initMs, run.welcomeMs);
        if (run.splashMs >= 0)
            splash.push_back(run.splashMs);
        if (run.initMs >= 0)
            init.push_back(run.initMs);
        if (run.welcomeMs >= 0)
            welcome.push_back(run.welcomeMs);
    }
    std::printf("\nStart-up, offscreen, %d runs, from process start:\n", kRuns);
    printSeries("to the first painted splash frame", splash, 500);
    std::printf("%-38s median %7.1f ms  (the splash leaves 300 ms after it)\n",
                "start-up complete (as read here)", median(init));
    printSeries("to the welcome page (no session)", welcome, 1000);
    const bool complete =
        static_cast<int>(splash.size()) == kRuns && static_cast<int>(welcome.size()) == kRuns;
    return complete ? 0 : 1;
}
