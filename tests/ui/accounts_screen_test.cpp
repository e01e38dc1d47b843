#include "item_lookup.h"
#include "translations.h"
#include "facade/account_texts.h"
#include "facade/app_services.h"
#include "core/utils/fs.h"
#include "switch_scenario.h"
#include "temp_home.h"
#include "ui/account_display.h"
#include "ui/account_switcher_model.h"
#include "ui/app_startup.h"
#include "ui/app_theme.h"
#include "ui/screens.h"
#include "run_task.h"
#include "workbuddy_fixture.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int patience = 30000;
// WorkBuddy names accounts by UUID; the resolver ignores anything else.
const QString current = QStringLiteral("0f9c2a3e-aaaa-4bbb-8ccc-123456789abc");

struct Seed {
    QString uid;
    QString nickname;
    std::optional<QString> type;
    std::optional<QString> edition;
    std::optional<double> credits;
};

QStringList savedUids(const TempHome &home)
{
    AppServices services(home.paths());
    QStringList uids;
    for (const AccountProfile &profile : runTask(services.store().list())) {
        uids.append(profile.uid);
    }
    return uids;
}

} // namespace

class AccountsScreenTest : public ::testing::Test {
protected:
    void seed(const QList<Seed> &seeds, const std::optional<QString> &current)
    {
        AppServices services(home.paths());
        for (const Seed &s : seeds) {
            AccountProfile profile;
            profile.uid = s.uid;
            profile.nickname = s.nickname;
            profile.type = s.type;
            profile.editionType = s.edition;
            profile.createdAt = 1;
            runTask(services.store().save(profile, SwitchScenario::bundleFor(s.uid, "store")));
            if (s.credits) {
                runTask(services.store().saveCachedCredits(s.uid, *s.credits));
            }
        }
        if (current) {
            home.write(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json"),
                       QByteArray(R"({"primary":{"uid":")") + current->toUtf8() + "\"}}");
        }
    }

    void start(bool withVersion = true)
    {
        startup = std::make_unique<AppStartup>();
        engine = std::make_unique<QQmlApplicationEngine>();
        window = Screens::loadMainWindow(*engine, *startup, withVersion ? QStringLiteral("1.2.3") : QString(),
                                         withVersion ? QStringLiteral("45") : QString());
        ASSERT_EQ(engine->rootObjects().size(), 1);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patience));
        const int themeType = qmlTypeId("Tavrolin", 1, 0, "Theme");
        theme = engine->singletonInstance<ThemeController *>(themeType);
        ASSERT_NE(theme, nullptr);
        theme->setReduceMotion(false);
    }

    void TearDown() override
    {
        engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        startup.reset();
    }

    QQuickItem *rootItem() const
    {
        QQuickItem *root = window->contentItem();
        while (root->parentItem() != nullptr) {
            root = root->parentItem();
        }
        return root;
    }

    QQuickItem *find(const QString &name) const { return findVisibleItem(rootItem(), name); }

    QQuickItem *waitFor(const QString &name) const
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = find(name)) != nullptr; }, patience);
        return item;
    }

    QPoint scenePoint(QQuickItem *item, QPointF local) const { return item->mapToScene(local).toPoint(); }

    void click(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, scenePoint(item, {item->width() / 2, item->height() / 2}));
    }

    // Clicks until the element named shown appears. A control is disabled while the first load
    // runs, and a card may still be settling into place, so a single click can miss on a loaded
    // machine.
    QQuickItem *clickUntilShown(QQuickItem *item, const QString &shown) const
    {
        QQuickItem *result = nullptr;
        if (item == nullptr) {
            return result;
        }
        (void)QTest::qWaitFor(
            [&] {
                if (item->isEnabled()) {
                    click(item);
                }
                return QTest::qWaitFor([&] { return (result = find(shown)) != nullptr; }, 1000);
            },
            patience);
        return result;
    }

    // Rests the pointer on the middle of item until shown holds. Moves alternate by a pixel:
    // a move to where the pointer already is delivers no hover, and a card may still be
    // settling into place on a loaded machine.
    bool restPointerOn(QQuickItem *item, const std::function<bool()> &shown) const
    {
        if (item == nullptr) {
            return false;
        }
        bool nudge = false;
        return QTest::qWaitFor(
            [&] {
                nudge = !nudge;
                QTest::mouseMove(window, scenePoint(item, {item->width() / 2 + (nudge ? 1 : 0), item->height() / 2}));
                return QTest::qWaitFor(shown, 1500);
            },
            patience);
    }

    // Texts of the popups on screen (tooltips, dialogs) once they have faded in fully.
    QStringList shownPopupTexts() const
    {
        QStringList texts;
        const QList<QQuickItem *> layers = rootItem()->childItems();
        for (QQuickItem *layer : layers) {
            if (!QByteArray(layer->metaObject()->className()).contains("Overlay")) {
                continue;
            }
            for (QQuickItem *popup : layer->childItems()) {
                if (popup->isVisible() && popup->opacity() > 0.99) {
                    collectTexts(popup, texts);
                }
            }
        }
        return texts;
    }

    static void collectTexts(QQuickItem *item, QStringList &texts)
    {
        if (!item->isVisible() || item->opacity() == 0) {
            return;
        }
        if (const QString text = item->property("text").toString(); !text.isEmpty()) {
            texts.append(text);
        }
        for (QQuickItem *child : item->childItems()) {
            collectTexts(child, texts);
        }
    }

    bool toolTipShows(QQuickItem *item, const QString &text) const
    {
        return restPointerOn(item, [&] { return shownPopupTexts().contains(text); });
    }

    // The colour on screen at a point of item.
    QColor pixelOf(QQuickItem *item, QPointF local) const
    {
        const QImage frame = window->grabWindow();
        const QPointF at = item->mapToScene(local) * window->devicePixelRatio();
        return frame.pixelColor(at.toPoint());
    }

    // The named control that has the keyboard's focus (an icon button's name is on its wrapper).
    QString focusedControl() const
    {
        for (QQuickItem *item = window->activeFocusItem(); item != nullptr; item = item->parentItem()) {
            if (!item->objectName().isEmpty()) {
                return item->objectName();
            }
        }
        return {};
    }

    // Whether the focus ring is on screen around the focused control: the ring is shown and
    // its colour is drawn just outside the control's left edge.
    bool focusRingShown() const
    {
        QQuickItem *focused = window->activeFocusItem();
        if (focused == nullptr) {
            return false;
        }
        QQuickItem *ring = findVisibleItem(focused, QStringLiteral("focus-ring"));
        return ring != nullptr && ring->isVisible() &&
               pixelOf(focused, {-2, focused->height() / 2}) == theme->focusRing();
    }

    void press(Qt::Key key) const { QTest::keyClick(window, key); }

    // Tabs round until the named control has the focus.
    bool tabTo(const QString &name) const
    {
        for (int step = 0; step < 20 && focusedControl() != name; ++step) {
            press(Qt::Key_Tab);
        }
        return focusedControl() == name;
    }

    AccountSwitcherModel *model() const
    {
        QQuickItem *page = waitFor(QStringLiteral("account-switcher-page"));
        return page ? qobject_cast<AccountSwitcherModel *>(page->property("model").value<QObject *>()) : nullptr;
    }

    static QString textOf(QQuickItem *item)
    {
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    TempHome home;
    std::unique_ptr<AppStartup> startup;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    ThemeController *theme = nullptr;
};

