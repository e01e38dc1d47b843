#include "ui/account_display.h"
#include "ui/app_theme.h"
#include "ui/app_version_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace AccountDisplay;

namespace {

AccountProfile profile(const QString &uid, const QString &nickname)
{
    AccountProfile result;
    result.uid = uid;
    result.nickname = nickname;
    return result;
}

void expectColor(const QColor &actual, QRgb expected)
{
    EXPECT_NEAR(actual.red(), qRed(expected), 1);
    EXPECT_NEAR(actual.green(), qGreen(expected), 1);
    EXPECT_NEAR(actual.blue(), qBlue(expected), 1);
    EXPECT_EQ(actual.alpha(), 255);
}

} // namespace

TEST(AccountDisplayTest, DisplayNamesAndAvatars)
{
    struct Case {
        QString uid;
        QString nickname;
        QString name;
        QString avatar;
    };
    const QList<Case> cases = {
        {"0123456789abc", "   ", "WorkBuddy 01234567...", "W"},
        {"abc", "", "WorkBuddy abc", "W"},
        {"12345678", "", "WorkBuddy 12345678", "W"},
        {"u1", " 林晓 ", "林晓", "林"},
        {"u2", "lowercase", "lowercase", "l"},
        {"u3", QString::fromUtf8("\xF0\x9F\x98\x80x"), QString::fromUtf8("\xF0\x9F\x98\x80x"),
         QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const Case &c : cases) {
        const QString name = displayName(profile(c.uid, c.nickname));
        EXPECT_EQ(name, c.name) << c.uid.toStdString();
        EXPECT_EQ(avatarText(name), c.avatar) << c.uid.toStdString();
    }
}

TEST(AccountDisplayTest, CapitalizedChipValues)
{
    const QList<std::pair<std::optional<QString>, QString>> cases = {
        {QString("personal"), "Personal"},
        {QString(" pro "), "Pro"},
        {QString("Team"), "Team"},
        {QString("éclair"), "Éclair"},
        {QString("   "), "--"},
        {QString(), "--"},
        {std::nullopt, "--"},
        {QString("企业版"), "企业版"},
    };
    for (const auto &[value, expected] : cases) {
        EXPECT_EQ(capitalized(value), expected) << value.value_or("<none>").toStdString();
    }
}

TEST(AccountDisplayTest, CreditsFigures)
{
    const QList<std::pair<std::optional<double>, QString>> cases = {
        {1234.5, "1235"},
        {-0.5, "-1"},
        {2.5, "3"},
        {0.4, "0"},
        {-0.4, "0"},
        {86.0, "86"},
        {1e12, "1000000000000"},
        {std::nullopt, "----"},
        {std::numeric_limits<double>::quiet_NaN(), "----"},
        {std::numeric_limits<double>::infinity(), "----"},
    };
    for (const auto &[credits, expected] : cases) {
        EXPECT_EQ(creditsText(credits), expected);
    }
}

TEST(AccountDisplayTest, BannerTextDropsOnlyALeadingPlainExceptionPrefix)
{
    const QList<std::pair<QString, QString>> cases = {
        {"Exception: 切换账号失败。", "切换账号失败。"},
        {"  Exception:\t  spaced  ", "spaced"},
        {"Exception:", ""},
        {"Bad state: 无法读取用户目录。", "Bad state: 无法读取用户目录。"},
        {"FileSystemException: Rename failed, path = '/x'", "FileSystemException: Rename failed, path = '/x'"},
        {"note Exception: inside", "note Exception: inside"},
    };
    for (const auto &[text, expected] : cases) {
        EXPECT_EQ(bannerErrorText(text), expected) << text.toStdString();
    }
}

TEST(AccountDisplayTest, Fnv1aOverUtf16Units)
{
    EXPECT_EQ(fnv1a32(""), 2166136261u);
    EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
    EXPECT_EQ(fnv1a32("abc"), 0x1A47E90Bu);
    // One UTF-16 unit per BMP character, not its UTF-8 bytes.
    EXPECT_EQ(fnv1a32(QStringLiteral("林")), (2166136261u ^ 0x6797u) * 16777619u);
}

TEST(AccountDisplayTest, PalettesFollowTheHslTable)
{
    ASSERT_EQ(accountPalettes().size(), 50);
    const AccountPalette first = accountPalettes().at(0);
    expectColor(first.colors[0], qRgb(233, 158, 139)); // hsl(12, 0.68, 0.73)
    expectColor(first.ink, qRgb(132, 47, 26));         // hsl(12, 0.67, 0.31)
    expectColor(first.colors[1], QColor::fromHslF(54 / 360.0f, 0.66f, 0.78f).rgb());
    expectColor(first.colors[2], QColor::fromHslF(100 / 360.0f, 0.70f, 0.74f).rgb());
    // Palette 1: h = 149.507764, v = 0.016.
    const AccountPalette second = accountPalettes().at(1);
    expectColor(second.colors[0], QColor::fromHslF(float(149.507764 / 360), 0.68f, 0.746f).rgb());
    expectColor(second.colors[1], QColor::fromHslF(float((149.507764 + 47) / 360), 0.66f, 0.772f).rgb());
    expectColor(second.colors[2], QColor::fromHslF(float((149.507764 + 92) / 360), 0.70f, 0.748f).rgb());
}

TEST(AccountDisplayTest, PaletteAssignment)
{
    EXPECT_EQ(assignPalettes({"abc"}), QList<int>({31}));

    // Three uids sharing one home number get three palettes, the first keeping the home one.
    QStringList sameHome;
    const quint32 home = fnv1a32("u0") % paletteCount;
    for (int i = 0; sameHome.size() < 3; ++i) {
        const QString uid = QStringLiteral("u%1").arg(i);
        if (fnv1a32(uid) % paletteCount == home) {
            sameHome.append(uid);
        }
    }
    const int h = static_cast<int>(home);
    EXPECT_EQ(assignPalettes(sameHome), QList<int>({h, (h + 1) % 50, (h + 2) % 50}));

    // 51 accounts: the first 50 take every palette once, the 51st shares its home palette.
    QStringList many;
    for (int i = 0; i < 51; ++i) {
        many.append(QStringLiteral("account-%1").arg(i));
    }
    const QList<int> assigned = assignPalettes(many);
    EXPECT_EQ(QSet<int>(assigned.begin(), assigned.begin() + 50).size(), 50);
    EXPECT_EQ(assigned.at(50), static_cast<int>(fnv1a32(many.at(50)) % paletteCount));
}

TEST(AccountDisplayTest, GridAndSidebarLayout)
{
    EXPECT_EQ(gridColumns(976), 3);
    EXPECT_EQ(gridColumns(975), 2);
    EXPECT_EQ(gridColumns(616), 2);
    EXPECT_EQ(gridColumns(615), 1);
    EXPECT_DOUBLE_EQ(cardWidth(976, 3, 16), (960.0 - 32) / 3);
    EXPECT_DOUBLE_EQ(cardWidth(500, 1, 14), 484);
    EXPECT_EQ(sidebarWidth(959), 208);
    EXPECT_EQ(sidebarWidth(960), 224);
    EXPECT_EQ(sidebarWidth(1279), 224);
    EXPECT_EQ(sidebarWidth(1280), 240);
}

TEST(AppThemeTest, LightAndDarkRoles)
{
    const AppTheme light = buildLightTheme();
    const AppTheme dark = buildDarkTheme();
    EXPECT_EQ(light, buildLightTheme());
    EXPECT_FALSE(light.dark);
    EXPECT_TRUE(dark.dark);
    EXPECT_EQ(light.primary, QColor(0x246BFD));
    EXPECT_EQ(dark.primary, QColor(0x246BFD));
    EXPECT_EQ(light.error, QColor(0xD92D20));
    EXPECT_EQ(dark.error, QColor(0xFF6961));
    EXPECT_EQ(light.surface, QColor(Qt::white));
    EXPECT_EQ(dark.surface, QColor(0x20242A));
    EXPECT_EQ(light.onSurface, QColor(0x20242A));
    EXPECT_EQ(dark.onSurface, QColor(0xF2F4F7));
    EXPECT_EQ(light.windowBackground, QColor(0xF3F6FA));
    EXPECT_EQ(dark.windowBackground, QColor(0x15191E));
    EXPECT_EQ(light.secondaryText, QColor(0x6C7480));
    EXPECT_EQ(dark.secondaryText, QColor(0xA9B1BC));
    EXPECT_EQ(dark.outline, QColor(0x353B44));
    EXPECT_TRUE(isDarkWindowColor(QColor(0x1E1E1E)));
    EXPECT_FALSE(isDarkWindowColor(QColor(0xEFEFEF)));
}

TEST(AppVersionTest, BothTextsAreNeededForTheLabel)
{
    AppVersionModel model;
    model.setVersion(QStringLiteral(" 1.2.3 "));
    model.setBuild(QStringLiteral("45"));
    EXPECT_TRUE(model.known());
    EXPECT_EQ(model.text(), "v1.2.3");
    const std::pair<QString, QString> hidden[] = {{"1.2.3", ""}, {"1.2.3", "  "}, {"", "45"}, {"", ""}};
    for (const auto &[version, build] : hidden) {
        AppVersionModel partial;
        partial.setVersion(version);
        partial.setBuild(build);
        EXPECT_FALSE(partial.known()) << version.toStdString() << "/" << build.toStdString();
        EXPECT_EQ(partial.text(), QString());
    }
}
