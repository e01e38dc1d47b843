// AuthBundle::isSafeRelativePath and isSafeUid against the rules written out plainly, and
// the point of the path rule: a safe path joined under a directory stays inside it.
#include "fuzz_support.h"

#include "data/models/auth_bundle.h"

#include <QDir>
#include <QStringList>

#include <cstring>

namespace {

// POSIX normal form: no empty or "." components, ".." folds into its parent where it can.
QString posixNormal(const QString &path)
{
    // For example, "a/./b/../c" becomes "a/c", "../x" stays "../x" because a leading ".." in a
    // relative path is kept, "/../x" becomes "/x", and "" becomes ".".
    const bool absolute = path.startsWith(u'/');
    QStringList kept;
    for (const QString &component : path.split(u'/')) {
        if (component.isEmpty() || component == u".") {
            continue;
        }
        if (component == u".." && !kept.isEmpty() && kept.last() != u"..") {
            kept.removeLast();
        } else if (component == u".." && absolute) {
            continue;
        } else {
            kept.append(component);
        }
    }
    const QString joined = kept.join(u'/');
    if (absolute) {
        return u'/' + joined;
    }
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

bool expectedSafePath(const QString &path)
{
    // Empty text, NUL, any backslash and a leading slash are rejected before the path is
    // normalised.
    if (path.isEmpty() || path.contains(QChar(u'\0')) || path.contains(u'\\') || path.startsWith(u'/')) {
        return false;
    }
    // A drive prefix such as "C:/" or "c:\", with only an ASCII letter counting as the drive.
    const bool drive = path.size() >= 3 && path[0].unicode() < 128 && path[0].isLetter() && path[1] == u':' &&
                       (path[2] == u'/' || path[2] == u'\\');
    // Requiring the path to already be in normal form rejects "a//b", "a/./b", a trailing slash
    // and any ".." that folds.
    if (drive || posixNormal(path) != path) {
        return false;
    }
    // These forms survive normalisation unchanged, so they are rejected separately.
    if (path == u"." || path == u".." || path.startsWith(QStringLiteral("../"))) {
        return false;
    }
    // The first component must be exactly "Cookies" or "Local Storage".
    const QString root = path.section(u'/', 0, 0);
    return root == u"Cookies" || root == u"Local Storage";
}

bool expectedSafeUid(const QString &uid)
{
    // The first character must be an ASCII letter or digit; later characters may also be '_' or
    // '-'. The uid may be at most 128 characters long.
    const auto allowed = [](QChar c, bool first) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        return alnum || (!first && (u == '_' || u == '-'));
    };
    if (uid.isEmpty() || uid.size() > 128) {
        return false;
    }
    for (qsizetype i = 0; i < uid.size(); ++i) {
        if (!allowed(uid[i], i == 0)) {
            return false;
        }
    }
    return true;
}

void check(const QString &text)
{
    const bool safe = AuthBundle::isSafeRelativePath(text);
    FUZZ_CHECK(safe == expectedSafePath(text), Fuzz::quoted(text));
    if (safe) {
        const QString root = QStringLiteral("/vault/session");
        // cleanPath must leave the joined text unchanged, which means nothing folded and the path
        // stays under the root.
        const QString joined = QDir::cleanPath(root + u'/' + text);
        FUZZ_CHECK(joined.startsWith(root + u'/') && joined == root + u'/' + text, Fuzz::quoted(text));
    }
    FUZZ_CHECK(AuthBundle::isSafeUid(text) == expectedSafeUid(text), Fuzz::quoted(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(QString::fromUtf8(Fuzz::bytes(data, size)));
    // The same bytes as UTF-16 reach characters that UTF-8 input rarely forms.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size_t(utf16.size()) * sizeof(QChar));
    check(utf16);
    return 0;
}
