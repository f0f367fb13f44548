#pragma once

#include <QByteArray>
#include <algorithm>
#include <QString>

namespace platform {

// A secret in memory (a token, a code, a verifier): its bytes are wiped
// when it is replaced or destroyed, and it has no way to be printed.
class SecretString {
public:
    SecretString() = default;
    explicit SecretString(QByteArray bytes) : bytes_(std::move(bytes)) {}
    SecretString(const SecretString& other) : bytes_(other.bytes_) { bytes_.detach(); }
    SecretString& operator=(const SecretString& other);
    SecretString(SecretString&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    SecretString& operator=(SecretString&& other) noexcept;
    ~SecretString() { wipe(); }

    bool isEmpty() const { return bytes_.isEmpty(); }
    // The bytes, for the one place that sends them.
    const QByteArray& reveal() const { return bytes_; }
    void clear() { wipe(); }

private:
    void wipe();
    QByteArray bytes_;
};

// Compares without stopping at the first difference.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace platform
