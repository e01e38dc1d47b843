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

// The part of every error that carries one message.
class MessageError : public AppError {
public:
    explicit MessageError(QString message) : m_message(std::move(message)) {}
    [[nodiscard]] const QString &message() const { return m_message; }

private:
    QString m_message;
};

// "Exception: message"
class PlainError : public MessageError {
public:
    using MessageError::MessageError;
    [[nodiscard]] QString text() const override;
};

// "Bad state: message"
class StateError : public MessageError {
public:
    using MessageError::MessageError;
    [[nodiscard]] QString text() const override;
};

// "Invalid argument (name): message: \"value\"", name and value optional.
class ArgumentError : public MessageError {
public:
    ArgumentError(std::optional<QString> name, QString message, std::optional<QString> value = {}) :
        MessageError(std::move(message)),
        m_name(std::move(name)),
        m_value(std::move(value))
    {
    }
    [[nodiscard]] const std::optional<QString> &name() const { return m_name; }
    [[nodiscard]] QString text() const override;

private:
    std::optional<QString> m_name;
    std::optional<QString> m_value;
};

// The operating system's side of a file-system failure.
struct OsError {
    QString message;
    int code = 0;

    static OsError fromErrno(int errorNumber);
};

// "FileSystemException: message, path = 'p' (OS Error: m, errno = n)"
class FileSystemError : public MessageError {
public:
    FileSystemError(QString message, std::optional<QString> path = {}, std::optional<OsError> osError = {}) :
        MessageError(std::move(message)),
        m_path(std::move(path)),
        m_osError(std::move(osError))
    {
    }
    [[nodiscard]] const std::optional<QString> &path() const { return m_path; }
    [[nodiscard]] const std::optional<OsError> &osError() const { return m_osError; }
    [[nodiscard]] QString text() const override;

private:
    std::optional<QString> m_path;
    std::optional<OsError> m_osError;
};

// "CryptoException: message"
class CryptoError : public MessageError {
public:
    using MessageError::MessageError;
    [[nodiscard]] QString text() const override;
};

// "FormatException: message": text that does not have the expected shape.
class FormatError : public MessageError {
public:
    using MessageError::MessageError;
    [[nodiscard]] QString text() const override;
};

// The text form of any caught exception; foreign exceptions keep their what().
QString errorText(const std::exception &error);

// "TimeoutException after H:MM:SS.ffffff: message": a wait that ran out.
class TimeoutError : public MessageError {
public:
    TimeoutError(QString message, std::chrono::milliseconds limit) : MessageError(std::move(message)), m_limit(limit) {}
    [[nodiscard]] std::chrono::milliseconds limit() const { return m_limit; }
    [[nodiscard]] QString text() const override;

private:
    std::chrono::milliseconds m_limit;
};

// A failure of a request to the web service, with the address it went to.
class WebError : public MessageError {
public:
    WebError(QString message, QUrl url) : MessageError(std::move(message)), m_url(std::move(url)) {}
    [[nodiscard]] const QUrl &url() const { return m_url; }

private:
    QUrl m_url;
};

// "HttpException: message, uri = address": a failure status or an HTTP protocol failure.
class HttpError : public WebError {
public:
    using WebError::WebError;
    [[nodiscard]] QString text() const override;
};

// "SocketException: message": the connection could not be made or broke off.
class NetworkError : public WebError {
public:
    using WebError::WebError;
    [[nodiscard]] QString text() const override;
};
