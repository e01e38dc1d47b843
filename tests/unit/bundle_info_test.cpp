// What a Mac reads from the bundle: its information property list and the entitlements the
// hardened runtime is signed with, as the build makes them.
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A top-level plist dictionary: each key with its value's element name and text.
struct PlistValue {
    QString type;
    QString text;
    bool operator==(const PlistValue &) const = default;
};

void PrintTo(const PlistValue &value, std::ostream *out)
{
    *out << "<" << value.type.toStdString() << ">" << value.text.toStdString();
}

QMap<QString, PlistValue> readPlistDictionary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QMap<QString, PlistValue> entries;
    QXmlStreamReader xml(&file);
    QString key;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString name = xml.name().toString();
        if (name == QStringLiteral("plist") || name == QStringLiteral("dict")) {
            continue;
        }
        if (name == QStringLiteral("key")) {
            key = xml.readElementText();
        } else if (name == QStringLiteral("array")) {
            QStringList items;
            while (xml.readNextStartElement()) {
                items.append(xml.readElementText());
            }
            entries.insert(key, {name, items.join(u',')});
        } else {
            entries.insert(key, {name, xml.readElementText()});
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return entries;
}

PlistValue text(const char *value)
{
    return {QStringLiteral("string"), QString::fromUtf8(value)};
}

const PlistValue yes{QStringLiteral("true"), {}};

} // namespace

TEST(BundleInfoTest, TheInfoPropertyListHasWhatAMacAsksOfTheApp)
{
    const QMap<QString, PlistValue> info = readPlistDictionary(QStringLiteral(TAVROLIN_INFO_PLIST));
    EXPECT_EQ(info.value("CFBundleExecutable"), text("tavrolin"));
    EXPECT_EQ(info.value("CFBundleIdentifier"), text("dev.tavrolin.Tavrolin"));
    EXPECT_EQ(info.value("CFBundlePackageType"), text("APPL"));
    EXPECT_EQ(info.value("CFBundleIconFile"), text("AppIcon"));
    EXPECT_EQ(info.value("CFBundleShortVersionString"), text(TAVROLIN_VERSION));
    EXPECT_EQ(info.value("CFBundleVersion"), text(TAVROLIN_BUILD_NUMBER));
    EXPECT_EQ(info.value("LSMinimumSystemVersion"), text("11.0"));
    EXPECT_EQ(info.value("NSHighResolutionCapable"), yes);
    // The languages Tavrolin speaks, so that macOS shows its own menu items in them too.
    EXPECT_EQ(info.value("CFBundleDevelopmentRegion"), text("zh_CN"));
    EXPECT_EQ(info.value("CFBundleLocalizations"), (PlistValue{QStringLiteral("array"), QStringLiteral("zh_CN,en")}));
    // Without it the system refuses the quit sent to WorkBuddy, without even asking the user.
    const PlistValue appleEvents = info.value("NSAppleEventsUsageDescription");
    EXPECT_EQ(appleEvents.type, QStringLiteral("string"));
    EXPECT_TRUE(appleEvents.text.contains(QStringLiteral("WorkBuddy"))) << appleEvents.text.toStdString();
    for (auto entry = info.cbegin(); entry != info.cend(); ++entry) {
        EXPECT_FALSE(entry->text.contains(u'@') || entry->text.contains(QStringLiteral("${")))
            << entry.key().toStdString() << " was not filled in";
    }
}

TEST(BundleInfoTest, AnEnglishMacAsksForAppleEventsInEnglish)
{
    QFile strings(QStringLiteral(TAVROLIN_ENGLISH_INFO_STRINGS));
    ASSERT_TRUE(strings.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(strings.readAll());
    static const QRegularExpression entry(QStringLiteral(R"re(^"NSAppleEventsUsageDescription" = "([^"]+)";$)re"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = entry.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    EXPECT_TRUE(match.captured(1).contains(QStringLiteral("quit"))) << match.captured(1).toStdString();
}

TEST(BundleInfoTest, TheHardenedRuntimeMaySendAppleEvents)
{
    const QMap<QString, PlistValue> entitlements = readPlistDictionary(QStringLiteral(TAVROLIN_ENTITLEMENTS));
    EXPECT_EQ(entitlements.value("com.apple.security.automation.apple-events"), yes);
    EXPECT_EQ(entitlements.size(), 1);
}
