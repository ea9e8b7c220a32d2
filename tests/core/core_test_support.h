#pragma once

#include "common/json.h"
#include "common/print.h"
#include "core/core_service.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace velyn::test {

// The complete lines of a file that another process appends to a line at a time: a tail without its line
// break is still being written and is left for the next read.
inline QList<QByteArray> completeLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    text.truncate(text.lastIndexOf('\n') + 1);
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

inline const char* fakeCorePath() {
    return VELYN_FAKE_CORE_PATH;
}

// Collects what the program logs, with the level of each line.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        QString text;
    };

    LogCapture() {
        commonPrint().setInAppSink([this](LogLevel level, const QString& payload, const QString&) {
            m_lines.append({level, payload});
        });
    }
    ~LogCapture() { commonPrint().setInAppSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<Line>& lines() const { return m_lines; }
    int count(const QString& text, std::optional<LogLevel> level = {}) const {
        int n = 0;
        for (const Line& line : m_lines)
            if (line.text.contains(text) && (!level || line.level == *level))
                ++n;
        return n;
    }
    bool contains(const QString& text, std::optional<LogLevel> level = {}) const {
        return count(text, level) > 0;
    }
    QString dump() const {
        QStringList texts;
        for (const Line& line : m_lines)
            texts << line.text;
        return texts.join('\n');
    }

private:
    QList<Line> m_lines;
};

// A scenario file for the stand-in core, announced through the environment the core inherits.
class ScenarioFile {
public:
    ScenarioFile()
        : m_path(m_dir.filePath(QStringLiteral("scenario.json")))
        , m_previous(qgetenv("VELYN_FAKE_CORE_SCENARIO")) {
        qputenv("VELYN_FAKE_CORE_SCENARIO", m_path.toLocal8Bit());
        write(Json::object());
    }
    // The announcement this file replaced comes back, so that a file announced for longer stays in force.
    ~ScenarioFile() {
        if (m_previous.isEmpty())
            qunsetenv("VELYN_FAKE_CORE_SCENARIO");
        else
            qputenv("VELYN_FAKE_CORE_SCENARIO", m_previous);
    }
    ScenarioFile(const ScenarioFile&) = delete;
    ScenarioFile& operator=(const ScenarioFile&) = delete;

    // Replaced in one step: the core reads it before every command.
    void write(const Json& scenario) {
        QSaveFile file(m_path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(scenario.dump()));
        file.commit();
    }
    void fault(const std::string& method, Json fault) {
        m_scenario["faults"][method] = std::move(fault);
        write(m_scenario);
    }
    void set(const std::string& key, Json value) {
        m_scenario[key] = std::move(value);
        write(m_scenario);
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_previous;
    Json m_scenario = Json::object();
};

// Short times, so that no test waits for real seconds.
inline CoreServiceOptions fastOptions(const QString& socketPath) {
    CoreServiceOptions options;
    options.drawSocketPath = [socketPath] { return socketPath; };
    // Other test processes' sockets are none of a test's business.
    options.staleSocketFolder.clear();
    options.corePath = QString::fromUtf8(fakeCorePath());
    options.replyTimeout = std::chrono::milliseconds(3000);
    options.cleanupGrace = std::chrono::milliseconds(50);
    options.connectTimeout = std::chrono::milliseconds(5000);
    options.killGrace = std::chrono::milliseconds(300);
    return options;
}

// A transport bound in a private folder, with the stand-in as its core and a recorder as its sink.
class CoreServiceFixture : public ::testing::Test {
protected:
    void SetUp() override { makeService(fastOptions(socketPath())); }

    void TearDown() override { tearDownService(); }

    void makeService(CoreServiceOptions options) {
        service = std::make_unique<CoreService>(std::move(options),
                                                [this](const CoreEvent& event) { events << event; });
    }

    void tearDownService() {
        if (!service)
            return;
        const QString path = service->socketPath();
        await(service->destroy());
        EXPECT_TRUE(spinUntil([&] { return service->livingProcessCount() == 0; }))
            << "a core process was left";
        service.reset();
        if (!path.isEmpty()) {
            EXPECT_FALSE(QFile::exists(path)) << "the socket file was left";
        }
    }

    QString socketPath() const { return m_dir.filePath(QStringLiteral("core.sock")); }

    // Crash events "socket done" recorded so far.
    int socketDoneCount() const {
        int n = 0;
        for (const CoreEvent& event : events)
            if (event == CoreEvent{CoreEventType::crash, "socket done"})
                ++n;
        return n;
    }

    QTemporaryDir m_dir;
    ScenarioFile scenario;
    QList<CoreEvent> events;
    std::unique_ptr<CoreService> service;
};

} // namespace velyn::test
