#pragma once

#include <qcoro/qcorotask.h>

// Whether the system asks applications to avoid animations: the accessibility setting on
// macOS, the desktop's "enable animations" setting on Linux. Off when nothing says so.
QCoro::Task<bool> systemReducesMotion();
