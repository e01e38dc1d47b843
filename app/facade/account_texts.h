#pragma once

#include "data/models/account_profile.h"

#include <QString>

#include <optional>

// How an account and its figures read wherever Tavrolin shows them: the window, the menu
// bar and the command line.
namespace AccountTexts {

// The uid itself up to 8 characters, otherwise its first 8 followed by "...".
QString shortUid(const QString &uid);
// The trimmed nickname, or "WorkBuddy " + shortUid when it is blank.
QString displayName(const AccountProfile &profile);
// The first code point of a text, one or two UTF-16 units long.
qsizetype firstCodePointLength(const QString &text);
// Trimmed with the first character in upper case; "--" when absent or blank.
QString capitalized(const std::optional<QString> &value);
// Rounded half away from zero as plain digits; "----" when unknown or not finite.
QString creditsText(std::optional<double> credits);
// The shown form of an error text: trimmed, without a leading "Exception:" and its spacing.
QString bannerErrorText(const QString &errorText);

// What a finished operation reports.
QString switchedText(const AccountProfile &profile);
QString addedText();
QString deletedText(const AccountProfile &profile);
QString savedCurrentText(const AccountProfile &profile);
// The kind of card of a signed-in account that is not saved.
QString unsavedCurrentLabel();

} // namespace AccountTexts
