#pragma once

#include "run_task.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Shared pieces of the fuzz targets: a Qt application for the coroutine helpers and a
// property check that stops the run with a message libFuzzer shows beside the input.
namespace Fuzz {

[[noreturn]] inline void fail(const char *file, int line, const char *condition, const std::string &detail)
{
    std::fprintf(stderr, "%s:%d: property violated: %s\n%s\n", file, line, condition, detail.c_str());
    std::abort();
}

// One QCoreApplication for the whole run; QCoro::waitFor needs an event loop.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tavrolin_fuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline std::string_view view(const uint8_t *data, size_t size)
{
    return {reinterpret_cast<const char *>(data), size};
}

inline std::string quoted(const QString &text)
{
    return '"' + text.toStdString() + '"';
}

} // namespace Fuzz

#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            ::Fuzz::fail(__FILE__, __LINE__, #condition, (detail));                                                    \
        }                                                                                                              \
    } while (false)
