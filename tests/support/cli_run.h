// Runs build/bin/velaris-cli beside the test program and collects what it printed.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velaris::test {

struct CliRun {
    int code = -1; // exit code; -1 when it did not finish
    QString out, err;
};

inline QProcess* startCli(QProcess& p, const QStringList& args)
{
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velaris-cli"), args);
    return &p;
}

inline CliRun finishCli(QProcess& p)
{
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

inline CliRun runCli(const QStringList& args)
{
    QProcess p;
    startCli(p, args);
    return finishCli(p);
}

} // namespace velaris::test