TEST_F(AccountsScreenTest, WithoutHomeTheStartupErrorPageShows)
{
    const QByteArray previous = qgetenv("HOME");
    qputenv("HOME", "");
    start();
    qputenv("HOME", previous);
    EXPECT_EQ(textOf(waitFor(QStringLiteral("startup-error-title"))), "Tavrolin 无法启动");
    EXPECT_EQ(textOf(find(QStringLiteral("startup-error-text"))), "Bad state: 无法读取用户目录。");
    EXPECT_EQ(find(QStringLiteral("account-switcher-page")), nullptr);
    EXPECT_EQ(window->title(), QString());
    EXPECT_EQ(window->minimumSize(), QSize(880, 560));
    EXPECT_EQ(window->size(), QSize(980, 660));
}

TEST_F(AccountsScreenTest, CardsShowNamesChipsCreditsPalettesAndTheCurrentAccount)
{
    seed({{"abc", "  ", std::nullopt, std::nullopt, std::nullopt},
          {current, "", QString("personal"), QString("pro"), 1234.5},
          {"demo-b", "Bob", QString("team"), std::nullopt, -0.5}},
         current);
    start();
    ASSERT_NE(waitFor(QStringLiteral("account-card-demo-b")), nullptr);

    EXPECT_EQ(textOf(find("account-credits-" + current)), "1235");
    EXPECT_EQ(textOf(find("account-credits-demo-b")), "-1");
    EXPECT_EQ(textOf(find("account-credits-abc")), "----");
    EXPECT_EQ(textOf(find("account-name-abc")), "WorkBuddy abc");
    EXPECT_EQ(textOf(find("account-name-" + current)), "WorkBuddy 0f9c2a3e...");
    EXPECT_EQ(textOf(find("account-avatar-" + current)), "W");
    EXPECT_EQ(textOf(find("account-name-demo-b")), "Bob");

    QQuickItem *type = find("account-type-" + current);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->property("value").toString(), "Personal");
    EXPECT_EQ(type->property("toolTipText").toString(), "账号类型：Personal");
    EXPECT_EQ(find("subscription-type-demo-b")->property("value").toString(), "--");

    // Palettes: "abc" keeps its home number 31; the rest follow the assignment rules.
    const QStringList uids = {"abc", current, "demo-b"};
    const QList<int> expected = AccountDisplay::assignPalettes(uids);
    EXPECT_EQ(expected.constFirst(), 31);
    for (int i = 0; i < uids.size(); ++i) {
        const QVariantList colors = find("account-card-" + uids.at(i))->property("colors").toList();
        ASSERT_EQ(colors.size(), 3);
        EXPECT_EQ(colors.at(0).value<QColor>(), AccountDisplay::accountPalettes().at(expected.at(i)).colors[0]);
        EXPECT_EQ(colors.at(2).value<QColor>(), AccountDisplay::accountPalettes().at(expected.at(i)).colors[2]);
    }

    // Only the current account has the badge, no switch button and a locked delete button.
    QQuickItem *badge = find("current-account-indicator");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(find("account-card-" + current)->isAncestorOf(badge));
    EXPECT_EQ(find("switch-account-" + current), nullptr);
    ASSERT_NE(find("switch-account-demo-b"), nullptr);
    EXPECT_FALSE(find("delete-account-" + current)->isEnabled());
    EXPECT_EQ(find("delete-account-" + current)->property("toolTipText").toString(), "当前账号不能删除");
    EXPECT_TRUE(find("delete-account-demo-b")->isEnabled());
    EXPECT_EQ(find("delete-account-demo-b")->property("toolTipText").toString(), "删除账号");
    EXPECT_EQ(find("account-card-" + current)->property("borderWidth").toReal(), 2);
    EXPECT_EQ(find("account-card-demo-b")->property("borderWidth").toReal(), 1);

    // Below 620 of height the grid tightens: lower cards.
    QQuickItem *tilt = find("account-tilt-demo-b")->parentItem();
    EXPECT_EQ(tilt->height(), 178);
    window->resize(980, 580);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tilt->height() == 158; }, patience));
}

