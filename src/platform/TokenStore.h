#pragma once

#include "platform/SecretString.h"

#include <QString>
#include <optional>

namespace platform {

// A web service's sign-in tokens.
struct ServiceTokens {
    SecretString accessToken;
    SecretString refreshToken;
    qint64 expiresAt = 0; // seconds since the epoch; 0: unknown
};

// Where the program keeps sign-in tokens, one entry per service: a file
// only the user can read, written whole and atomically.  Nothing of it is
// ever traced.
class TokenStore {
public:
    // The default file lies in the configuration folder's "Kerbo Systems".
    TokenStore();
    explicit TokenStore(QString path) : path_(std::move(path)) {}

    QString path() const { return path_; }
    std::optional<ServiceTokens> load(const QString& service) const;
    bool store(const QString& service, const ServiceTokens& tokens, QString* error = nullptr);
    // A refused refresh forgets the service's tokens.
    bool forget(const QString& service, QString* error = nullptr);

private:
    QString path_;
};

} // namespace platform
