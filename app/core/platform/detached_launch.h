#pragma once

#include <QString>

namespace Platform {

// Starts program in a session of its own, not as a child of this process (it outlives the
// request and is never left a zombie), with /dev/null for its standard streams and no other
// descriptor of this process: a caller reading our output through a pipe must not wait on
// WorkBuddy. True once the program runs; false with *error saying why otherwise.
// Linux only (linux/detached_launch.cpp): macOS starts apps through open(1).
bool spawnDetached(const QString &program, QString *error);

} // namespace Platform
