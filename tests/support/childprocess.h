// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>

#include <csignal>
#include <initializer_list>
#include <optional>

// Why an end-to-end test cannot run: the first of programs that is not
// installed, named with the script that installs it; empty when all are.
inline QString missingProgram(std::initializer_list<const char *> programs)
{
    for (const char *program : programs)
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)")
                .arg(QString::fromLatin1(program));
    return {};
}

// Makes path a runtime folder as a session's must be: its owner's alone.
inline bool makeOwnerOnly(const QString &path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A program an end-to-end test starts, which dies with the test: ended when
// the test ends it, when its owner goes out of scope (a failed check returns
// early), and by the kernel when the test process itself dies.
class ChildProcess {
public:
    static constexpr int kTimeoutMs = 20000;

    ChildProcess(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &environment, const QString &workingDirectory = {})
    {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessEnvironment(environment);
        if (!workingDirectory.isEmpty())
            process_.setWorkingDirectory(workingDirectory);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
    }
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    QProcess &process() { return process_; }

    bool started() { return process_.waitForStarted(kTimeoutMs); }

    // Waits for the child to end on its own; false if it is still running at
    // the deadline.
    bool finished(int timeoutMs = kTimeoutMs) { return process_.waitForFinished(timeoutMs); }

    bool endedWith(int exitCode) const
    {
        return process_.state() == QProcess::NotRunning
               && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == exitCode;
    }

    // Sends the signal and waits for the end: the exit code, or nothing if
    // it crashed, died of the signal or still runs.
    std::optional<int> endWith(int signalNumber)
    {
        if (process_.state() == QProcess::Running)
            ::kill(pid_t(process_.processId()), signalNumber);
        if (!process_.waitForFinished(kTimeoutMs) || process_.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return process_.exitCode();
    }

    // For a failure message: the exit code or the crash, and the end of what
    // the program wrote to its error output.
    QString howItEnded()
    {
        const QString end = process_.exitStatus() == QProcess::NormalExit
                                ? QStringLiteral("exit code %1").arg(process_.exitCode())
                                : QStringLiteral("crashed");
        return end + QStringLiteral("; it said: ")
               + QString::fromLocal8Bit(process_.readAllStandardError().right(3000));
    }

    // Waits until the standard output holds a whole line starting with
    // prefix (any line, for an empty prefix).
    bool waitForOutputLine(const QByteArray &prefix)
    {
        const QDeadlineTimer deadline(kTimeoutMs);
        while (!deadline.hasExpired()) {
            output_ += process_.readAllStandardOutput();
            QList<QByteArray> lines = output_.split('\n');
            lines.removeLast(); // not ended yet
            for (const QByteArray &line : lines)
                if (line.startsWith(prefix))
                    return true;
            if (process_.state() != QProcess::Running)
                return false;
            process_.waitForReadyRead(100);
        }
        return false;
    }

    QByteArray output()
    {
        output_ += process_.readAllStandardOutput();
        return output_;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    QByteArray output_;
};