TEST_F(AccountsScreenTest, AFailedSwitchDisablesControlsWhileBusyThenShowsTheErrorAndKeepsTheData)
{
    seed({{current, "Ann", QString("personal"), QString("pro"), 10},
          {"demo-b", "Bob", QString("team"), QString("free"), 20}},
         current);
    start();
    AccountSwitcherModel *switcher = model();
    ASSERT_NE(switcher, nullptr);
    ASSERT_NE(waitFor("switch-account-demo-b"), nullptr);

    struct Snapshot {
        QString switchText;
        bool switchEnabled = true;
        bool deleteEnabled = true;
        bool addEnabled = true;
        bool busyBarShown = false;
        bool navigationEnabled = false;
    };
    std::optional<Snapshot> whileBusy;
    QObject::connect(switcher, &AccountSwitcherModel::busyChanged, window, [&] {
        if (switcher->busy() && !whileBusy) {
            whileBusy = Snapshot{textOf(find("switch-account-demo-b")),
                                 find("switch-account-demo-b")->isEnabled(),
                                 find("delete-account-demo-b")->isEnabled(),
                                 find("add-account-card")->isEnabled(),
                                 find("busy-bar") != nullptr,
                                 find("nav-statistics")->isEnabled()};
        }
    });

    click(find("switch-account-demo-b"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return whileBusy && !switcher->busy(); }, patience));
    EXPECT_EQ(whileBusy->switchText, "切换中");
    EXPECT_FALSE(whileBusy->switchEnabled);
    EXPECT_FALSE(whileBusy->deleteEnabled);
    EXPECT_FALSE(whileBusy->addEnabled);
    EXPECT_TRUE(whileBusy->busyBarShown);
    EXPECT_TRUE(whileBusy->navigationEnabled);

    QQuickItem *banner = waitFor("error-banner");
    ASSERT_NE(banner, nullptr);
    const QString shown = banner->property("text").toString();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.startsWith("Exception")) << shown.toStdString();
    EXPECT_EQ(shown, switcher->errorText());
    EXPECT_EQ(find("success-banner"), nullptr);

    // The previous data stays, the controls come back.
    EXPECT_NE(find("current-account-indicator"), nullptr);
    EXPECT_TRUE(find("account-card-" + current)->isAncestorOf(find("current-account-indicator")));
    EXPECT_EQ(textOf(find("switch-account-demo-b")), "切换");
    EXPECT_TRUE(find("switch-account-demo-b")->isEnabled());
    EXPECT_EQ(find("busy-bar"), nullptr);

    // The banner's close button is in the Tab order too.
    EXPECT_TRUE(tabTo("banner-close"));
    click(find("banner-close"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("error-banner") == nullptr; }, patience));
}

