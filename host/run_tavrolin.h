#pragma once

#include "facade/app_services.h"

// The tavrolin program: the command its arguments name, else the window. A command goes to
// the running app when there is one, and otherwise runs in this process without a window.
// options wire the services; the shipped program takes the defaults, development hosts
// (tests/) their sandbox's.
int runTavrolin(int argc, char **argv, AppServicesOptions options = {});
