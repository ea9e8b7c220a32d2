#include "fake_core.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#if defined(__linux__)
#include <sys/prctl.h>
#include <unistd.h>
#endif

// velyn-fake-core <socket path>
// The scenario file, if any, is named by the environment variable VELYN_FAKE_CORE_SCENARIO.
int main(int argc, char** argv) {
#if defined(__linux__)
    // Never outlive the client that started us, whatever happens to it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velyn-fake-core <socket path>\n");
        return 2;
    }
    const QString scenarioPath = qEnvironmentVariable("VELYN_FAKE_CORE_SCENARIO");
    fakecore::FakeCore core(QString::fromLocal8Bit(argv[1]), scenarioPath);
    if (fakecore::Scenario::load(scenarioPath).ignoreSigterm)
        std::signal(SIGTERM, SIG_IGN);
    core.run();
    return app.exec();
}
