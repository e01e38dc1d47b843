#include "menu_bar_icon.h"

#include "platform/menu_bar_platform.h"

#include "facade/menu_bar_model.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A menu's text shows "&" as a mnemonic mark; names keep theirs.
QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QPixmap templatePixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath rabbit;
    rabbit.addRoundedRect(QRectF(0.22 * s, 0.02 * s, 0.2 * s, 0.5 * s), 0.1 * s, 0.1 * s);
    rabbit.addRoundedRect(QRectF(0.52 * s, 0.02 * s, 0.2 * s, 0.5 * s), 0.1 * s, 0.1 * s);
    rabbit.addEllipse(QRectF(QPointF(0.04 * s, 0.34 * s), QPointF(0.9 * s, 0.96 * s)));
    rabbit.setFillRule(Qt::WindingFill);
    QPainterPath eyes;
    eyes.addRoundedRect(QRectF(0.3 * s, 0.55 * s, 0.1 * s, 0.2 * s), 0.05 * s, 0.05 * s);
    eyes.addRoundedRect(QRectF(0.56 * s, 0.53 * s, 0.1 * s, 0.2 * s), 0.05 * s, 0.05 * s);
    painter.fillPath(rabbit.simplified().subtracted(eyes), Qt::black);
    return pixmap;
}

} // namespace

QIcon menuBarTemplateIcon()
{
    QIcon icon;
    for (const int size : {16, 18, 32, 36, 64}) {
        icon.addPixmap(templatePixmap(size));
    }
    icon.setIsMask(true);
    return icon;
}

MenuBarIcon::MenuBarIcon(MenuBarModel &model, QObject *parent) :
    QObject(parent),
    m_model(&model),
    m_menu(std::make_unique<QMenu>())
{
    m_accountsEnd = m_menu->addSeparator();
    m_mostCredits = m_menu->addAction(mostCreditsText(), &model, &MenuBarModel::chooseMostCredits);
    m_menu->addSeparator();
    m_menu->addAction(openText(), this, &MenuBarIcon::openRequested);
    QAction *quit = m_menu->addAction(quitText(), this, &MenuBarIcon::quitRequested);
    quit->setMenuRole(QAction::QuitRole);

    m_icon.setIcon(menuBarIconImage());
    m_icon.setToolTip(QStringLiteral("Tavrolin"));
    m_icon.setContextMenu(m_menu.get());
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && !menuBarClickOpensMenu()) {
            m_menu->popup(QCursor::pos());
        }
    });
    connect(&model, &MenuBarModel::menuChanged, this, &MenuBarIcon::follow);
    connect(&model, &MenuBarModel::noticeRequested, this, &MenuBarIcon::showNotice);
    follow();
}

MenuBarIcon::~MenuBarIcon() = default;

bool MenuBarIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarIcon::show()
{
    m_icon.show();
}

QString MenuBarIcon::mostCreditsText()
{
    return tr("切换到积分最多的账号");
}

QString MenuBarIcon::openText()
{
    return tr("打开 Tavrolin");
}

QString MenuBarIcon::quitText()
{
    return tr("退出 Tavrolin");
}

QString MenuBarIcon::noAccountsText()
{
    return tr("还没有保存的账号");
}

QString MenuBarIcon::loadingText()
{
    return tr("正在读取账号…");
}

void MenuBarIcon::follow()
{
    if (!m_model) {
        return;
    }
    const AccountMenu &menu = m_model->menu();
    const bool sameAccounts =
        !menu.accounts.isEmpty() && menu.accounts.size() == m_accountEntries.size() &&
        std::equal(menu.accounts.cbegin(), menu.accounts.cend(), m_accountEntries.cbegin(),
                   [](const AccountMenuEntry &entry, const QAction *action) { return action->data() == entry.uid; });
    // An open menu keeps its entries; only their texts and marks change.
    if (!sameAccounts) {
        rebuildAccountEntries();
    }
    QString toolTip = QStringLiteral("Tavrolin");
    for (qsizetype index = 0; index < menu.accounts.size(); ++index) {
        const AccountMenuEntry &entry = menu.accounts.at(index);
        QAction *action = m_accountEntries.at(index);
        action->setText(menuText(entry.text));
        // Only the signed-in account is checkable: a tray draws an empty box beside every
        // other checkable entry, which reads as a choice not made.
        action->setCheckable(entry.current);
        action->setChecked(entry.current);
        action->setEnabled(entry.enabled);
        if (entry.current) {
            toolTip += QLatin1Char('\n') + entry.text;
        }
    }
    m_mostCredits->setEnabled(menu.mostCreditsEnabled);
    m_icon.setToolTip(toolTip);
}

void MenuBarIcon::rebuildAccountEntries()
{
    for (QAction *action : std::as_const(m_accountEntries)) {
        m_menu->removeAction(action);
        action->deleteLater();
    }
    m_accountEntries.clear();
    const AccountMenu &menu = m_model->menu();
    if (menu.accounts.isEmpty()) {
        auto *placeholder = new QAction(m_model->loaded() ? noAccountsText() : loadingText(), m_menu.get());
        placeholder->setEnabled(false);
        m_menu->insertAction(m_accountsEnd, placeholder);
        m_accountEntries.append(placeholder);
        return;
    }
    for (const AccountMenuEntry &entry : menu.accounts) {
        auto *action = new QAction(m_menu.get());
        action->setData(entry.uid);
        connect(action, &QAction::triggered, this, [this, action] {
            // Choosing never takes the mark away by itself: the model's data sets it.
            follow();
            if (m_model) {
                m_model->chooseAccount(action->data().toString());
            }
        });
        m_menu->insertAction(m_accountsEnd, action);
        m_accountEntries.append(action);
    }
}

void MenuBarIcon::showNotice(const QString &title, const QString &text, bool warning)
{
    m_icon.showMessage(title, text, warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
}