TEST_F(AccountsScreenTest, DeleteAsksFirstThenRemovesTheSavedAccount)
{
    seed({{current, "Ann", QString("personal"), QString("pro"), 10},
          {"demo-b", "Bob", QString("team"), QString("free"), 20}},
         current);
    start();
    ASSERT_NE(waitFor("delete-account-demo-b"), nullptr);

    QQuickItem *text = clickUntilShown(find("delete-account-demo-b"), "delete-dialog-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(text), "将删除“Bob”的本地登录信息。");
    click(waitFor("delete-cancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("delete-dialog-text") == nullptr; }, patience));
    EXPECT_EQ(savedUids(home), QStringList({current, "demo-b"}));

    click(clickUntilShown(find("delete-account-demo-b"), "delete-confirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("account-card-demo-b") == nullptr; }, patience));
    EXPECT_EQ(savedUids(home), QStringList({current}));
    const QStringList left = QDir(home.vaultDir() + "/accounts").entryList(QDir::Files);
    EXPECT_TRUE(left.filter("demo-b").isEmpty()) << left.join(',').toStdString();
    QQuickItem *success = waitFor("success-banner");
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->property("text").toString(), "已删除 Bob");
}

TEST_F(AccountsScreenTest, ACreditsRefreshReplacesTheShownFigures)
{
    seed({{current, "Ann", QString("personal"), QString("pro"), 10}}, current);
    start();
    ASSERT_EQ(textOf(waitFor("account-credits-" + current)), "10");
    AppServices other(home.paths());
    runTask(other.store().saveCachedCredits(current, 77.5));
    model()->refreshCredits();
    EXPECT_TRUE(QTest::qWaitFor([&] { return textOf(find("account-credits-" + current)) == "78"; }, patience));
    EXPECT_EQ(find("success-banner"), nullptr);
    EXPECT_FALSE(model()->busy());
}

TEST_F(AccountsScreenTest, VersionLabelShowsTheBuildAfterTheThirdTap)
{
    start();
    QQuickItem *label = waitFor("sidebar-app-version");
    ASSERT_NE(label, nullptr);
    QObject *version = label->property("model").value<QObject *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return version->property("known").toBool(); }, patience));
    EXPECT_EQ(version->property("text").toString(), "v1.2.3");
    click(label);
    click(label);
    EXPECT_EQ(version->property("text").toString(), "v1.2.3");
    click(label);
    EXPECT_EQ(version->property("text").toString(), "v1.2.3 (45)");
    click(label);
    EXPECT_EQ(version->property("text").toString(), "v1.2.3 (45)");
    EXPECT_EQ(version->property("accessibleName").toString(), "Tavrolin 版本 1.2.3");
}

TEST_F(AccountsScreenTest, WithoutAccountsTheEmptyStateShowsAndStatisticsStayReachable)
{
    start(false);
    ASSERT_NE(waitFor("empty-accounts"), nullptr);
    EXPECT_TRUE(find("empty-add-account")->isEnabled());
    QQuickItem *label = find("sidebar-app-version");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->property("model").value<QObject *>()->property("known").toBool());
    EXPECT_EQ(label->width(), 0);

    click(find("nav-statistics"));
    ASSERT_NE(waitFor("statistics-body"), nullptr);
    EXPECT_EQ(textOf(find("section-title")), "统计");
    click(find("nav-accounts"));
    EXPECT_NE(waitFor("empty-accounts"), nullptr);
    EXPECT_EQ(textOf(find("section-title")), "账号");
}

// On a system that is not Chinese the window speaks English, its screens' texts and the
// facade's alike; Chinese comes back with a Chinese system.
TEST_F(AccountsScreenTest, OnASystemThatIsNotChineseTheWindowSpeaksEnglish)
{
    // Whatever happens here, the tests after this one run in Chinese again.
    const auto chineseAgain = qScopeGuard([] { installTranslations(QLocale(QLocale::Chinese, QLocale::China)); });
    ASSERT_TRUE(installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    start(false);
    ASSERT_NE(waitFor("empty-accounts"), nullptr);
    EXPECT_EQ(textOf(find("section-title")), "Accounts");
    EXPECT_EQ(textOf(find("empty-add-account")), "Add Account");
    click(find("nav-statistics"));
    ASSERT_NE(waitFor("statistics-body"), nullptr);
    EXPECT_EQ(textOf(find("section-title")), "Statistics");

    TearDown();
    EXPECT_FALSE(installTranslations(QLocale(QLocale::Chinese, QLocale::Taiwan)));
    start(false);
    ASSERT_NE(waitFor("empty-accounts"), nullptr);
    EXPECT_EQ(textOf(find("section-title")), "账号");
}

// The settings section changes what the low-credits warning does; every change is in the
// settings file at once and is what the next start shows.
TEST_F(AccountsScreenTest, TheSettingsSectionTurnsTheWarningOffAndChangesItsThreshold)
{
    const QString settingsFile = home.vaultDir() + QStringLiteral("/settings.json");
    const auto saved = [&] {
        QFile file(settingsFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).simplified() : QString();
    };
    start(false);
    click(waitFor("nav-settings"));
    ASSERT_NE(waitFor("settings-body"), nullptr);
    EXPECT_EQ(textOf(find("section-title")), "设置");
    QQuickItem *warning = find("low-credits-warning");
    QQuickItem *threshold = find("low-credits-threshold");
    ASSERT_NE(warning, nullptr);
    ASSERT_NE(threshold, nullptr);
    EXPECT_TRUE(warning->property("checked").toBool());
    EXPECT_EQ(threshold->property("value").toInt(), 20);
    EXPECT_TRUE(threshold->isEnabled());

    click(warning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved().contains(R"("enabled": false)"); }, patience))
        << saved().toStdString();
    EXPECT_FALSE(warning->property("checked").toBool());
    EXPECT_FALSE(threshold->isEnabled()) << "no threshold to set while the warning is off";

    click(warning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved().contains(R"("enabled": true)"); }, patience));
    EXPECT_TRUE(threshold->isEnabled());
    threshold->forceActiveFocus();
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved().contains(R"("threshold": 30)"); }, patience))
        << saved().toStdString();
    EXPECT_EQ(modeOf(settingsFile) & 0777, mode_t(0600));

    engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    start(false);
    click(waitFor("nav-settings"));
    ASSERT_NE(waitFor("settings-body"), nullptr);
    EXPECT_EQ(find("low-credits-threshold")->property("value").toInt(), 30);
    EXPECT_TRUE(find("low-credits-warning")->property("checked").toBool());

    // A threshold in the thousands reads as the cards write credits, without a separator.
    QQuickItem *box = find("low-credits-threshold");
    box->setProperty("value", 1300);
    const auto *field = qobject_cast<QQuickItem *>(box->property("contentItem").value<QObject *>());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(textOf(const_cast<QQuickItem *>(field)), "1300");
}

