#pragma once

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Named method channels between the host program and the library. Both sides share only
// the engine: the host installs a handler object on it under the channel's name, the
// library looks the handler up by that name and calls it. A handler is any QObject with
//     Q_INVOKABLE QVariantMap handleCall(const QString &method, const QVariant &arguments);
// answering {"status": "success", "result": value} or {"status": "notImplemented"}.
namespace MethodChannel {

inline const QString statusKey = QStringLiteral("status");
inline const QString resultKey = QStringLiteral("result");
inline const QString success = QStringLiteral("success");
inline const QString notImplemented = QStringLiteral("notImplemented");

struct Reply {
    enum class Kind { success, notImplemented, failed };
    Kind kind = Kind::failed;
    QVariant result;
};

inline QVariantMap successReply(const QVariant &result)
{
    return {{statusKey, success}, {resultKey, result}};
}

inline QVariantMap notImplementedReply()
{
    return {{statusKey, notImplemented}};
}

inline QByteArray propertyName(const QString &channel)
{
    return "tavrolin.channel." + channel.toUtf8();
}

// The engine does not own the handler; it must outlive the calls made through it.
inline void install(QObject &engine, const QString &channel, QObject *handler)
{
    engine.setProperty(propertyName(channel).constData(), QVariant::fromValue(handler));
}

// Calls a method on a channel; a missing handler or a malformed answer is a failure.
inline Reply invoke(const QObject &engine, const QString &channel, const QString &method,
                    const QVariant &arguments = {})
{
    QObject *handler = engine.property(propertyName(channel).constData()).value<QObject *>();
    QVariantMap answer;
    if (handler == nullptr ||
        !QMetaObject::invokeMethod(handler, "handleCall", Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, answer),
                                   Q_ARG(QString, method), Q_ARG(QVariant, arguments))) {
        return {};
    }
    const QString status = answer.value(statusKey).toString();
    if (status == success) {
        return {Reply::Kind::success, answer.value(resultKey)};
    }
    if (status == notImplemented) {
        return {Reply::Kind::notImplemented, {}};
    }
    return {};
}

} // namespace MethodChannel
