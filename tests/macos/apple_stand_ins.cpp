// What macOS's C library and Core Foundation do for the macOS platform files, done with
// Linux's means, so that those files run unchanged in the tests of the macOS personality.

#include "CoreFoundation/CoreFoundation.h"
#include "darwin_libc.h"
#include "malloc/malloc.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <mutex>

#include <malloc.h>
#include <sys/socket.h>

struct __CFString {
    QString text;
};

// std::map: its values never move, so the pointers handed out stay valid.
struct __CFBundle {
    std::map<QString, __CFString> strings;
};

namespace {

constexpr CFTypeID stringTypeId = 7;

// Every string handed out lives as long as the process, as CFSTR constants do on a Mac.
CFStringRef keptString(const QString &text)
{
    static std::mutex mutex;
    static std::map<QString, __CFString> kept;
    const std::lock_guard lock(mutex);
    return &kept.try_emplace(text, __CFString{text}).first->second;
}

// The string values of an Info.plist's top-level dictionary.
std::map<QString, __CFString> infoStrings(const QString &path)
{
    std::map<QString, __CFString> strings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return strings;
    }
    QXmlStreamReader reader(&file);
    if (!reader.readNextStartElement() || reader.name() != u"plist" || !reader.readNextStartElement() ||
        reader.name() != u"dict") {
        return strings;
    }
    QString key;
    while (reader.readNextStartElement()) {
        if (reader.name() == u"key") {
            key = reader.readElementText();
            continue;
        }
        if (reader.name() == u"string" && !key.isEmpty()) {
            strings.insert_or_assign(key, __CFString{reader.readElementText()});
        } else {
            reader.skipCurrentElement();
        }
        key.clear();
    }
    return strings;
}

} // namespace

extern "C" {

int getpeereid(int socket, uid_t *user, gid_t *group)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return -1;
    }
    *user = credentials.uid;
    *group = credentials.gid;
    return 0;
}

size_t malloc_zone_pressure_relief(malloc_zone_t *, size_t)
{
    ::malloc_trim(0);
    return 0;
}

CFTypeID CFGetTypeID(CFTypeRef value)
{
    // Strings are the only objects handed out here.
    return value != nullptr ? stringTypeId : 0;
}

CFTypeID CFStringGetTypeID(void)
{
    return stringTypeId;
}

CFIndex CFStringGetLength(CFStringRef text)
{
    return text->text.size();
}

void CFStringGetCharacters(CFStringRef text, CFRange range, UniChar *buffer)
{
    const QString part = text->text.mid(range.location, range.length);
    std::copy(part.utf16(), part.utf16() + part.size(), buffer);
}

CFStringRef __CFStringMakeConstantString(const char *text)
{
    return keptString(QString::fromUtf8(text));
}

// The main bundle's Info.plist: TAVROLIN_MAIN_BUNDLE_INFO names it, as the build made it, since
// a test program does not sit inside a bundle. Without it the bundle has no information.
CFBundleRef CFBundleGetMainBundle(void)
{
    static __CFBundle bundle{infoStrings(qEnvironmentVariable("TAVROLIN_MAIN_BUNDLE_INFO"))};
    return &bundle;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    const auto found = bundle->strings.find(key->text);
    return found != bundle->strings.end() ? &found->second : nullptr;
}

} // extern "C"
