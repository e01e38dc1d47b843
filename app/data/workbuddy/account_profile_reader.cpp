#include "data/workbuddy/account_profile_reader.h"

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
        AccountProfile profile;
        profile.uid = uid;
        profile.nickname = JsonX::str(JsonX::member(primary, "nickname"));
        profile.type = JsonX::strOrNull(JsonX::member(primary, "type"));
        profile.editionType = JsonX::strOrNull(JsonX::member(primary, "editionType"));
        profile.createdAt = existing.createdAt;
        profile.lastUsedAt = now;
        co_return profile;
    } catch (...) {
        co_return fallback;
    }
}
