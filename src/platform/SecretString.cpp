/*
 * Wiping and assignment for SecretString, plus a comparison for secret bytes; both assignments
 * wipe the old bytes before taking new ones.
 */
#include "platform/SecretString.h"

namespace platform {

SecretString& SecretString::operator=(const SecretString& other)
{
    if (this != &other) {
        wipe();
        bytes_ = other.bytes_;
        // Without the detach both objects would share one buffer, and wipe() overwrites only a
        // buffer with a single owner.
        bytes_.detach();
    }
    return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept
{
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

void SecretString::wipe()
{
    // Only a buffer of our own is wiped: a shared one belongs to a copy too.
    if (!bytes_.isEmpty() && !bytes_.isDetached()) {
        bytes_.clear();
        return;
    }
    volatile char* p = bytes_.isEmpty() ? nullptr : bytes_.data();
    for (qsizetype i = 0; p && i < bytes_.size(); ++i)
        p[i] = 0;
    bytes_.clear();
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // Unequal lengths mark the result at once, so a matching prefix cannot pass.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace platform
