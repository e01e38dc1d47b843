#include "facade/account_texts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

namespace AccountTexts {

QString shortUid(const QString &uid)
{
    return uid.size() <= 8 ? uid : uid.left(8) + QStringLiteral("...");
}

QString displayName(const AccountProfile &profile)
{
    const QString nickname = profile.nickname.trimmed();
    return nickname.isEmpty() ? QStringLiteral("WorkBuddy ") + shortUid(profile.uid) : nickname;
}

qsizetype firstCodePointLength(const QString &text)
{
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate()) {
        return 2;
    }
    return text.isEmpty() ? 0 : 1;
}

QString capitalized(const std::optional<QString> &value)
{
    const QString text = value ? value->trimmed() : QString();
    if (text.isEmpty()) {
        return QStringLiteral("--");
    }
    const qsizetype head = firstCodePointLength(text);
    return text.left(head).toUpper() + text.mid(head);
}

QString creditsText(std::optional<double> credits)
{
    if (!credits || !std::isfinite(*credits)) {
        return QStringLiteral("----");
    }
    // std::round rounds halves away from zero; adding 0.0 turns -0 into 0.
    const double rounded = std::round(*credits) + 0.0;
    return QString::number(rounded, 'f', 0);
}

QString bannerErrorText(const QString &errorText)
{
    static const QRegularExpression leadingException(QStringLiteral("^Exception:\\s*"));
    return errorText.trimmed().remove(leadingException);
}

QString switchedText(const AccountProfile &profile)
{
    return QCoreApplication::translate("AccountTexts", "已切换到 %1").arg(displayName(profile));
}

QString addedText()
{
    return QCoreApplication::translate("AccountTexts", "账号已添加");
}

QString deletedText(const AccountProfile &profile)
{
    return QCoreApplication::translate("AccountTexts", "已删除 %1").arg(displayName(profile));
}

QString savedCurrentText(const AccountProfile &profile)
{
    return QCoreApplication::translate("AccountTexts", "已保存 %1").arg(displayName(profile));
}

QString unsavedCurrentLabel()
{
    return QCoreApplication::translate("AccountTexts", "当前 WorkBuddy 账号，尚未保存");
}

} // namespace AccountTexts
