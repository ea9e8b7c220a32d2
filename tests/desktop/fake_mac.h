#pragma once

#include "common/json.h"
#include "desktop/mac_tools.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace velyn::test {

// The time limit for tests with a hanging tool: far below the stand-in's hang (60 s), and far above what
// a working run takes even in an instrumented build on a machine busy with parallel test runs (a working
// tool there was seen to take over 1.5 s to start).
inline constexpr std::chrono::milliseconds kHangLimit{6000};

// A folder with the stand-ins for networksetup, route, stat and osascript and the machine they emulate
// (see tools/fake-macos).
class FakeMac {
public:
    explicit FakeMac(const Json& state) {
        for (const char* tool : {"networksetup", "route", "stat", "osascript"}) {
            QFile::link(QStringLiteral(VELYN_FAKE_MACOS), path(QString::fromLatin1(tool)));
        }
        setState(state);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    MacTools tools(std::chrono::milliseconds timeLimit = std::chrono::seconds(10)) const {
        MacTools tools;
        tools.paths = {path(QStringLiteral("networksetup")), path(QStringLiteral("route")),
                       path(QStringLiteral("stat")), path(QStringLiteral("osascript"))};
        tools.runner = ToolRunner(timeLimit);
        tools.promptTimeLimit = timeLimit;
        return tools;
    }

    Json state() const {
        QFile file(path(QStringLiteral("state.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Json::parse(file.readAll().toStdString());
    }

    void setState(const Json& state) {
        QFile file(path(QStringLiteral("state.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(state.dump()));
    }

    void changeState(const std::function<void(Json&)>& change) {
        Json s = state();
        change(s);
        setState(s);
    }

    // Every run so far: the tool's name followed by its arguments.
    QList<QStringList> calls() const {
        QList<QStringList> calls;
        QFile file(path(QStringLiteral("calls.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList call;
            for (const auto& part : Json::parse(line.toStdString()))
                call << QString::fromStdString(part.get<std::string>());
            calls << call;
        }
        return calls;
    }

    QList<QStringList> callsOf(const QString& tool, const QString& firstArgument = {}) const {
        QList<QStringList> found;
        for (const QStringList& call : calls()) {
            if (call.value(0) == tool && (firstArgument.isEmpty() || call.value(1) == firstArgument))
                found << call;
        }
        return found;
    }

    void clearCalls() { QFile::remove(path(QStringLiteral("calls.jsonl"))); }

private:
    QTemporaryDir m_dir;
};

} // namespace velyn::test
