#include "data/workbuddy/account_profile_reader.h"

#include "core/log.h"
#include "core/utils/clock.h"
#include "core/utils/fs.h"
#include "core/utils/jsonx.h"

AccountProfileReader::AccountProfileReader(const WorkBuddyPaths &paths) : m_paths(paths) {}

QCoro::Task<AccountProfile> AccountProfileReader::read(QString uid, AccountProfile existing) const
{
    const qint64 now = Clock::nowMs();
    AccountProfile fallback = existing;
    fallback.uid = uid;
    fallback.lastUsedAt = now;
    fallback.cachedCredits = std::nullopt;

    try {
        const QString file = m_paths.accountSnapshotFile();
        if (!Fs::exists(file)) {
            co_return fallback;
        }
        const Json decoded = JsonX::decode(Fs::readAll(file));
        const Json &primary = JsonX::mapOf(JsonX::member(decoded, "primary"));
        if (JsonX::str(JsonX::member(primary, "uid")) != uid) {
            co_return fallback;
        }
        // A member the snapshot leaves out (or null) keeps the saved value: WorkBuddy does not
        // always write them, and the leaving account must not lose its name.
        AccountProfile profile = fallback;
        if (auto nickname = JsonX::strOrNull(JsonX::member(primary, "nickname"))) {
            profile.nickname = std::move(*nickname);
        }
        if (auto type = JsonX::strOrNull(JsonX::member(primary, "type"))) {
            profile.type = std::move(type);
        }
        if (auto editionType = JsonX::strOrNull(JsonX::member(primary, "editionType"))) {
            profile.editionType = std::move(editionType);
        }
        co_return profile;
    } catch (...) {
        qCInfo(lcSwitch).noquote() << "profile of" << uid << "kept as saved:" << Log::currentErrorText();
        co_return fallback;
    }
}
