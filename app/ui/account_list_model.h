#pragma once

#include "facade/account_switcher_data.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>

// What one saved-account card shows.
struct AccountCard {
    enum Role {
        UidRole = Qt::UserRole + 1,
        DisplayNameRole,
        AvatarTextRole,
        TypeTextRole,
        EditionTextRole,
        CreditsTextRole,
        CurrentRole,
        ColorsRole,
        InkRole,
    };
    static constexpr int firstRole = UidRole;
    static constexpr int endRole = InkRole + 1;

    QString uid;
    QString displayName;
    QString avatarText;
    QString typeText;
    QString editionText;
    QString creditsText;
    bool current = false;
    // Background gradient at stops 0, 0.52 and 1.
    QVariantList colors;
    QColor ink;

    [[nodiscard]] QVariant value(int role) const;
    [[nodiscard]] static QByteArray roleName(int role);
};

// The cards for the saved accounts in list order, with their palettes assigned.
QList<AccountCard> accountCards(const AccountSwitcherData &data);
// The card of the signed-in account that is not saved (none, or one), in the palette it would
// take after the saved ones; its credits are unknown, for the web service knows only saved ones.
QList<AccountCard> unsavedAccountCards(const AccountSwitcherData &data);

// The saved-account cards of the accounts screen. An update changes the rows in place:
// unchanged rows stay silent, a changed figure changes only its roles, and accounts that
// come, go or move insert, remove or move their rows.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by AccountSwitcherModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(m_cards.size()); }

    void update(const QList<AccountCard> &cards);

Q_SIGNALS:
    void countChanged();

private:
    [[nodiscard]] int rowOf(const QString &uid, int from) const;
    void removeMissing(const QList<AccountCard> &cards);
    void placeAt(int row, const AccountCard &card);

    QList<AccountCard> m_cards;
};
