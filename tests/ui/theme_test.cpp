#include "ui/app_theme.h"
#include "ui/screens.h"

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QImage>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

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

TEST(ThemeTest, AskedWeightsGoToTheNearestFaceTheFamilyHas)
{
    const std::vector<int> regularAndBold = {400, 700};
    const struct {
        int asked;
        int drawn;
    } cases[] = {{400, 400}, {500, 400}, {600, 700}, {700, 700}, {800, 700}, {100, 400}, {900, 700}, {550, 550}};
    for (const auto &weight : cases) {
        EXPECT_EQ(nearestFontWeight(regularAndBold, weight.asked), weight.drawn) << weight.asked;
    }
    EXPECT_EQ(nearestFontWeight({}, 600), 600);
}

TEST(ThemeTest, TextAskedAtTheThemesWeightLooksAsAskedAtTheScreensOne)
{
    const MotionSettingStandIn system;
    const ThemeController theme;
    const QString family = theme.fontFamily();
    const std::vector<int> weights = fontWeights(family);
    ASSERT_FALSE(weights.empty()) << family.toStdString();
    const auto drawn = [&family](int weight) {
        QFont font(family);
        font.setPixelSize(20);
        font.setWeight(QFont::Weight(weight));
        QImage image(360, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("已保存账号 Tavrolin 1024"));
        return image;
    };
    QSet<int> asked;
    for (const int weight : {400, 500, 600, 700, 800}) {
        const int drawnWeight = theme.fontWeight(weight);
        asked.insert(drawnWeight);
        EXPECT_TRUE(drawn(drawnWeight) == drawn(weight)) << weight << " asked as " << drawnWeight;
    }
    // Each face is asked at one weight only.
    EXPECT_LE(asked.size(), weights.size());
}

TEST(ThemeTest, WithAlphaMakesTheColourQtRgbaMakes)
{
    // The screens make translucent forms with the theme's helper; it must give the very colour
    // Qt.rgba gives from the same parts, also for opacities outside 0..1 (the tilt's OutBack
    // curve overshoots) and for a base colour that is itself translucent.
    const MotionSettingStandIn system;
    system.setReduceMotion(true);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tavrolin
        QtObject {
            property color base
            property real alpha
            readonly property color made: Theme.withAlpha(base, alpha)
            readonly property color expected: Qt.rgba(base.r, base.g, base.b, alpha)
            readonly property bool reducing: Theme.reduceMotion
        }
    )",
                      Screens::url(u"ThemeProbe.qml"));
    const std::unique_ptr<QObject> probe(component.create());
    ASSERT_NE(probe, nullptr) << component.errorString().toStdString();

    const AppTheme light = buildLightTheme();
    for (const QColor &base : {light.primary, light.disabled, ThemeController::cardInk()}) {
        for (const double alpha : {0.46, 0.9, 0.0, 1.0, 1.3, -0.2}) {
            probe->setProperty("base", base);
            probe->setProperty("alpha", alpha);
            const QColor made = probe->property("made").value<QColor>();
            const QColor expected = probe->property("expected").value<QColor>();
            EXPECT_EQ(made, expected) << base.name(QColor::HexArgb).toStdString() << " at " << alpha << ": "
                                      << made.name(QColor::HexArgb).toStdString() << " instead of "
                                      << expected.name(QColor::HexArgb).toStdString();
            EXPECT_EQ(made.rgb(), base.rgb());
        }
    }
    // The theme's reading of the system setting ends before the engine goes with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe->property("reducing").toBool(); }, patience));
}

TEST(ThemeTest, AppTextSetsTheThemesFamilyAtTheAskedSizeAndTheNearestWeight)
{
    const MotionSettingStandIn system;
    system.setReduceMotion(true);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Tavrolin
        Item {
            readonly property var plain: AppText {}
            readonly property var heading: AppText { size: Theme.fontHeading; weight: 600 }
            readonly property bool reducing: Theme.reduceMotion
        }
    )",
                      Screens::url(u"AppTextProbe.qml"));
    const std::unique_ptr<QObject> probe(component.create());
    ASSERT_NE(probe, nullptr) << component.errorString().toStdString();

    const ThemeController theme;
    const QFont plain = probe->property("plain").value<QObject *>()->property("font").value<QFont>();
    EXPECT_EQ(plain.family(), theme.fontFamily());
    EXPECT_EQ(plain.pixelSize(), ThemeController::fontBody());
    EXPECT_EQ(plain.weight(), theme.fontWeight(QFont::Normal));
    const QFont heading = probe->property("heading").value<QObject *>()->property("font").value<QFont>();
    EXPECT_EQ(heading.family(), theme.fontFamily());
    EXPECT_EQ(heading.pixelSize(), ThemeController::fontHeading());
    EXPECT_EQ(heading.weight(), theme.fontWeight(600));
    // The theme's reading of the system setting ends before the engine goes with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe->property("reducing").toBool(); }, patience));
}

TEST(ThemeTest, TheScreensNameNothingTheThemeLacks)
{
    // QML reads a name the theme lacks as undefined; a radius, margin or font size bound to it
    // keeps its default, with no more than a warning at run time.
    const QMetaObject &theme = ThemeController::staticMetaObject;
    QSet<QString> names;
    for (int i = 0; i < theme.propertyCount(); ++i) {
        names.insert(QString::fromLatin1(theme.property(i).name()));
    }
    for (int i = 0; i < theme.methodCount(); ++i) {
        names.insert(QString::fromLatin1(theme.method(i).name()));
    }

    const QRegularExpression themeUse(QStringLiteral(R"(\bTheme\.(\w+))"));
    int screens = 0;
    QDirIterator files(QStringLiteral(":/Tavrolin"), {QStringLiteral("*.qml")});
    while (files.hasNext()) {
        QFile screen(files.next());
        ASSERT_TRUE(screen.open(QIODevice::ReadOnly)) << screen.fileName().toStdString();
        ++screens;
        const QString text = QString::fromUtf8(screen.readAll());
        for (const QRegularExpressionMatch &use : themeUse.globalMatch(text)) {
            EXPECT_TRUE(names.contains(use.captured(1)))
                << screen.fileName().toStdString() << " names Theme." << use.captured(1).toStdString();
        }
    }
    EXPECT_GT(screens, 0);
}
