#include "login_state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

// Chromium counts microseconds since 1601; a fixed start keeps the output reproducible.
constexpr qint64 chromiumTimeBase = 13'350'000'000'000'000;
constexpr qint64 microsPerDay = 86'400'000'000;

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// xoshiro256**, seeded from a SHA-256 of the seed text: fast, reproducible and different
// for every account and file.
class PseudoRandom {
public:
    explicit PseudoRandom(const QByteArray &seedText)
    {
        const QByteArray digest = QCryptographicHash::hash(seedText, QCryptographicHash::Sha256);
        for (std::size_t i = 0; i < m_state.size(); ++i) {
            m_state[i] = qFromLittleEndian<quint64>(digest.constData() + i * sizeof(quint64));
        }
    }

    quint64 next()
    {
        const quint64 result = std::rotl(m_state[1] * 5, 7) * 9;
        const quint64 shifted = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= shifted;
        m_state[3] = std::rotl(m_state[3], 45);
        return result;
    }

    // A value in [low, high].
    qint64 between(qint64 low, qint64 high) { return low + qint64(next() % quint64(high - low + 1)); }

    void fill(char *data, qsizetype size)
    {
        for (qsizetype at = 0; at < size; at += qsizetype(sizeof(quint64))) {
            const quint64 word = next();
            std::memcpy(data + at, &word, std::min<qsizetype>(sizeof word, size - at));
        }
    }

    QByteArray bytes(qsizetype size)
    {
        QByteArray out(size, Qt::Uninitialized);
        fill(out.data(), size);
        return out;
    }

private:
    std::array<quint64, 4> m_state{};
};

PseudoRandom randomFor(const QString &uid, const QString &fileName)
{
    return PseudoRandom(uid.toUtf8() + '\n' + fileName.toUtf8());
}

// --- Cookies -------------------------------------------------------------------------

struct SqliteClose {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalize {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

std::optional<SqliteHandle> openDatabase(const QString &path, int flags)
{
    sqlite3 *opened = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &opened, flags, nullptr);
    SqliteHandle db(opened);
    if (rc != SQLITE_OK) {
        return std::nullopt;
    }
    return db;
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("Cookies: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
}

std::optional<Statement> tryPrepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *prepared = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &prepared, nullptr);
    Statement statement(prepared);
    if (rc != SQLITE_OK) {
        return std::nullopt;
    }
    return statement;
}

