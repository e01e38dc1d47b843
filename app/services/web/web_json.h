#pragma once

#include "core/utils/jsonx.h"

#include <QString>

#include <initializer_list>
#include <optional>

// Readers for the web service's answers, which name the same value in several ways.
namespace WebJson {

// The first member among keys that is present and not null; null when there is none.
const Json *firstOf(const Json &object, std::initializer_list<const char *> keys);
// A JSON string trimmed; the empty text for anything else.
QString textOf(const Json *value);
// A JSON string trimmed when it is not blank; none for anything else.
std::optional<QString> optionalTextOf(const Json *value);
// The answer's "data" member when it is an object, otherwise the answer itself.
const Json &dataObject(const Json &response);
// The text as a JSON string.
Json fromText(const QString &text);

} // namespace WebJson
