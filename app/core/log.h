#pragma once

#include <QLoggingCategory>
#include <QString>

// One category per subsystem, at info and above by default; QT_LOGGING_RULES can turn any
// up or down ("tavrolin.web.debug=true"). Nothing secret is ever logged: no token, cookie,
// login-state byte, key or response body. Accounts appear by uid.
Q_DECLARE_LOGGING_CATEGORY(lcVault)
Q_DECLARE_LOGGING_CATEGORY(lcSwitch)
Q_DECLARE_LOGGING_CATEGORY(lcSessions)
Q_DECLARE_LOGGING_CATEGORY(lcWeb)
Q_DECLARE_LOGGING_CATEGORY(lcUsage)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

namespace Log {

// The text of the exception being handled; only inside a catch block.
QString currentErrorText();

// Whether messages still reach the console (standard error) once they go to the file. A
// command line keeps its standard error for what the user asked for.
enum class Echo { console, fileOnly };

// Sends every message from now on to a log file in directory (created with mode 700):
// "tavrolin.log", mode 600, moved to "tavrolin.log.1" once it holds maxBytes, so at most
// twice that stays on disk. Returns false, and changes nothing, when the file cannot be opened.
inline constexpr qint64 defaultMaxBytes = 2 * 1024 * 1024;
bool installFile(const QString &directory, qint64 maxBytes = defaultMaxBytes, Echo echo = Echo::console);
// Stops writing to the file and goes back to the previous handler.
void uninstallFile();

} // namespace Log
