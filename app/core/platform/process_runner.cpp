#include "core/platform/process_runner.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QProcess>

#include <qcoro/qcoroprocess.h>

#include <chrono>

QCoro::Task<ProcessOutput> runProcess(QString program, QStringList arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    const bool started = co_await qCoro(process).start();
    if (!started) {
        throw FileSystemError(
            QCoreApplication::translate("ProcessRunner", "无法运行程序: %1").arg(process.errorString()), program);
    }
    // The tools run here finish quickly or not at all; a day is "no time limit".
    co_await qCoro(process).waitForFinished(std::chrono::hours(24));
    ProcessOutput output;
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.stdOut = QString::fromUtf8(process.readAllStandardOutput());
    output.stdErr = QString::fromUtf8(process.readAllStandardError());
    co_return output;
}
