#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <optional>

// Every failure the user can see derives from AppError; text() is exactly what the
// screens show, so these forms are part of the product.
class AppError : public std::exception {
public:
    [[nodiscard]] virtual QString text() const = 0;
    const char *what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// "Exception: message"
class PlainError : public AppError {
public:
    explicit PlainError(QString message) : m_message(std::move(message)) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
};

// "Bad state: message"
class StateError : public AppError {
public:
    explicit StateError(QString message) : m_message(std::move(message)) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
};

// "Invalid argument (name): message: \"value\"", name and value optional.
class ArgumentError : public AppError {
public:
    ArgumentError(std::optional<QString> name, QString message, std::optional<QString> value = {}) :
        m_name(std::move(name)),
        m_message(std::move(message)),
        m_value(std::move(value))
    {
    }
    [[nodiscard]] const std::optional<QString> &name() const { return m_name; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    std::optional<QString> m_name;
    QString m_message;
    std::optional<QString> m_value;
};

// The operating system's side of a file-system failure.
struct OsError {
    QString message;
    int code = 0;

    static OsError fromErrno(int errorNumber);
};

// "FileSystemException: message, path = 'p' (OS Error: m, errno = n)"
class FileSystemError : public AppError {
public:
    FileSystemError(QString message, std::optional<QString> path = {}, std::optional<OsError> osError = {}) :
        m_message(std::move(message)),
        m_path(std::move(path)),
        m_osError(std::move(osError))
    {
    }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const std::optional<QString> &path() const { return m_path; }
    [[nodiscard]] const std::optional<OsError> &osError() const { return m_osError; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
    std::optional<QString> m_path;
    std::optional<OsError> m_osError;
};

// "CryptoException: message"
class CryptoError : public AppError {
public:
    explicit CryptoError(QString message) : m_message(std::move(message)) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
};

// "FormatException: message": text that does not have the expected shape.
class FormatError : public AppError {
public:
    explicit FormatError(QString message) : m_message(std::move(message)) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
};

// The text form of any caught exception; foreign exceptions keep their what().
QString errorText(const std::exception &error);

// "TimeoutException after H:MM:SS.ffffff: message": a wait that ran out.
class TimeoutError : public AppError {
public:
    TimeoutError(QString message, std::chrono::milliseconds limit) : m_message(std::move(message)), m_limit(limit) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] std::chrono::milliseconds limit() const { return m_limit; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
    std::chrono::milliseconds m_limit;
};

// "HttpException: message, uri = address": a failure status or an HTTP protocol failure.
class HttpError : public AppError {
public:
    HttpError(QString message, QUrl url) : m_message(std::move(message)), m_url(std::move(url)) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
    QUrl m_url;
};

// "SocketException: message": the connection could not be made or broke off.
class NetworkError : public AppError {
public:
    NetworkError(QString message, QUrl url) : m_message(std::move(message)), m_url(std::move(url)) {}
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] QString text() const override;

private:
    QString m_message;
    QUrl m_url;
};
