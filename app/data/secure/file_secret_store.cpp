#include "data/secure/file_secret_store.h"

#include "core/errors.h"
#include "core/utils/atomic_file.h"
#include "core/utils/file_perm.h"
#include "core/utils/fs.h"
#include "core/utils/text.h"

#include <QRegularExpression>

FileSecretStore::FileSecretStore(QString directory) : m_directory(std::move(directory)) {}

QString FileSecretStore::file(const QString &name) const
{
    static const QRegularExpression validName(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    if (name.contains(u'\n') || !validName.match(name).hasMatch()) {
        throw ArgumentError(QStringLiteral("key"), QStringLiteral("secret key is invalid"), name);
    }
    return Fs::join({m_directory, name + QStringLiteral(".secret")});
}

void FileSecretStore::ensureDirectory() const
{
    Fs::createDirectories(m_directory);
    FilePerm::restrictDir(m_directory);
}

QCoro::Task<std::optional<QString>> FileSecretStore::read(QString name)
{
    const QString path = file(name);
    if (!Fs::exists(path)) {
        co_return std::nullopt;
    }
    const auto text = decodeUtf8Strict(Fs::readAll(path));
    if (!text) {
        throw FormatError(QStringLiteral("Invalid UTF-8 in secret file"));
    }
    co_return *text;
}

QCoro::Task<void> FileSecretStore::write(QString name, QString value)
{
    const QString path = file(name);
    ensureDirectory();
    writeAtomic(path, value.toUtf8(), {path + QStringLiteral(".part"), false});
    co_return;
}

QCoro::Task<void> FileSecretStore::remove(QString name)
{
    const QString path = file(name);
    if (Fs::kindOf(path, false) != Fs::EntryKind::none) {
        Fs::remove(path);
    }
    co_return;
}
