#include "core/errors.h"

#include <cstring>

const char *AppError::what() const noexcept
{
    try {
        m_what = text().toUtf8();
    } catch (...) {
        return "AppError";
    }
    return m_what.constData();
}

QString PlainError::text() const
{
    return QStringLiteral("Exception: ") + message();
}

QString StateError::text() const
{
    return QStringLiteral("Bad state: ") + message();
}

QString ArgumentError::text() const
{
    QString result = QStringLiteral("Invalid argument");
    if (m_name) {
        result += QStringLiteral(" (%1)").arg(*m_name);
    }
    result += QStringLiteral(": ") + message();
    if (m_value) {
        result += QStringLiteral(": \"%1\"").arg(*m_value);
    }
    return result;
}

OsError OsError::fromErrno(int errorNumber)
{
    return OsError{QString::fromLocal8Bit(std::strerror(errorNumber)), errorNumber};
}

QString FileSystemError::text() const
{
    QString result = QStringLiteral("FileSystemException: ") + message();
    if (m_path) {
        result += QStringLiteral(", path = '%1'").arg(*m_path);
    }
    if (m_osError) {
        result += QStringLiteral(" (OS Error: %1, errno = %2)").arg(m_osError->message).arg(m_osError->code);
    }
    return result;
}

QString CryptoError::text() const
{
    return QStringLiteral("CryptoException: ") + message();
}

QString FormatError::text() const
{
    return QStringLiteral("FormatException: ") + message();
}

QString errorText(const std::exception &error)
{
    if (const auto *appError = dynamic_cast<const AppError *>(&error)) {
        return appError->text();
    }
    return QString::fromUtf8(error.what());
}

QString TimeoutError::text() const
{
    // The limit as H:MM:SS.ffffff.
    const qint64 micros = qint64(m_limit.count()) * 1000;
    const qint64 seconds = micros / 1000000;
    const QString limit = QStringLiteral("%1:%2:%3.%4")
                              .arg(seconds / 3600)
                              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                              .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
    return QStringLiteral("TimeoutException after %1: %2").arg(limit, message());
}

QString HttpError::text() const
{
    return QStringLiteral("HttpException: %1, uri = %2").arg(message(), url().toString());
}

QString NetworkError::text() const
{
    return QStringLiteral("SocketException: ") + message();
}