Statement prepare(sqlite3 *db, const char *sql)
{
    std::optional<Statement> statement = tryPrepare(db, sql);
    if (!statement) {
        fail(QStringLiteral("Cookies: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    }
    return std::move(*statement);
}

// Chromium's cookie store schema.
constexpr char cookiesSchema[] =
    "CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, value LONGVARCHAR);"
    "INSERT INTO meta VALUES('mmap_status','-1'),('version','21'),('last_compatible_version','21');"
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, top_frame_site_key TEXT NOT NULL,"
    " name TEXT NOT NULL, value TEXT NOT NULL, encrypted_value BLOB NOT NULL, path TEXT NOT NULL,"
    " expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL, is_httponly INTEGER NOT NULL,"
    " last_access_utc INTEGER NOT NULL, has_expires INTEGER NOT NULL, is_persistent INTEGER NOT NULL,"
    " priority INTEGER NOT NULL, samesite INTEGER NOT NULL, source_scheme INTEGER NOT NULL,"
    " source_port INTEGER NOT NULL, last_update_utc INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, top_frame_site_key, name, path,"
    " source_scheme, source_port);";

constexpr char insertCookieSql[] =
    "INSERT INTO cookies VALUES(?1, ?2, '', ?3, ?4, ?5, '/', ?6, 1, ?7, ?8, 1, 1, 1, ?9, 2, 443, ?8)";

struct CookieRow {
    qint64 createdAt = chromiumTimeBase;
    QByteArray host;
    QByteArray name;
    QByteArray value;
    QByteArray encryptedValue;
    bool httpOnly = true;
    int sameSite = -1;
};

CookieRow uidCookie(const QString &uid)
{
    return {chromiumTimeBase, loginStateUidCookieHost, loginStateUidCookieName, uid.toUtf8(), {}, true, 1};
}

// The other cookies a signed-in browser profile collects: encrypted values ("v10" + AES-GCM
// on macOS) of typical lengths.
CookieRow fillerCookie(int index, PseudoRandom &random)
{
    static const std::array<QByteArray, 6> hosts{".workbuddy.example", "www.workbuddy.example", "api.workbuddy.example",
                                                 ".analytics.example", "cdn.assets.example",    ".sso.example"};
    static const std::array<QByteArray, 8> stems{"_ga",       "session", "csrf_token", "locale",
                                                 "ab_bucket", "consent", "trace_id",   "refresh"};
    CookieRow row;
    row.createdAt = chromiumTimeBase + index * 1'000'003LL;
    row.host = hosts[std::size_t(random.between(0, qint64(hosts.size()) - 1))];
    row.name = stems[std::size_t(random.between(0, qint64(stems.size()) - 1))] + '_' + QByteArray::number(index, 16);
    row.encryptedValue = "v10" + random.bytes(random.between(48, 448));
    row.httpOnly = random.between(0, 1) == 1;
    row.sameSite = int(random.between(-1, 2));
    return row;
}

void insertCookie(sqlite3_stmt *insert, const CookieRow &row)
{
    const auto bindText = [insert](int index, const QByteArray &text) {
        sqlite3_bind_text(insert, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    };
    sqlite3_bind_int64(insert, 1, row.createdAt);
    bindText(2, row.host);
    bindText(3, row.name);
    bindText(4, row.value);
    sqlite3_bind_blob(insert, 5, row.encryptedValue.constData(), int(row.encryptedValue.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 6, row.createdAt + 400 * microsPerDay);
    sqlite3_bind_int(insert, 7, row.httpOnly ? 1 : 0);
    sqlite3_bind_int64(insert, 8, row.createdAt + microsPerDay);
    sqlite3_bind_int(insert, 9, row.sameSite);
    const int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("Cookies: insert failed (%1)").arg(rc));
    }
}

qint64 singleInteger(sqlite3_stmt *query)
{
    const int rc = sqlite3_step(query);
    const qint64 value = sqlite3_column_int64(query, 0);
    sqlite3_reset(query);
    if (rc != SQLITE_ROW) {
        fail(QStringLiteral("Cookies: query failed (%1)").arg(rc));
    }
    return value;
}

void writeCookies(const QString &path, const QString &uid, qint64 targetBytes)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    const std::optional<SqliteHandle> db = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db) {
        fail(QStringLiteral("Cookies: cannot create %1").arg(path));
    }
    // A fresh file nobody else reads yet: no journal, no syncs.
    exec(db->get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    exec(db->get(), cookiesSchema);
    exec(db->get(), "BEGIN");
    const Statement insert = prepare(db->get(), insertCookieSql);
    const Statement pageCount = prepare(db->get(), "PRAGMA page_count");
    const qint64 pageSize = singleInteger(prepare(db->get(), "PRAGMA page_size").get());
    insertCookie(insert.get(), uidCookie(uid));
    PseudoRandom random = randomFor(uid, QStringLiteral("Cookies"));
    for (int index = 1; singleInteger(pageCount.get()) * pageSize < targetBytes; ++index) {
        insertCookie(insert.get(), fillerCookie(index, random));
    }
    exec(db->get(), "COMMIT");
}

// --- Local Storage -------------------------------------------------------------------

// Writes exactly `size` bytes, `prefix` first and pseudo-random bytes after it, in chunks.
void writeFileOfSize(const QString &path, qint64 size, PseudoRandom &random, const QByteArray &prefix = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
    const QByteArray head = prefix.left(size);
    QByteArray chunk(qsizetype(std::min(size, MiB)), Qt::Uninitialized);
    qint64 written = file.write(head);
    while (written >= 0 && written < size) {
        const qsizetype length = qsizetype(std::min<qint64>(chunk.size(), size - written));
        random.fill(chunk.data(), length);
        const qint64 step = file.write(chunk.constData(), length);
        written = step == length ? written + step : -1;
    }
    if (written != size) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
}

void writeSmallFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    }
}

QByteArray manifestContent(const QString &uid)
{
    // One version edit record: comparator, log number 3, next file 7, last sequence 2.
    const QByteArray edit("\x01\x1a"
                          "leveldb.BytewiseComparator"
                          "\x02\x03"
                          "\x03\x07"
                          "\x04\x02",
                          34);
    PseudoRandom random = randomFor(uid, QStringLiteral("MANIFEST-000001"));
    QByteArray length(2, Qt::Uninitialized);
    qToLittleEndian<quint16>(quint16(edit.size()), length.data());
    return random.bytes(4) + length + '\x01' + edit;
}

QByteArray logContent(qint64 largestBytes)
{
    return QByteArrayLiteral("2024/05/14-09:21:07.412 3f07 Recovering log #3\n"
                             "2024/05/14-09:21:07.413 3f07 Level-0 table #5: started\n"
                             "2024/05/14-09:21:07.431 3f07 Level-0 table #5: ") +
           QByteArray::number(largestBytes) +
           QByteArrayLiteral(" bytes OK\n"
                             "2024/05/14-09:21:07.433 3f07 Reusing old log 000003.log\n");
}