TEST_F(AccountsScreenTest, CardsTiltTowardThePointer)
{
    seed({{current, "Ann", QString("personal"), QString("pro"), 10},
          {"demo-b", "Bob", QString("team"), QString("free"), 20}},
         current);
    start();
    QQuickItem *layer = waitFor("account-tilt-demo-b");
    ASSERT_NE(layer, nullptr);
    QQuickItem *tilt = layer->parentItem();
    QObject *state = tilt->property("tiltState").value<QObject *>();
    ASSERT_NE(state, nullptr);
    const double w = tilt->width();
    const double h = tilt->height();
    ASSERT_GT(w, 100);

    // Moves alternate by a pixel: a move to where the pointer already is delivers no hover,
    // and the card may still be settling into place on a loaded machine.
    bool nudge = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            nudge = !nudge;
            QTest::mouseMove(window, scenePoint(tilt, {w / 2 + (nudge ? 1 : 0), h / 2}));
            return state->property("look").toString() == "hovered";
        },
        patience));
    EXPECT_NEAR(state->property("rotationY").toDouble(), 0, 0.0005);
    EXPECT_NEAR(state->property("rotationX").toDouble(), 0, 0.0005);

    const QPoint rightEdge = scenePoint(tilt, {w - 2, h / 2});
    QTest::mouseMove(window, rightEdge);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->property("rotationY").toDouble() > 0.021; }, patience));
    EXPECT_NEAR(state->property("rotationY").toDouble(), 0.022, 0.0005);

    QTest::mousePress(window, Qt::LeftButton, {}, rightEdge);
    EXPECT_EQ(state->property("look").toString(), "pressed");
    EXPECT_NEAR(state->property("rotationY").toDouble(), 0.036, 0.001);
    QTest::mouseRelease(window, Qt::LeftButton, {}, rightEdge);
    EXPECT_EQ(state->property("look").toString(), "hovered");

    QTest::mouseMove(window, scenePoint(tilt, {w / 2, h + 40}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return state->property("look").toString() == "rest"; }, patience));
    EXPECT_EQ(state->property("rotationY").toDouble(), 0);
}

TEST_F(AccountsScreenTest, TooltipsAndHoverLooksShowUnderTheRestingPointerWhileTheCardTilts)
{
    seed({{current, "Ann", QString("personal"), QString("pro"), 10},
          {"demo-b", "Bob", QString("team"), QString("free"), 20}},
         current);
    start();
    ASSERT_NE(waitFor("switch-account-demo-b"), nullptr);

    const struct {
        QString element;
        QString toolTip;
    } controls[] = {
        {"delete-account-" + current, "当前账号不能删除"}, {"delete-account-demo-b", "删除账号"},
        {"account-type-demo-b", "账号类型：Team"},         {"subscription-type-demo-b", "订阅类型：Free"},
        {"current-account-indicator", "当前账号"},
    };
    for (const auto &control : controls) {
        EXPECT_TRUE(toolTipShows(find(control.element), control.toolTip))
            << control.element.toStdString() << " shows " << shownPopupTexts().join('|').toStdString();
    }

    // The card under the pointer still tilts toward it while one of its controls has the hover.
    QObject *tilt = find("account-tilt-demo-b")->parentItem()->property("tiltState").value<QObject *>();
    ASSERT_TRUE(toolTipShows(find("delete-account-demo-b"), "删除账号"));
    EXPECT_EQ(tilt->property("look").toString(), "hovered");
    EXPECT_GT(tilt->property("rotationY").toDouble(), 0);

    // The switch button lightens under the pointer. Without motion the card stays where it is,
    // so the same pixel can be compared.
    theme->setReduceMotion(true);
    QQuickItem *button = find("switch-account-demo-b");
    const QPointF inside(4, button->height() / 2);
    QTest::mouseMove(window, scenePoint(find("account-name-" + current), {2, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->property("hovered").toBool(); }, patience));
    const QColor resting = pixelOf(button, inside);
    ASSERT_TRUE(restPointerOn(button, [&] { return pixelOf(button, inside).lightness() > resting.lightness() + 8; }))
        << resting.name().toStdString() << " stays " << pixelOf(button, inside).name().toStdString();
}

