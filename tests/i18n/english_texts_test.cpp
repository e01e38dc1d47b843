// The texts in the language the host chooses: English for any locale but a Chinese one, with
// the forms of the errors kept as they are in every language.
#include "core/errors.h"
#include "data/secure/crypto_service.h"
#include "facade/account_texts.h"
#include "qt_print.h"
#include "translations.h"
#include "ui/usage_statistics_display.h"

#include <gtest/gtest.h>

namespace {

// Each test leaves the program in Chinese, as every test program runs.
class EnglishTextsTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(installTranslations(QLocale(QLocale::Chinese, QLocale::China))); }
};

AccountProfile namedAccount()
{
    AccountProfile profile;
    profile.uid = QStringLiteral("0d4f2c9e-1111-4000-8000-000000000000");
    profile.nickname = QStringLiteral("林晓");
    return profile;
}

TEST_F(EnglishTextsTest, EveryLocaleButAChineseOneGetsEnglish)
{
    struct Case {
        const char *locale;
        bool english;
    };
    for (const Case &c :
         {Case{"en_US", true}, Case{"en_GB", true}, Case{"de_DE", true}, Case{"ja_JP", true}, Case{"C", true},
          Case{"zh_CN", false}, Case{"zh_TW", false}, Case{"zh_HK", false}, Case{"zh_Hant_TW", false}}) {
        const bool english = installTranslations(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(english, c.english) << c.locale;
        EXPECT_EQ(AccountTexts::switchedText(namedAccount()),
                  english ? QStringLiteral("Switched to 林晓") : QStringLiteral("已切换到 林晓"))
            << c.locale;
    }
}

TEST_F(EnglishTextsTest, AnErrorKeepsItsFormAndTranslatesItsMessage)
{
    ASSERT_TRUE(installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    try {
        CryptoService::parseEnvelope("@@@@");
        ADD_FAILURE() << "no error for a text that is not base64";
    } catch (const AppError &error) {
        EXPECT_EQ(error.text(), QStringLiteral("FormatException: Not valid base64"));
    }
}

// The statistics' dates take the words of the language and its order of day, month and year.
TEST_F(EnglishTextsTest, DatesReadAsEachLanguageWritesThem)
{
    namespace Display = UsageStatisticsDisplay;
    const QDate friday(2025, 3, 14);
    const std::optional<Display::Peak> peak = Display::Peak{14, 12};
    for (const bool english : {false, true}) {
        ASSERT_EQ(installTranslations(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                              : QLocale(QLocale::Chinese, QLocale::Taiwan)),
                  english);
        EXPECT_EQ(Display::monthTitle(friday), english ? QStringLiteral("March 2025") : QStringLiteral("2025年3月"));
        EXPECT_EQ(Display::popoverDateLine(friday),
                  english ? QStringLiteral("Friday, March 14, 2025") : QStringLiteral("2025年3月14日 · 星期五"));
        EXPECT_EQ(Display::busiestDayText(peak, friday, false),
                  english ? QStringLiteral("Busiest day: March 14 · 12") : QStringLiteral("最高单日 3月14日 · 12"));
    }
}

} // namespace