// A write batch as the page's storage keeps it: the origin's metadata and the account.
QByteArray accountRecord(const QString &uid)
{
    return QByteArrayLiteral("META:https://www.workbuddy.example\n_https://www.workbuddy.example") + '\0' + '\x01' +
           "workbuddy.account{\"uid\":\"" + uid.toUtf8() + "\"}\n";
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

void writeLevelDb(const QString &dir, const QString &uid, const LoginStateShape &shape)
{
    const auto at = [&dir](const char *name) { return dir + u'/' + QLatin1StringView(name); };
    writeSmallFile(at("LOCK"), {});
    writeSmallFile(at("CURRENT"), "MANIFEST-000001\n");
    writeSmallFile(at("MANIFEST-000001"), manifestContent(uid));
    writeSmallFile(at("LOG"), logContent(shape.largestFileBytes));
    const qint64 metadata = sizeOf(at("CURRENT")) + sizeOf(at("MANIFEST-000001")) + sizeOf(at("LOG"));

    const qint64 bulk = std::max<qint64>(0, shape.localStorageBytes - metadata);
    const qint64 largest = std::clamp<qint64>(shape.largestFileBytes, 0, bulk);
    const qint64 log = (bulk - largest) / 3;
    const qint64 secondTable = bulk - largest - log;
    struct BulkFile {
        const char *name;
        qint64 size;
        QByteArray prefix;
    };
    const std::array<BulkFile, 3> files{
        {{"000003.log", log, accountRecord(uid)}, {"000005.ldb", largest, {}}, {"000006.ldb", secondTable, {}}}};
    for (const BulkFile &file : files) {
        PseudoRandom random = randomFor(uid, QString::fromLatin1(file.name));
        writeFileOfSize(at(file.name), file.size, random, file.prefix);
    }
}

const QByteArray sqliteMagic("SQLite format 3\0", 16);

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> uidFromDatabase(const QString &path)
{
    const std::optional<SqliteHandle> db = openDatabase(path, SQLITE_OPEN_READONLY);
    if (!db) {
        return std::nullopt;
    }
    const std::optional<Statement> query =
        tryPrepare(db->get(), "SELECT value FROM cookies WHERE host_key = ?1 AND name = ?2 LIMIT 1");
    if (!query) {
        return std::nullopt;
    }
    sqlite3_bind_text(query->get(), 1, loginStateUidCookieHost, -1, SQLITE_STATIC);
    sqlite3_bind_text(query->get(), 2, loginStateUidCookieName, -1, SQLITE_STATIC);
    if (sqlite3_step(query->get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(query->get(), 0));
    return nonEmpty(QString::fromUtf8(text, sqlite3_column_bytes(query->get(), 0)));
}

} // namespace

LoginStateShape LoginStateShape::small()
{
    return {64 * KiB, 256 * KiB, 128 * KiB};
}

LoginStateShape LoginStateShape::realistic()
{
    return {1 * MiB, 30 * MiB, 21 * MiB};
}

LoginStateShape LoginStateShape::ofTotal(qint64 bytes)
{
    const qint64 total = std::max(bytes, MiB);
    const qint64 cookies = std::clamp(total / 16, 64 * KiB, MiB);
    const qint64 localStorage = total - cookies;
    return {cookies, localStorage, localStorage / 2};
}

void writeRealisticLoginState(const QString &sessionDir, const QString &uid, const LoginStateShape &shape)
{
    const QString localStorage = sessionDir + QStringLiteral("/Local Storage");
    const QString levelDb = localStorage + QStringLiteral("/leveldb");
    if (!QDir(localStorage).removeRecursively() || !QDir().mkpath(levelDb)) {
        fail(QStringLiteral("cannot make %1").arg(levelDb));
    }
    writeCookies(sessionDir + QStringLiteral("/Cookies"), uid, shape.cookiesBytes);
    writeLevelDb(levelDb, uid, shape);
}

std::optional<QString> cookiesUid(const QString &cookiesPath)
{
    QFile file(cookiesPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray head = file.read(sqliteMagic.size());
    if (head == sqliteMagic) {
        return uidFromDatabase(cookiesPath);
    }
    const QString text = QString::fromUtf8(head + file.readAll()).trimmed();
    return nonEmpty(text.startsWith(QStringLiteral("uid=")) ? text.mid(4) : QString());
}

LoginStateFiles readLoginState(const QString &sessionDir)
{
    QStringList relatives;
    QDirIterator walk(sessionDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString relative = QDir(sessionDir).relativeFilePath(walk.next());
        if (QFileInfo(relative).fileName() != QStringLiteral("LOCK")) {
            relatives << relative;
        }
    }
    relatives.sort();
    LoginStateFiles files;
    for (const QString &relative : relatives) {
        QFile file(QDir(sessionDir).filePath(relative));
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read " + file.fileName().toStdString());
        }
        files.emplace_back(relative, file.readAll());
    }
    return files;
}

LoginStateFiles generatedLoginState(const QString &uid, const LoginStateShape &shape)
{
    const QTemporaryDir session;
    if (!session.isValid()) {
        throw std::runtime_error("no temporary directory for a login state");
    }
    writeRealisticLoginState(session.path(), uid, shape);
    return readLoginState(session.path());
}
