#include "ui/app_theme.h"

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

constexpr int patience = 30000;

// Stands in for the system's settings readers (macOS `defaults`, the desktop's `gsettings`)
// on PATH, answering whatever the test last chose.
class MotionSettingStandIn {
public:
    MotionSettingStandIn() : m_previousPath(qgetenv("PATH"))
    {
        writeReader(QStringLiteral("defaults"), QStringLiteral("reduce-motion"));
        writeReader(QStringLiteral("gsettings"), QStringLiteral("enable-animations"));
        setReduceMotion(false);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_previousPath);
    }
    MotionSettingStandIn(const MotionSettingStandIn &) = delete;
    MotionSettingStandIn &operator=(const MotionSettingStandIn &) = delete;
    ~MotionSettingStandIn() { qputenv("PATH", m_previousPath); }

    void setReduceMotion(bool reduce) const
    {
        write(QStringLiteral("reduce-motion"), reduce ? "1\n" : "0\n");
        write(QStringLiteral("enable-animations"), reduce ? "false\n" : "true\n");
    }

private:
    void writeReader(const QString &program, const QString &answerFile) const
    {
        const QString path = m_dir.filePath(program);
        write(program, "#!/bin/sh\ncat '" + QFile::encodeName(m_dir.filePath(answerFile)) + "'\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void write(const QString &name, const QByteArray &content) const
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir m_dir;
    QByteArray m_previousPath;
};

// The family each run of text is drawn in.
QStringList familiesDrawing(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        families.append(run.rawFont().familyName());
    }
    return families;
}

void becomeActive()
{
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &active);
}

} // namespace

TEST(ThemeTest, ReduceMotionIsReadAgainWhenTheAppBecomesActive)
{
    const MotionSettingStandIn system;
    system.setReduceMotion(true);
    ThemeController theme;
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.reduceMotion(); }, patience));

    system.setReduceMotion(false);
    becomeActive();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !theme.reduceMotion(); }, patience));

    system.setReduceMotion(true);
    becomeActive();
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme.reduceMotion(); }, patience));
}

TEST(ThemeTest, CharactersMissingFromTheUiFontComeFromTheFallbacksInOrder)
{
    // A Latin-only family; alone, the system would draw Chinese in its own CJK font.
    const QString latin = QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(QFontDatabase::hasFamily(latin));
    const QStringList before = familiesDrawing(QStringLiteral("账号"), QFont(latin));
    ASSERT_EQ(before.size(), 1);
    ASSERT_NE(before.constFirst(), "Noto Serif CJK SC");

    // A family that is not installed is passed over, like PingFang SC off macOS.
    useFontFallbacks({latin, QStringLiteral("No Such Family"), QStringLiteral("Noto Serif CJK SC")});
    EXPECT_EQ(familiesDrawing(QStringLiteral("账号"), QFont(latin)), QStringList({"Noto Serif CJK SC"}));
    EXPECT_EQ(familiesDrawing(QStringLiteral("ab"), QFont(latin)), QStringList({latin}));
}
