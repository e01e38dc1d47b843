#pragma once

#include "commands/command_line.h"
#include "facade/app_services.h"

#include <QStringList>

// Carries out a command line: through the running app when one answers on its socket,
// otherwise in this process, which opens no window and loads no QML, in the
// QCoreApplication runTavrolin made. The exit code.
int runCommand(const CommandLine &command, const QStringList &arguments, AppServicesOptions options);
