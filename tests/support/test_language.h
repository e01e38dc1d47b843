#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

#include <array>

// The language a test runs in, as the system gives it: LANG, with the variables that would
// override it (LC_ALL, LC_MESSAGES, LANGUAGE) removed. The test programs run in Chinese, the
// texts their assertions are written in, whatever the machine's language is.
namespace TestLanguage {

inline constexpr const char *chinese = "zh_CN.UTF-8";
inline constexpr const char *english = "en_US.UTF-8";

inline constexpr std::array<const char *, 3> overridingVariables = {"LC_ALL", "LC_MESSAGES", "LANGUAGE"};

// An environment for a child process in the language lang.
inline QProcessEnvironment environmentIn(const char *lang,
                                         QProcessEnvironment environment = QProcessEnvironment::systemEnvironment())
{
    for (const char *variable : overridingVariables) {
        environment.remove(QString::fromLatin1(variable));
    }
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    return environment;
}

// This process, and every child it starts, in Chinese; called by the test programs' main
// before their application is made.
inline void useChinese()
{
    for (const char *variable : overridingVariables) {
        qunsetenv(variable);
    }
    qputenv("LANG", chinese);
}

} // namespace TestLanguage
