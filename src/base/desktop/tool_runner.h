#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <stdexcept>

namespace velyn {

// What a finished child process left behind.
struct ToolOutput {
    int exitCode = 0;
    QString standardOutput;
    QString standardError;

    bool succeeded() const { return exitCode == 0; }
    // Standard output and standard error together, for messages.
    QString combined() const;

    friend bool operator==(const ToolOutput&, const ToolOutput&) = default;
};

// A child process that could not be started, ran past its time limit or crashed: the tool never gave an
// answer.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Runs system tools as child processes: the program and its arguments one by one, never through a shell,
// with the client's own environment and an empty standard input. Every run is bounded in time; a tool
// that overruns is killed.
class ToolRunner {
public:
    explicit ToolRunner(std::chrono::milliseconds timeLimit = std::chrono::seconds(15));

    std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

    // Throws ToolError when the tool gives no answer; a non-zero exit code is an answer, left to the caller.
    QCoro::Task<ToolOutput> run(const QString& program, const QStringList& arguments) const;
    // Takes its own copies: the run may outlive whatever named the tool (the exit's services going first).
    QCoro::Task<ToolOutput> run(QString program, QStringList arguments, std::chrono::milliseconds timeLimit) const;

    // The command as a person would read it in a log line.
    static QString describe(const QString& program, const QStringList& arguments);

private:
    std::chrono::milliseconds m_timeLimit;
};

} // namespace velyn
