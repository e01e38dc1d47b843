#include "ui/account_list_model.h"

#include "ui/account_display.h"
#include "ui/list_rows.h"

#include <QSet>

QVariant AccountCard::value(int role) const
{
    switch (role) {
    case UidRole:
        return uid;
    case DisplayNameRole:
        return displayName;
    case AvatarTextRole:
        return avatarText;
    case TypeTextRole:
        return typeText;
    case EditionTextRole:
        return editionText;
    case CreditsTextRole:
        return creditsText;
    case CurrentRole:
        return current;
    case ColorsRole:
        return colors;
    case InkRole:
        return ink;
    default:
        return {};
    }
}

QByteArray AccountCard::roleName(int role)
{
    switch (role) {
    case UidRole:
        return "uid";
    case DisplayNameRole:
        return "displayName";
    case AvatarTextRole:
        return "avatarText";
    case TypeTextRole:
        return "typeText";
    case EditionTextRole:
        return "editionText";
    case CreditsTextRole:
        return "creditsText";
    case CurrentRole:
        return "current";
    case ColorsRole:
        return "colors";
    case InkRole:
        return "ink";
    default:
        return {};
    }
}

namespace {

AccountCard cardOf(const AccountProfile &profile, const AccountDisplay::AccountPalette &palette,
                   const AccountSwitcherData &data)
{
    using namespace AccountDisplay;
    AccountCard card;
    card.uid = profile.uid;
    card.displayName = displayName(profile);
    card.avatarText = avatarText(card.displayName);
    card.typeText = capitalized(profile.type);
    card.editionText = capitalized(profile.editionType);
    card.creditsText = creditsText(data.creditsOf(profile.uid));
    card.current = data.currentUid == profile.uid;
    card.colors = {palette.colors[0], palette.colors[1], palette.colors[2]};
    card.ink = palette.ink;
    return card;
}

QStringList savedUids(const AccountSwitcherData &data)
{
    QStringList uids;
    for (const AccountProfile &profile : data.accounts) {
        uids.append(profile.uid);
    }
    return uids;
}

} // namespace

QList<AccountCard> accountCards(const AccountSwitcherData &data)
{
    const QList<int> paletteNumbers = AccountDisplay::assignPalettes(savedUids(data));
    QList<AccountCard> cards;
    cards.reserve(data.accounts.size());
    for (qsizetype i = 0; i < data.accounts.size(); ++i) {
        cards.append(cardOf(data.accounts.at(i), AccountDisplay::accountPalettes().at(paletteNumbers.at(i)), data));
    }
    return cards;
}

QList<AccountCard> unsavedAccountCards(const AccountSwitcherData &data)
{
    if (!data.unsavedCurrent) {
        return {};
    }
    const QList<int> paletteNumbers = AccountDisplay::assignPalettes(savedUids(data) << data.unsavedCurrent->uid);
    return {cardOf(*data.unsavedCurrent, AccountDisplay::accountPalettes().at(paletteNumbers.constLast()), data)};
}

int AccountListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant AccountListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    return m_cards.at(index.row()).value(role);
}

QHash<int, QByteArray> AccountListModel::roleNames() const
{
    return roleNamesOf<AccountCard>();
}

void AccountListModel::update(const QList<AccountCard> &cards)
{
    const int before = count();
    removeMissing(cards);
    for (int row = 0; row < cards.size(); ++row) {
        placeAt(row, cards.at(row));
    }
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

int AccountListModel::rowOf(const QString &uid, int from) const
{
    for (int row = from; row < count(); ++row) {
        if (m_cards.at(row).uid == uid) {
            return row;
        }
    }
    return -1;
}

void AccountListModel::removeMissing(const QList<AccountCard> &cards)
{
    QSet<QString> kept;
    for (const AccountCard &card : cards) {
        kept.insert(card.uid);
    }
    for (int row = count() - 1; row >= 0; --row) {
        if (!kept.contains(m_cards.at(row).uid)) {
            beginRemoveRows({}, row, row);
            m_cards.removeAt(row);
            endRemoveRows();
        }
    }
}

// Rows above row already match; brings card's row here (moved up or inserted), then
// refreshes the roles that differ.
void AccountListModel::placeAt(int row, const AccountCard &card)
{
    const int found = rowOf(card.uid, row);
    if (found < 0) {
        beginInsertRows({}, row, row);
        m_cards.insert(row, card);
        endInsertRows();
        return;
    }
    if (found != row) {
        beginMoveRows({}, found, found, {}, row);
        m_cards.move(found, row);
        endMoveRows();
    }
    refreshRow(*this, m_cards, row, card);
}
