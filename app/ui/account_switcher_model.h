#pragma once

#include "facade/account_switcher_data.h"
#include "ui/account_list_model.h"
#include "ui/app_startup.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

#include <optional>

// State of the accounts screen: the session's data as cards, the selected section, and the
// banners of the operations the session runs, whoever started them (this window, the menu
// bar or a command line).
class AccountSwitcherModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(AppStartup *startup READ startup WRITE setStartup NOTIFY startupChanged)
    Q_PROPERTY(bool hasData READ hasData NOTIFY dataChanged)
    // The saved-account cards, updated in place by every new data.
    Q_PROPERTY(AccountListModel *accounts READ accounts CONSTANT)
    // The card of the signed-in account when it is not saved: no row, or one.
    Q_PROPERTY(AccountListModel *unsavedAccount READ unsavedAccount CONSTANT)
    Q_PROPERTY(bool hasUnsavedCurrent READ hasUnsavedCurrent NOTIFY dataChanged)
    // The shown UsageStatistics (empty until data exists), for the statistics cards.
    Q_PROPERTY(QVariant statistics READ statistics NOTIFY dataChanged)
    // False until the statistics are read: they follow the cards at start-up.
    Q_PROPERTY(bool statisticsReady READ statisticsReady NOTIFY dataChanged)
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString busyUid READ busyUid NOTIFY busyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bannersChanged)
    Q_PROPERTY(QString successText READ successText NOTIFY bannersChanged)
    // While the signed-in account is being saved.
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)

    // The texts of the unsaved account's card and of the question before a switch would lose it.
    Q_PROPERTY(QString unsavedLabel READ unsavedLabel CONSTANT)
    Q_PROPERTY(QString saveText READ saveText CONSTANT)
    Q_PROPERTY(QString savingText READ savingText CONSTANT)
    Q_PROPERTY(QString questionTitle READ questionTitle CONSTANT)
    Q_PROPERTY(QString saveAndSwitchText READ saveAndSwitchText CONSTANT)
    Q_PROPERTY(QString discardAndSwitchText READ discardAndSwitchText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)

public:
    explicit AccountSwitcherModel(QObject *parent = nullptr);
    ~AccountSwitcherModel() override;

    [[nodiscard]] AppStartup *startup() const { return m_startup; }
    void setStartup(AppStartup *startup);
    [[nodiscard]] bool hasData() const { return m_session && m_session->data().has_value(); }
    [[nodiscard]] AccountListModel *accounts() { return &m_accounts; }
    [[nodiscard]] AccountListModel *unsavedAccount() { return &m_unsavedAccount; }
    [[nodiscard]] bool hasUnsavedCurrent() const { return unsavedCurrent().has_value(); }
    [[nodiscard]] QVariant statistics() const;
    [[nodiscard]] bool statisticsReady() const { return hasData() && m_session->data()->statisticsRead; }
    [[nodiscard]] QString section() const { return m_section; }
    void setSection(const QString &section);
    [[nodiscard]] bool busy() const { return m_session && m_session->busy(); }
    [[nodiscard]] QString busyUid() const;
    [[nodiscard]] QString errorText() const { return m_errorText.value_or(QString()); }
    [[nodiscard]] QString successText() const { return m_successText.value_or(QString()); }
    [[nodiscard]] bool saving() const;

    static QString unsavedLabel();
    static QString saveText();
    static QString savingText();
    static QString questionTitle();
    // The question's body: what a switch from leaving to target would lose.
    static QString questionText(const QString &leaving, const QString &target);
    static QString saveAndSwitchText();
    static QString discardAndSwitchText();
    static QString cancelText();

    // User actions; each is ignored while another runs.
    Q_INVOKABLE void addAccount();
    // Saves the signed-in account that is not saved yet.
    Q_INVOKABLE void saveCurrentAccount();
    // Switches at once, or, when the signed-in account is not saved, asks first
    // (switchQuestionAsked) and switches on the answer.
    Q_INVOKABLE void switchTo(const QString &uid);
    // The answer to switchQuestionAsked: save the leaving account first, or let it go.
    Q_INVOKABLE void switchLeavingUnsaved(const QString &uid, bool save);
    Q_INVOKABLE void deleteAccount(const QString &uid);
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void clearSuccess();
    // One credits refresh, independent of the user's operation.
    Q_INVOKABLE void refreshCredits();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void startupChanged();
    void dataChanged();
    void sectionChanged();
    void busyChanged();
    void bannersChanged();
    // A switch to uid would lose the signed-in account's login state; text says so.
    void switchQuestionAsked(const QString &uid, const QString &text);

private:
    void start();
    // The session, when the user may start an operation for the account now.
    [[nodiscard]] AccountSession *idleSessionFor(const QString &uid) const;
    [[nodiscard]] std::optional<AccountProfile> unsavedCurrent() const;
    void showData();
    void clearBanners();
    void showOutcome(const QString &successText, const QString &errorText);

    QPointer<AppStartup> m_startup;
    QPointer<AccountSession> m_session;
    bool m_complete = false;
    AccountListModel m_accounts{this};
    AccountListModel m_unsavedAccount{this};
    QString m_section = QStringLiteral("accounts");
    std::optional<QString> m_errorText;
    std::optional<QString> m_successText;
};