TEST_F(AccountsScreenTest, TheKeyboardReachesEveryControlInReadingOrderAndShowsWhereItIs)
{
    seed({{current, "Ann", QString("personal"), QString("pro"), 10},
          {"demo-b", "Bob", QString("team"), QString("free"), 20}},
         current);
    start();
    // Without motion a ring's pixels stay where the control is.
    theme->setReduceMotion(true);
    ASSERT_NE(waitFor("switch-account-demo-b"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("add-account-card")->isEnabled(); }, patience));

    // The current account's delete button is disabled, so Tab passes it by.
    const QStringList readingOrder = {"nav-accounts",          "nav-statistics",        "nav-settings",
                                      "delete-account-demo-b", "switch-account-demo-b", "add-account-card",
                                      "nav-accounts"};
    for (const QString &expected : readingOrder) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focusedControl(), expected);
        EXPECT_TRUE(QTest::qWaitFor([&] { return focusRingShown(); }, patience)) << expected.toStdString();
    }
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusedControl(), "add-account-card");

    // A click leaves no keyboard ring behind, neither where the keyboard was nor on the
    // clicked control; Tab then goes on from the clicked one.
    ASSERT_TRUE(tabTo("nav-accounts"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusRingShown(); }, patience));
    click(find("nav-statistics"));
    ASSERT_NE(waitFor("statistics-body"), nullptr);
    EXPECT_EQ(findVisibleItem(find("nav-accounts"), QStringLiteral("focus-ring")), nullptr);
    EXPECT_EQ(findVisibleItem(find("nav-statistics"), QStringLiteral("focus-ring")), nullptr);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedControl(), "nav-settings");
    click(find("nav-accounts"));
    ASSERT_NE(waitFor("switch-account-demo-b"), nullptr);

    // Return and Space press the focused control.
    ASSERT_TRUE(tabTo("nav-statistics"));
    press(Qt::Key_Return);
    ASSERT_NE(waitFor("statistics-body"), nullptr);
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusedControl(), "nav-accounts");
    press(Qt::Key_Space);
    ASSERT_NE(waitFor("delete-account-demo-b"), nullptr);

    // The dialog opens on its safe choice; Return there cancels, Escape closes it.
    ASSERT_TRUE(tabTo("delete-account-demo-b"));
    press(Qt::Key_Space);
    ASSERT_NE(waitFor("delete-dialog-text"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedControl() == "delete-cancel" && focusRingShown(); }, patience));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedControl(), "delete-confirm");
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusRingShown(); }, patience));
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedControl(), "delete-cancel");
    press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("delete-dialog-text") == nullptr; }, patience));
    EXPECT_EQ(savedUids(home), QStringList({current, "demo-b"}));

    ASSERT_TRUE(tabTo("delete-account-demo-b"));
    press(Qt::Key_Return);
    ASSERT_NE(waitFor("delete-dialog-text"), nullptr);
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("delete-dialog-text") == nullptr; }, patience));

    // Space on the dangerous choice deletes.
    ASSERT_TRUE(tabTo("delete-account-demo-b"));
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedControl() == "delete-cancel"; }, patience));
    press(Qt::Key_Tab);
    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("account-card-demo-b") == nullptr; }, patience));
    EXPECT_EQ(savedUids(home), QStringList({current}));
}

TEST_F(AccountsScreenTest, ACutNameShowsInFullOnHoverAndInTheDeleteDialog)
{
    const QString longName = QStringLiteral("一个非常非常长的昵称，长到卡片上放不下的程度，只能截断显示");
    seed({{current, "Ann", QString("personal"), QString("pro"), 10},
          {"demo-b", longName, QString("team"), QString("free"), 20}},
         current);
    start();
    QQuickItem *name = waitFor("account-name-demo-b");
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->property("truncated").toBool());
    EXPECT_TRUE(toolTipShows(name, longName));

    // A name that fits has no tooltip.
    QQuickItem *shortName = find("account-name-" + current);
    QTest::mouseMove(window, scenePoint(shortName, {4, shortName->height() / 2}));
    QTest::qWait(1500);
    EXPECT_FALSE(shownPopupTexts().contains("Ann"));

    QQuickItem *text = clickUntilShown(find("delete-account-demo-b"), "delete-dialog-text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(text), "将删除“" + longName + "”的本地登录信息。");
    EXPECT_FALSE(text->property("truncated").toBool());
}

TEST_F(AccountsScreenTest, ThemeFollowsTheSystemPalette)
{
    start();
    EXPECT_FALSE(theme->dark());
    const QPalette previous = QGuiApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x1E1E1E));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(theme->dark());
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme->windowBackground() == QColor(0x15191E); }, patience));
    EXPECT_EQ(window->color(), QColor(0x15191E));
    QGuiApplication::setPalette(previous);
    EXPECT_FALSE(theme->dark());
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme->windowBackground() == QColor(0xF3F6FA); }, patience));
}

