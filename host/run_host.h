#pragma once

#include "facade/app_services.h"

#include <QElapsedTimer>

// The host program: the composition root, the window with the library's screens, the menu
// bar, in the QApplication runTavrolin made; returns when the window has closed. sinceStart
// runs from the process's start. The defaults of options are the shipped wiring; development
// hosts (tests/) pass their sandbox's.
int runHost(const QElapsedTimer &sinceStart, AppServicesOptions options = {});
