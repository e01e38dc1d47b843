#include "ui/reduce_motion.h"

#include "core/platform/platform.h"

#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include <chrono>

namespace {

// Output of a settings reader, or none when it is missing or fails.
QCoro::Task<std::optional<QString>> readSetting(QString program, QStringList arguments)
{
    const QString executable = QStandardPaths::findExecutable(program);
    if (executable.isEmpty()) {
        co_return std::nullopt;
    }
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    co_await qCoro(process).start();
    const bool finished = co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        co_return std::nullopt;
    }
    co_return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

QCoro::Task<bool> systemReducesMotion()
{
    const Platform::SettingQuery setting = Platform::reduceMotionQuery();
    const std::optional<QString> value = co_await readSetting(setting.program, setting.arguments);
    co_return value.has_value() && *value == setting.reduceValue;
}
