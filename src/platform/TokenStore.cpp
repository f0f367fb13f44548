#include "platform/TokenStore.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace platform {

namespace {

constexpr qint64 kMaxStoreBytes = 256 * 1024;

// The whole store; its text is wiped once used.
QJsonObject readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStoreBytes)
        return {};
    SecretString bytes(f.readAll());
    return QJsonDocument::fromJson(bytes.reveal()).object();
}

bool writeAll(const QString& path, const QJsonObject& all, QString* error)
{
    // The folder, too, is the user's alone.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    SecretString bytes(QJsonDocument(all).toJson(QJsonDocument::Compact));
    return writePrivateFileAtomically(path, bytes.reveal(), error);
}

} // namespace

TokenStore::TokenStore() : path_(configFolder() + QStringLiteral("/Kerbo Systems/velmora-tokens.json")) {}

std::optional<ServiceTokens> TokenStore::load(const QString& service) const
{
    const QJsonObject entry = readAll(path_).value(service).toObject();
    if (entry.isEmpty())
        return std::nullopt;
    ServiceTokens tokens;
    tokens.accessToken = SecretString(entry.value(QStringLiteral("access")).toString().toUtf8());
    tokens.refreshToken = SecretString(entry.value(QStringLiteral("refresh")).toString().toUtf8());
    tokens.expiresAt = qint64(entry.value(QStringLiteral("expires")).toDouble());
    if (tokens.accessToken.isEmpty() && tokens.refreshToken.isEmpty())
        return std::nullopt;
    return tokens;
}

bool TokenStore::store(const QString& service, const ServiceTokens& tokens, QString* error)
{
    QJsonObject all = readAll(path_);
    QJsonObject entry;
    entry.insert(QStringLiteral("access"), QString::fromUtf8(tokens.accessToken.reveal()));
    entry.insert(QStringLiteral("refresh"), QString::fromUtf8(tokens.refreshToken.reveal()));
    entry.insert(QStringLiteral("expires"), double(tokens.expiresAt));
    all.insert(service, entry);
    return writeAll(path_, all, error);
}

bool TokenStore::forget(const QString& service, QString* error)
{
    QJsonObject all = readAll(path_);
    if (!all.contains(service))
        return true;
    all.remove(service);
    return writeAll(path_, all, error);
}

} // namespace platform
