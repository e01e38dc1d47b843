// The authorization answers: token, account record, account list and the account merge,
// on any JSON object. Nothing throws, and each reader keeps the rules it promises.
#include "fuzz_support.h"

#include "services/web/web_json.h"
#include "services/web/workbuddy_oauth_service.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A JSON string trimmed; the empty text for anything else.
QString textOf(const Json &object, const char *key)
{
    // A non-object, a missing key or a non-string value all give the empty text. As a result, an
    // absent uid and an empty uid compare equal.
    if (!object.is_object() || !object.contains(key) || !object.at(key).is_string()) {
        return {};
    }
    return QString::fromStdString(object.at(key).get<std::string>()).trimmed();
}

void checkToken(const Json &response)
{
    // Checks the token that tokenOf reads from the data object. A token is expected exactly when
    // the value firstOf finds among the three keys is a non-empty string, and it must equal that
    // raw string, untrimmed.
    const Json &data = WebJson::dataObject(response);
    const auto token = WorkBuddyOAuthService::tokenOf(data);
    const Json *value = WebJson::firstOf(data, {"token", "accessToken", "access_token"});
    const bool expected = value != nullptr && value->is_string() && !value->get<std::string>().empty();
    FUZZ_CHECK(token.has_value() == expected, response.dump());
    if (token) {
        FUZZ_CHECK(token->toStdString() == value->get<std::string>(), response.dump());
    }
}

void checkMerge(const Json &account, const Json &list)
{
    const Json merged = WorkBuddyOAuthService::mergeAccount(account, list);
    const std::string detail = account.dump() + "\n" + list.dump();
    FUZZ_CHECK(merged.is_object(), detail);
    const QString uid = textOf(account, "uid");
    const QString type = textOf(account, "type").toLower();
    // The merged uid is always WebJson::fromText of the account's trimmed uid, even when the
    // account has no uid key.
    FUZZ_CHECK(merged.at("uid") == WebJson::fromText(uid), detail);
    if (!type.isEmpty()) {
        FUZZ_CHECK(merged.at("type") == account.at("type"), detail);
    }
    if (account.contains("enterpriseId")) {
        FUZZ_CHECK(merged.at("enterpriseId") == account.at("enterpriseId"), detail);
    }

    // The match: the first entry with the uid and the account's type, else the first with the uid.
    const Json *first = nullptr;
    const Json *match = nullptr;
    // When the account's type is empty, the first entry with the uid matches at once. For example,
    // with entries {uid u, type A} and {uid u, type B}, account type "b" matches the second entry,
    // and type "c" falls back to the first.
    for (const Json &entry : list) {
        // Entries without a string uid match an account without one, since both give the empty
        // text.
        if (textOf(entry, "uid") != uid) {
            continue;
        }
        first = first != nullptr ? first : &entry;
        if (type.isEmpty() || textOf(entry, "type").toLower() == type) {
            match = &entry;
            break;
        }
    }
    match = match != nullptr ? match : first;

    // Keys: the account's in their order, then the match's new ones, then "uid" if still missing.
    std::vector<std::string> keys;
    for (const auto &[key, value] : account.items()) {
        keys.push_back(key);
    }
    if (match != nullptr) {
        for (const auto &[key, value] : match->items()) {
            if (!account.contains(key)) {
                keys.push_back(key);
            }
        }
    }
    if (std::find(keys.begin(), keys.end(), "uid") == keys.end()) {
        keys.push_back("uid");
    }
    std::vector<std::string> mergedKeys;
    for (const auto &[key, value] : merged.items()) {
        mergedKeys.push_back(key);
    }
    FUZZ_CHECK(mergedKeys == keys, detail);

    // Values: the match's replace the account's, except the ones the account keeps.
    for (const auto &[key, value] : merged.items()) {
        // The uid is always kept from the account. The type and enterpriseId are kept only when
        // the account supplies them.
        const bool kept = key == "uid" || (key == "type" && !type.isEmpty()) ||
                          (key == "enterpriseId" && account.contains("enterpriseId"));
        if (kept) {
            continue;
        }
        // A key the match has takes the match's value; any other key keeps the account's value.
        const Json &source = match != nullptr && match->contains(key) ? *match : account;
        FUZZ_CHECK(value == source.at(key), detail);
    }
    // Merging again changes nothing.
    FUZZ_CHECK(WorkBuddyOAuthService::mergeAccount(merged, list) == merged, detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto response = JsonX::tryDecode(Fuzz::bytes(data, size));
    if (!response || !response->is_object()) {
        return 0;
    }
    checkToken(*response);

    // The record must be the first of account, user and profile that is an object, or else the
    // data object itself.
    const Json record = WorkBuddyOAuthService::accountRecordOf(*response);
    FUZZ_CHECK(record.is_object(), response->dump());
    const Json &dataObject = WebJson::dataObject(*response);
    const Json *nested = nullptr;
    for (const char *key : {"account", "user", "profile"}) {
        if (nested == nullptr && dataObject.contains(key) && dataObject.at(key).is_object()) {
            nested = &dataObject.at(key);
        }
    }
    FUZZ_CHECK(record == (nested != nullptr ? *nested : dataObject), response->dump());

    const Json list = WorkBuddyOAuthService::accountListOf(*response);
    FUZZ_CHECK(list.is_array(), response->dump());
    // The list must hold exactly the object entries of data.accounts, in their order. Non-object
    // entries are dropped, and a missing or non-array value gives an empty list.
    size_t objects = 0;
    if (dataObject.contains("accounts") && dataObject.at("accounts").is_array()) {
        for (const Json &entry : dataObject.at("accounts")) {
            if (entry.is_object()) {
                FUZZ_CHECK(objects < list.size() && list.at(objects) == entry, response->dump());
                ++objects;
            }
        }
    }
    FUZZ_CHECK(list.size() == objects, response->dump());

    // The merge is checked on the record and the list taken from the same response.
    checkMerge(record, list);
    return 0;
}
