#include "data/models/auth_bundle.h"

#include "core/utils/jsonx.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QString cookiesRoot = QStringLiteral("Cookies");
const QString localStorageRoot = QStringLiteral("Local Storage");

QString firstComponent(const QString &path)
{
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? path : path.left(slash);
}

bool isPosixNormal(const QString &path)
{
    const QStringList components = path.split(u'/');
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components[i];
        if (component.isEmpty() || component == u".") {
            return false;
        }
        // Leading ".." survives normalisation; the caller refuses it separately.
        if (component == u".." && i > 0 && components[i - 1] != u"..") {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<QByteArray> decodeStrictBase64(const QByteArray &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    if (!shape.match(QString::fromLatin1(text)).hasMatch()) {
        return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return *decoded;
}

bool AuthBundle::isSafeUid(const QString &uid)
{
    static const QRegularExpression safeUid(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]{0,127}$"));
    // $ in QRegularExpression also matches before a final newline; refuse that explicitly.
    return !uid.contains(u'\n') && safeUid.match(uid).hasMatch();
}

bool AuthBundle::isSafeRelativePath(const QString &path)
{
    static const QRegularExpression windowsDrive(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    if (path.isEmpty() || path.contains(QChar(u'\0')) || path.contains(u'\\')) {
        return false;
    }
    if (path.startsWith(u'/') || windowsDrive.match(path).hasMatch()) {
        return false;
    }
    if (!isPosixNormal(path)) {
        return false;
    }
    if (path == u"." || path == u".." || path.startsWith(QStringLiteral("../"))) {
        return false;
    }
    const QString root = firstComponent(path);
    return root == cookiesRoot || root == localStorageRoot;
}

bool AuthBundle::isValid() const
{
    if (!isSafeUid(uid) || files.empty()) {
        return false;
    }
    QSet<QString> roots;
    for (const auto &[path, content] : files) {
        if (!isSafeRelativePath(path) || !decodeStrictBase64(content.toLatin1())) {
            return false;
        }
        roots.insert(firstComponent(path));
    }
    return roots.contains(cookiesRoot) && roots.contains(localStorageRoot);
}

QByteArray AuthBundle::encode() const
{
    Json json = Json::object();
    json["version"] = 1;
    json["uid"] = uid.toStdString();
    json["capturedAt"] = capturedAt;
    Json filesJson = Json::object();
    for (const auto &[path, content] : files) {
        filesJson[path.toStdString()] = content.toStdString();
    }
    json["files"] = std::move(filesJson);
    return JsonX::encodeCompact(json);
}

std::optional<AuthBundle> AuthBundle::tryDecode(const QByteArray &utf8)
{
    try {
        const auto decoded = JsonX::tryDecode(utf8);
        if (!decoded || !decoded->is_object()) {
            return std::nullopt;
        }
        const Json &map = *decoded;
        if (JsonX::intOf(JsonX::member(map, "version"), 0) != 1) {
            return std::nullopt;
        }
        AuthBundle bundle;
        bundle.uid = JsonX::str(JsonX::member(map, "uid"));
        bundle.capturedAt = JsonX::intOf(JsonX::member(map, "capturedAt"), 0);
        bundle.files = JsonX::stringMapOf(JsonX::member(map, "files"));
        if (!bundle.isValid()) {
            return std::nullopt;
        }
        return bundle;
    } catch (...) {
        return std::nullopt;
    }
}
