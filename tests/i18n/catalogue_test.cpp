// The committed catalogue against the sources: lupdate reads them as update_translations does,
// into a catalogue of its own, and every text it finds must be in i18n/tavrolin_en.ts, finished
// and with the placeholders of its source; the catalogue holds nothing the sources no longer use.
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

struct MessageKey {
    QString context;
    QString source;
    QString comment;

    friend bool operator<(const MessageKey &a, const MessageKey &b)
    {
        return std::tie(a.context, a.source, a.comment) < std::tie(b.context, b.source, b.comment);
    }
};

struct Message {
    // "", "unfinished", "vanished" or "obsolete".
    QString type;
    // One text, or one per plural form.
    QStringList translations;
    bool numerus = false;
};

struct Catalogue {
    QString language;
    QString sourceLanguage;
    QMap<MessageKey, Message> messages;
};

Message readMessage(QXmlStreamReader &xml, QString context, MessageKey &key)
{
    Message message;
    message.numerus = xml.attributes().value(QStringLiteral("numerus")) == QStringLiteral("yes");
    key.context = std::move(context);
    while (xml.readNextStartElement()) {
        if (xml.name() == QStringLiteral("source")) {
            key.source = xml.readElementText();
        } else if (xml.name() == QStringLiteral("comment")) {
            key.comment = xml.readElementText();
        } else if (xml.name() == QStringLiteral("translation")) {
            message.type = xml.attributes().value(QStringLiteral("type")).toString();
            if (message.numerus) {
                while (xml.readNextStartElement()) {
                    message.translations.append(xml.readElementText());
                }
            } else {
                message.translations.append(xml.readElementText());
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return message;
}

std::optional<Catalogue> readCatalogue(const QString &path, QString &problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read ") + path;
        return std::nullopt;
    }
    Catalogue catalogue;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QStringLiteral("TS")) {
        problem = path + QStringLiteral(" is no Qt Linguist catalogue");
        return std::nullopt;
    }
    catalogue.language = xml.attributes().value(QStringLiteral("language")).toString();
    catalogue.sourceLanguage = xml.attributes().value(QStringLiteral("sourcelanguage")).toString();
    while (xml.readNextStartElement()) {
        if (xml.name() != QStringLiteral("context")) {
            xml.skipCurrentElement();
            continue;
        }
        QString context;
        while (xml.readNextStartElement()) {
            if (xml.name() == QStringLiteral("name")) {
                context = xml.readElementText();
            } else if (xml.name() == QStringLiteral("message")) {
                MessageKey key;
                Message message = readMessage(xml, context, key);
                catalogue.messages.insert(key, std::move(message));
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    if (xml.hasError()) {
        problem = path + QStringLiteral(": ") + xml.errorString();
        return std::nullopt;
    }
    return catalogue;
}

// %1 … %99 and %n, as a translation must keep them.
QSet<QString> placeholdersOf(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:L?[1-9][0-9]?|n)"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : placeholder.globalMatch(text)) {
        found.insert(match.captured());
    }
    return found;
}

QString described(const MessageKey &key)
{
    QString source = key.source.left(60);
    source.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return key.context + QStringLiteral(" \"") + source + QLatin1Char('"');
}

// What lupdate finds in the sources today, in a catalogue of its own.
std::optional<Catalogue> scanSources(const QString &directory, QString &problem)
{
    const QString scanned = directory + QStringLiteral("/scanned_en.ts");
    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start(QStringLiteral(TAVROLIN_LUPDATE_PATH),
                  {QStringLiteral("-silent"), QStringLiteral("-source-language"), QStringLiteral("zh_CN"),
                   QStringLiteral("-target-language"), QStringLiteral("en"), QStringLiteral("-locations"),
                   QStringLiteral("none"), QStringLiteral("@") + QStringLiteral(TAVROLIN_TRANSLATED_SOURCES_LIST),
                   QStringLiteral("-ts"), scanned});
    if (!lupdate.waitForFinished(120000) || lupdate.exitStatus() != QProcess::NormalExit || lupdate.exitCode() != 0) {
        lupdate.kill();
        lupdate.waitForFinished();
        problem = QStringLiteral("lupdate failed: ") + QString::fromUtf8(lupdate.readAll());
        return std::nullopt;
    }
    return readCatalogue(scanned, problem);
}

QStringList problemsOf(const Catalogue &committed, const Catalogue &scanned)
{
    QStringList problems;
    if (committed.sourceLanguage != QStringLiteral("zh_CN") || committed.language != QStringLiteral("en")) {
        problems.append(QStringLiteral("the catalogue must translate zh_CN into en"));
    }
    for (auto it = scanned.messages.cbegin(); it != scanned.messages.cend(); ++it) {
        const auto found = committed.messages.constFind(it.key());
        if (found == committed.messages.cend()) {
            problems.append(QStringLiteral("missing: ") + described(it.key()));
            continue;
        }
        const Message &message = found.value();
        if (!message.type.isEmpty()) {
            problems.append(message.type + QStringLiteral(": ") + described(it.key()));
        }
        if (message.numerus != it.value().numerus) {
            problems.append(QStringLiteral("plural forms differ from the source's: ") + described(it.key()));
        }
        const QSet<QString> expected = placeholdersOf(it.key().source);
        for (const QString &translation : message.translations) {
            if (translation.trimmed().isEmpty()) {
                problems.append(QStringLiteral("empty translation: ") + described(it.key()));
            } else if (placeholdersOf(translation) != expected && !message.numerus) {
                problems.append(QStringLiteral("placeholders differ from the source's: ") + described(it.key()));
            }
        }
        if (message.translations.isEmpty()) {
            problems.append(QStringLiteral("no translation: ") + described(it.key()));
        }
    }
    for (auto it = committed.messages.cbegin(); it != committed.messages.cend(); ++it) {
        if (!scanned.messages.contains(it.key())) {
            problems.append(QStringLiteral("no longer in the sources: ") + described(it.key()));
        }
    }
    return problems;
}

TEST(TranslationCatalogue, HoldsEveryTextOfTheSourcesTranslatedAndNothingElse)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QString problem;
    const std::optional<Catalogue> scanned = scanSources(directory.path(), problem);
    ASSERT_TRUE(scanned) << problem.toStdString();
    // The scan reads the sources, not nothing: the command line's help alone is a text.
    ASSERT_GT(scanned->messages.size(), 100);
    const std::optional<Catalogue> committed = readCatalogue(QStringLiteral(TAVROLIN_CATALOGUE_EN), problem);
    ASSERT_TRUE(committed) << problem.toStdString();

    const QStringList problems = problemsOf(*committed, *scanned);
    EXPECT_TRUE(problems.isEmpty()) << "i18n/tavrolin_en.ts is out of step with the sources; run "
                                       "`cmake --build build --target update_translations` and translate:\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
