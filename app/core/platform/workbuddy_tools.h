#pragma once

#include "core/platform/process_runner.h"

#include <QString>

// "<X>.app/Contents/MacOS/<X>" for a bundle path "<X>.app": where a bundle keeps its program.
QString bundleExecutable(const QString &bundlePath);

// The composition root's process runner: the platform's own tools (Platform::runWorkBuddyTool).
WorkBuddyProcess defaultWorkBuddyProcess();
