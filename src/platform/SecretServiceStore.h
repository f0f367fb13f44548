#pragma once

#include "platform/SecretString.h"

#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The desktop's secret store (the Secret Service on the session bus)
// through its client library, loaded by name when it is installed: one
// secret per key under the program's own schema.  Usable() is false when
// the library is missing, no session bus is there, or the store does not
// answer; callers then keep their secrets elsewhere.  Secrets never reach a
// trace.  Calls may come from any thread; they block while the desktop
// asks the user to unlock the store.
class SecretServiceStore {
public:
    // The library and the session bus are looked at once, on first use.
    static std::shared_ptr<SecretServiceStore> Open();
    // A store of its own that looks at them now.
    static std::shared_ptr<SecretServiceStore> OpenNew();
    ~SecretServiceStore();
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    bool Usable() const { return usable_; }
    // Why the store is not usable, for the trace (never a secret).
    QString WhyNot() const { return whyNot_; }

    // Nothing for a key with no secret; an error (the store stopped
    // answering) sets *failed.
    std::optional<SecretString> Lookup(const QString& key, bool* failed = nullptr);
    bool Store(const QString& key, const QString& label, const SecretString& secret, QString* error = nullptr);
    // True also when there was nothing to clear.
    bool Clear(const QString& key, QString* error = nullptr);

private:
    SecretServiceStore();
    void load();

    struct Api;
    std::unique_ptr<Api> api_;
    void* library_ = nullptr;
    bool usable_ = false;
    QString whyNot_;
    std::mutex mutex_; // one call into the library at a time
};

} // namespace platform
