#pragma once

#include "facade/app_services.h"

// The host program: the composition root, the window with the library's screens, the menu
// bar; returns when the window has closed. The defaults of options are the shipped wiring;
// development hosts (tests/) pass their sandbox's.
int runHost(int argc, char **argv, AppServicesOptions options = {});
