#include "data/models/auth_bundle.h"

#include "core/utils/base64.h"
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
    QSet<QString> paths;
    QSet<QString> roots;
    for (const auto &entry : files) {
        const QString &path = entry.first;
        // One path holds one content; a second would be lost in the stored form.
        if (!isSafeRelativePath(path) || paths.contains(path)) {
            return false;
        }
        paths.insert(path);
        roots.insert(firstComponent(path));
    }
    return roots.contains(cookiesRoot) && roots.contains(localStorageRoot);
}

QByteArray AuthBundle::encode() const
{
    // The same bytes as dumping the JSON tree, which would hold every file three times over.
    const auto quoted = [](const QString &text) { return QByteArray::fromStdString(Json(text.toStdString()).dump()); };
    QByteArray json =
        R"({"version":1,"uid":)" + quoted(uid) + R"(,"capturedAt":)" + QByteArray::number(capturedAt) + R"(,"files":{)";
    std::vector<QByteArray> keys;
    keys.reserve(files.size());
    qsizetype total = json.size() + 2;
    for (const auto &[path, content] : files) {
        keys.push_back(quoted(path));
        total += keys.back().size() + Base64::encodedSize(content.size()) + 4;
    }
    json.reserve(total);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) {
            json += ',';
        }
        json += keys[i] + ":\"";
        const QByteArray &content = files[i].second;
        const qsizetype at = json.size();
        json.resize(at + Base64::encodedSize(content.size()));
        Base64::encodeInto(content.constData(), content.size(), json.data() + at);
        json += '"';
    }
    json += "}}";
    return json;
}

namespace {

// A file member's base64 text; members that are not text read as their JSON text, as
// every other string map of the stored formats does.
std::string memberText(Json member)
{
    if (member.is_string()) {
        return std::move(member.get_ref<std::string &>());
    }
    if (member.is_object() || member.is_array()) {
        return member.dump();
    }
    return JsonX::str(&member).toStdString();
}

} // namespace

std::optional<AuthBundle> AuthBundle::tryDecode(QByteArray utf8)
{
    try {
        Json map = JsonX::decodeLarge(std::move(utf8));
        if (!map.is_object()) {
            return std::nullopt;
        }
        if (JsonX::intOf(JsonX::member(map, "version"), 0) != 1) {
            return std::nullopt;
        }
        AuthBundle bundle;
        bundle.uid = JsonX::str(JsonX::member(map, "uid"));
        bundle.capturedAt = JsonX::intOf(JsonX::member(map, "capturedAt"), 0);
        const auto filesMember = map.find("files");
        if (filesMember == map.end() || !filesMember->is_object()) {
            return std::nullopt;
        }
        for (auto &[path, member] : filesMember->items()) {
            std::string text = memberText(std::move(member));
            // Each file's text goes as soon as its bytes are out, so the tree never
            // coexists with all of the decoded files.
            member = nullptr;
            auto bytes = Base64::decodeStrict(QByteArrayView(text.data(), qsizetype(text.size())));
            if (!bytes) {
                return std::nullopt;
            }
            bundle.files.emplace_back(QString::fromStdString(path), std::move(*bytes));
        }
        if (!bundle.isValid()) {
            return std::nullopt;
        }
        return bundle;
    } catch (...) {
        return std::nullopt;
    }
}