// WorkBuddy (its stand-in) signed in with an account Tavrolin has not saved: Cara.
class UnsavedAccountTest : public AccountsScreenTest {
protected:
    // Cara signed in, beside Alice (signed in before) and Bob saved when withSaved.
    void signInCara(bool withSaved)
    {
        using namespace SwitchScenario;
        if (withSaved) {
            AppServices services(home.paths());
            seedSwitchScenario(home, services.store());
        } else {
            createWorkBuddyDb(home.file(dbFile), {});
        }
        home.write(cookies, cookiesOf(uidC));
        home.write(storageFile, caraStorage);
        home.write(snapshotFile, QStringLiteral(R"({"primary":{"uid":"%1","nickname":"Cara","type":"team",)"
                                                R"("editionType":"pro"}})")
                                     .arg(uidC)
                                     .toUtf8());
        home.write(authFile, authDocumentOf(uidC, QStringLiteral("www.workbuddy.example")));
        standIn.start();
        ASSERT_TRUE(standIn.waitForReport().has_value());
        standIn.clearReport();
    }

    // The save button once the first load has let go of the controls.
    QQuickItem *enabledSaveButton() const
    {
        QQuickItem *button = waitFor(QStringLiteral("save-current-account"));
        return button != nullptr && QTest::qWaitFor([&] { return button->isEnabled(); }, patience) ? button : nullptr;
    }

    // Cara's login state as the vault keeps it.
    QByteArray savedCaraStorage() const
    {
        AppServices services(home.paths());
        return savedStorage(services.store(), SwitchScenario::uidC);
    }

    // The session every part of the window acts through.
    AccountSession *startupSession() const { return startup->session(); }

    // WorkBuddy was never asked to quit.
    bool workBuddyUntouched() const
    {
        return contentAt(home, QStringLiteral("workbuddy-standin-quits")) == "(missing)";
    }

    static inline const QByteArray caraStorage = "C-storage";
    StandInApp standIn{home};
};

