/*
 * Keeps each service's tokens as a small JSON object, either in the secret store or in one file
 * keyed by service name. load, store and forget each ask usesSecretService again, so the place
 * used can change from call to call. store falls back to the file when the secret store refuses,
 * load turns to the file when the secret store yields no entry, and forget clears both. Changes to
 * the file read the whole object, alter one entry and write everything back.
 */
#include "platform/TokenStore.h"

#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/SecretServiceStore.h"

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
    // A missing, unreadable or oversized file gives an empty object, as does text that is no JSON
    // object, so callers see no tokens instead of an error.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStoreBytes)
        return {};
    SecretString bytes(f.readAll());
    return QJsonDocument::fromJson(bytes.reveal()).object();
}

bool tokenStoreWriteAll(const QString& path, const QJsonObject& all, QString* error)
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

// The key names must match those in tokensOf. JSON numbers are doubles, which hold whole seconds
// exactly up to 2^53.
QJsonObject entryOf(const ServiceTokens& tokens)
{
    QJsonObject entry;
    entry.insert(QStringLiteral("access"), QString::fromUtf8(tokens.accessToken.reveal()));
    entry.insert(QStringLiteral("refresh"), QString::fromUtf8(tokens.refreshToken.reveal()));
    entry.insert(QStringLiteral("expires"), double(tokens.expiresAt));
    return entry;
}

// Absent keys read as empty text and 0. One token is enough for a result, but an entry with only
// "expires" counts as no tokens.
std::optional<ServiceTokens> tokensOf(const QJsonObject& entry)
{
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

// Drops one service's entry from the file, when it has one.
bool forgetInFile(const QString& path, const QString& service, QString* error)
{
    QJsonObject all = readAll(path);
    // An unknown service is a success without a write, so forgetting it creates neither file nor
    // folder.
    if (!all.contains(service))
        return true;
    all.remove(service);
    return tokenStoreWriteAll(path, all, error);
}

} // namespace

TokenStore::TokenStore() : TokenStore(DefaultPath(), SecretServiceStore::Open()) {}

QString TokenStore::DefaultPath()
{
    return configFolder() + QStringLiteral("/Kerbo Systems/velmora-tokens.json");
}

TokenStore::TokenStore(QString path, std::shared_ptr<SecretServiceStore> secrets)
    : path_(std::move(path)), secrets_(std::move(secrets))
{
}

bool TokenStore::usesSecretService() const
{
    return secrets_ && secrets_->Usable();
}

std::optional<ServiceTokens> TokenStore::load(const QString& service) const
{
    if (usesSecretService()) {
        bool failed = false;
        // An entry found here is final: the file is not consulted even if the entry parses to no
        // tokens.
        if (const auto secret = secrets_->Lookup(service, &failed)) {
            // The entry's text is wiped with `secret`; the parsed copy is
            // wiped with the tokens.
            return tokensOf(QJsonDocument::fromJson(secret->reveal()).object());
        }
        // Tokens kept in the file before the secret store answered are
        // still found there.
    }
    return tokensOf(readAll(path_).value(service).toObject());
}

bool TokenStore::store(const QString& service, const ServiceTokens& tokens, QString* error)
{
    if (usesSecretService()) {
        const SecretString entry(QJsonDocument(entryOf(tokens)).toJson(QJsonDocument::Compact));
        if (secrets_->Store(service, QStringLiteral("Pixalto Velmora sign-in to %1").arg(service), entry)) {
            // No second copy stays behind on disk.
            forgetInFile(path_, service, nullptr);
            return true;
        }
    }
    // Reached without a usable secret store or after it refused the entry. The other services'
    // entries are carried over because the file is replaced whole.
    QJsonObject all = readAll(path_);
    all.insert(service, entryOf(tokens));
    return tokenStoreWriteAll(path_, all, error);
}

bool TokenStore::forget(const QString& service, QString* error)
{
    bool ok = true;
    if (usesSecretService())
        ok = secrets_->Clear(service, error);
    // The file call stands left of && so that it runs even when the secret store failed to clear;
    // the result is true only if both succeeded.
    return forgetInFile(path_, service, error) && ok;
}

} // namespace platform
