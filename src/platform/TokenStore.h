#pragma once

#include "platform/SecretString.h"

#include <QString>
#include <memory>
#include <optional>

namespace platform {

// A web service's sign-in tokens.
struct ServiceTokens {
    SecretString accessToken;
    SecretString refreshToken;
    qint64 expiresAt = 0; // seconds since the epoch; 0: unknown
};

class SecretServiceStore;

// Where the program keeps sign-in tokens, one entry per service: the
// desktop's secret store when it answers, else a file only the user can
// read, written whole and atomically.  Nothing of it is ever traced.
class TokenStore {
public:
    // The desktop's secret store, else the default file in the
    // configuration folder's "Kerbo Systems".
    TokenStore();
    // Only the file at `path`.
    explicit TokenStore(QString path) : path_(std::move(path)) {}
    // The given secret store while it is usable, else the file.
    TokenStore(QString path, std::shared_ptr<SecretServiceStore> secrets);

    QString path() const { return path_; }
    // The file of the default store.
    static QString DefaultPath();
    // Whether tokens now go to the desktop's secret store.
    bool usesSecretService() const;
    std::optional<ServiceTokens> load(const QString& service) const;
    bool store(const QString& service, const ServiceTokens& tokens, QString* error = nullptr);
    // A refused refresh forgets the service's tokens.
    bool forget(const QString& service, QString* error = nullptr);

private:
    QString path_;
    std::shared_ptr<SecretServiceStore> secrets_;
};

} // namespace platform