TEST_F(UnsavedAccountTest, TheSignedInAccountShowsAsACardOfItsOwnUntilItsSaveButtonSavesIt)
{
    using namespace SwitchScenario;
    signInCara(true);
    start();
    QQuickItem *card = waitFor(QStringLiteral("unsaved-account-card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(textOf(find("unsaved-account-label")), AccountTexts::unsavedCurrentLabel());
    EXPECT_EQ(textOf(find("account-name-" + uidC)), "Cara");
    EXPECT_EQ(find("account-type-" + uidC)->property("value").toString(), "Team");
    EXPECT_TRUE(card->isAncestorOf(find("account-name-" + uidC)));
    QQuickItem *save = enabledSaveButton();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(textOf(save), "保存");
    // Not saved, so not among the saved cards, and none of those is the current one.
    EXPECT_EQ(find("account-card-" + uidC), nullptr);
    EXPECT_EQ(find("current-account-indicator"), nullptr);
    EXPECT_NE(find("switch-account-" + uidA), nullptr);

    // While it saves, the button says so and nothing else can start.
    AccountSwitcherModel *switcher = model();
    std::optional<std::pair<QString, bool>> whileSaving;
    QObject::connect(switcher, &AccountSwitcherModel::busyChanged, window, [&] {
        if (switcher->busy() && !whileSaving) {
            whileSaving = {textOf(save), find("switch-account-" + uidA)->isEnabled()};
        }
    });
    theme->setReduceMotion(true);
    ASSERT_TRUE(tabTo("save-current-account"));
    press(Qt::Key_Space);
    QQuickItem *success = waitFor("success-banner");
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(textOf(success), "已保存 Cara");
    ASSERT_TRUE(whileSaving.has_value());
    EXPECT_EQ(whileSaving->first, "保存中");
    EXPECT_FALSE(whileSaving->second);
    EXPECT_EQ(savedUids(home), QStringList({uidA, uidB, uidC}));
    EXPECT_EQ(savedCaraStorage(), caraStorage);
    // Now a saved card like the others, the current one; WorkBuddy runs with Cara again.
    EXPECT_EQ(find("unsaved-account-card"), nullptr);
    ASSERT_NE(find("account-card-" + uidC), nullptr);
    EXPECT_TRUE(find("account-card-" + uidC)->isAncestorOf(find("current-account-indicator")));
    EXPECT_EQ(standIn.waitForReport()->value(QStringLiteral("uid")).toString(), uidC);
}

TEST_F(UnsavedAccountTest, WithNothingSavedTheEmptyScreensButtonSavesTheSignedInAccount)
{
    using namespace SwitchScenario;
    signInCara(false);
    start();
    QQuickItem *button = waitFor(QStringLiteral("empty-add-account"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, patience));
    click(button);
    QQuickItem *success = waitFor("success-banner");
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(textOf(success), "已保存 Cara");
    EXPECT_EQ(savedUids(home), QStringList({uidC}));
    EXPECT_EQ(savedCaraStorage(), caraStorage);
    EXPECT_NE(waitFor("account-card-" + uidC), nullptr);
    EXPECT_EQ(find("empty-accounts"), nullptr);
}

// How the question is answered.
enum class Answer { cancel, escape, discard, saveFirst };

class SwitchQuestionTest : public UnsavedAccountTest, public ::testing::WithParamInterface<Answer> {};

std::string answerName(const ::testing::TestParamInfo<Answer> &info)
{
    switch (info.param) {
    case Answer::cancel:
        return "Cancel";
    case Answer::escape:
        return "Escape";
    case Answer::discard:
        return "Discard";
    case Answer::saveFirst:
        return "SaveFirst";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Answers, SwitchQuestionTest,
                         ::testing::Values(Answer::cancel, Answer::escape, Answer::discard, Answer::saveFirst),
                         answerName);

TEST_P(SwitchQuestionTest, ASwitchAwayFromTheUnsavedAccountAsksFirstAndDoesWhatTheAnswerSays)
{
    using namespace SwitchScenario;
    signInCara(true);
    start();
    ASSERT_NE(enabledSaveButton(), nullptr);
    AccountSwitcherModel *switcher = model();
    ASSERT_NE(switcher, nullptr);
    QSignalSpy started(startupSession(), &AccountSession::operationStarted);

    QQuickItem *text = clickUntilShown(find("switch-account-" + uidA), QStringLiteral("switch-question-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(text), AccountSwitcherModel::questionText(QStringLiteral("Cara"), QStringLiteral("Alice")));
    EXPECT_EQ(textOf(find("switch-question-title")), AccountSwitcherModel::questionTitle());
    EXPECT_EQ(textOf(find("switch-question-save")), "保存后切换");
    EXPECT_EQ(textOf(find("switch-question-discard")), "不保存，直接切换");
    EXPECT_EQ(textOf(find("switch-question-cancel")), "取消");
    // Asking started nothing; the answer that loses nothing has the focus, and Tab goes round.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedControl() == "switch-question-save"; }, patience));
    for (const char *next : {"switch-question-cancel", "switch-question-discard", "switch-question-save"}) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focusedControl(), next);
    }

    switch (GetParam()) {
    case Answer::cancel:
        click(find("switch-question-cancel"));
        break;
    case Answer::escape:
        press(Qt::Key_Escape);
        break;
    case Answer::discard:
        click(find("switch-question-discard"));
        break;
    case Answer::saveFirst:
        click(find("switch-question-save"));
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("switch-question-text") == nullptr; }, patience));

    if (GetParam() == Answer::cancel || GetParam() == Answer::escape) {
        // Nothing changed: no operation, WorkBuddy untouched, Cara still only signed in.
        QCoreApplication::processEvents();
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(switcher->busy());
        EXPECT_TRUE(workBuddyUntouched());
        EXPECT_NE(find("unsaved-account-card"), nullptr);
        EXPECT_EQ(savedUids(home), QStringList({uidA, uidB}));
        EXPECT_EQ(contentAt(home, storageFile), caraStorage);
        return;
    }
    QQuickItem *success = waitFor("success-banner");
    ASSERT_NE(success, nullptr) << textOf(find("error-banner")).toStdString();
    EXPECT_EQ(textOf(success), "已切换到 Alice");
    EXPECT_TRUE(standIn.waitForReportWith(QStringLiteral("uid"), uidA).has_value());
    EXPECT_EQ(find("unsaved-account-card"), nullptr);
    EXPECT_TRUE(find("account-card-" + uidA)->isAncestorOf(find("current-account-indicator")));
    if (GetParam() == Answer::saveFirst) {
        EXPECT_EQ(savedUids(home), QStringList({uidA, uidB, uidC}));
        EXPECT_EQ(savedCaraStorage(), caraStorage);
        EXPECT_NE(find("switch-account-" + uidC), nullptr);
    } else {
        EXPECT_EQ(savedUids(home), QStringList({uidA, uidB}));
        EXPECT_EQ(find("account-card-" + uidC), nullptr);
    }
}

// The menu bar asks for a switch through the window's model, found as the host finds it.
TEST_F(UnsavedAccountTest, ASwitchAskedForFromOutsideTheWindowAsksThereToo)
{
    using namespace SwitchScenario;
    signInCara(true);
    start();
    ASSERT_NE(enabledSaveButton(), nullptr);
    auto *accounts = window->findChild<AccountSwitcherModel *>();
    ASSERT_EQ(accounts, model());
    accounts->switchTo(uidB);
    QQuickItem *text = waitFor(QStringLiteral("switch-question-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(text), AccountSwitcherModel::questionText(QStringLiteral("Cara"), QStringLiteral("Bob")));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("switch-question-text") == nullptr; }, patience));
    EXPECT_TRUE(workBuddyUntouched());
}
