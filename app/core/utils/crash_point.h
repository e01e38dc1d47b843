#pragma once

// Named moments inside multi-step writes (the switch, writeAtomic, restoring a login state,
// the session hand-over) where a test may stop the process to prove that nothing is lost.
// Without an installed handler a crash point does nothing; only code linked into the same
// process can install one, so nothing outside the program can make it stop itself.
namespace CrashPoint {

// Called with the point's name, possibly from a worker thread.
using Handler = void (*)(const char *name);

// Installs the handler for this process (nullptr removes it); for tests only.
void install(Handler handler);

} // namespace CrashPoint

void crashPoint(const char *name);
