#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

class MenuBarModel;
class QAction;
class QMenu;

// Tavrolin's icon in the menu bar (the system tray outside macOS) and its menu: one entry per
// saved account, "most credits", open and quit. It shows the model's notices.
class MenuBarIcon : public QObject {
    Q_OBJECT

public:
    explicit MenuBarIcon(MenuBarModel &model, QObject *parent = nullptr);
    ~MenuBarIcon() override;

    // Whether this desktop shows such icons at all; without one, Tavrolin lives in its window.
    static bool available();

    void show();
    [[nodiscard]] QMenu &menu() const { return *m_menu; }
    [[nodiscard]] const QSystemTrayIcon &icon() const { return m_icon; }

    static QString mostCreditsText();
    static QString openText();
    static QString quitText();
    static QString noAccountsText();
    static QString loadingText();

Q_SIGNALS:
    void openRequested();
    void quitRequested();

private:
    void follow();
    void rebuildAccountEntries();
    void showNotice(const QString &title, const QString &text, bool warning);

    QPointer<MenuBarModel> m_model;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon m_icon;
    // Owned by the menu, in its order, before m_accountsEnd.
    QList<QAction *> m_accountEntries;
    QAction *m_accountsEnd = nullptr;
    QAction *m_mostCredits = nullptr;
};

// A monochrome silhouette of the app's logo for menu bars that tint their icons.
QIcon menuBarTemplateIcon();
