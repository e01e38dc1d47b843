#include "services/web/web_json.h"

namespace WebJson {

const Json *firstOf(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json *value = JsonX::member(object, key);
        if (value != nullptr && !value->is_null()) {
            return value;
        }
    }
    return nullptr;
}

QString textOf(const Json *value)
{
    if (value == nullptr || !value->is_string()) {
        return {};
    }
    return JsonX::str(value).trimmed();
}

std::optional<QString> optionalTextOf(const Json *value)
{
    const QString text = textOf(value);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

const Json &dataObject(const Json &response)
{
    const Json *data = JsonX::member(response, "data");
    return data != nullptr && data->is_object() ? *data : response;
}

Json fromText(const QString &text)
{
    return Json(text.toStdString());
}

} // namespace WebJson
