#include "data/models/account_profile.h"

#include "core/utils/clock.h"

namespace {

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

AccountProfile AccountProfile::fromJson(const Json &map)
{
    const auto get = [&map](const char *key) { return JsonX::member(map, key); };
    AccountProfile profile;
    profile.uid = JsonX::str(get("uid"));
    const QString nickname = JsonX::str(get("nickname"));
    profile.nickname = nickname.trimmed().isEmpty() ? JsonX::str(get("remark")) : nickname;
    profile.type = JsonX::strOrNull(get("type"));
    profile.editionType = JsonX::strOrNull(get("editionType"));
    profile.createdAt = JsonX::intOf(get("createdAt"), Clock::nowMs());
    profile.lastUsedAt = JsonX::intOrNull(get("lastUsedAt"));
    profile.cachedCredits = JsonX::numberOrNull(get("cachedCredits"));
    return profile;
}

Json AccountProfile::toJson() const
{
    Json json = Json::object();
    json["uid"] = uid.toStdString();
    json["nickname"] = nickname.toStdString();
    json["type"] = textOrNull(type);
    json["editionType"] = textOrNull(editionType);
    json["createdAt"] = createdAt;
    json["lastUsedAt"] = lastUsedAt ? Json(*lastUsedAt) : Json(nullptr);
    json["cachedCredits"] = cachedCredits ? Json(*cachedCredits) : Json(nullptr);
    return json;
}

AccountProfile AccountProfile::copyWith(std::optional<qint64> newLastUsedAt,
                                        std::optional<double> newCachedCredits) const
{
    AccountProfile copy = *this;
    if (newLastUsedAt) {
        copy.lastUsedAt = newLastUsedAt;
    }
    if (newCachedCredits) {
        copy.cachedCredits = newCachedCredits;
    }
    return copy;
}
