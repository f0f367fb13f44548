/*
 * Keeps secrets in the desktop's secret service through a library loaded at run time, so the
 * program also starts where it is absent. load() binds the functions and makes a trial lookup;
 * only if all of that succeeds is usable_ set, otherwise whyNot_ keeps the reason. Lookup, Store
 * and Clear check usable_ before touching the function pointers, then make blocking calls one at a
 * time under mutex_. Entries are told apart by the key, passed as the schema's single attribute.
 */
#include "platform/SecretServiceStore.h"

#include "outside/SecretServiceInterface.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <dlfcn.h>

namespace platform {

namespace {

constexpr const char kSchemaName[] = "com.pixalto.velmora.Token";
constexpr const char kKeyAttribute[] = "service";

// The schema name and the attribute name are part of how entries are found, so changing either
// would orphan what is already stored. The zeroed rest of the record ends the attribute list.
const SecretSchemaRecord& schema()
{
    static const SecretSchemaRecord s = [] {
        SecretSchemaRecord r{};
        r.name = kSchemaName;
        r.flags = SecretSchemaNone;
        r.attributes[0] = {kKeyAttribute, SecretAttributeString};
        return r;
    }();
    return s;
}

// The library would otherwise start a bus of its own (through the X
// server) or wait for one: only an announced session bus is used.
bool sessionBusAnnounced()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Without the variable, a socket at the usual place counts too, for example
    // /run/user/1000/bus.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace

struct SecretServiceStore::Api {
    SecretPasswordStoreSyncFn store = nullptr;
    SecretPasswordLookupSyncFn lookup = nullptr;
    SecretPasswordClearSyncFn clear = nullptr;
    SecretPasswordFreeFn freePassword = nullptr;
    SecretErrorFreeFn freeError = nullptr;

    // The library's message, then its record freed.
    QString take(SecretErrorRecord* error) const
    {
        // Store() can arrive here with no record, when the call reports failure without giving an
        // error.
        if (!error)
            return QStringLiteral("the secret store refused");
        // Copied into a QString before the record that owns the message is freed.
        const QString text = error->message ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
        if (freeError)
            freeError(error);
        return text;
    }
};

// The first call's outcome lasts for the process: a store found unusable stays so here, while
// OpenNew() probes again.
std::shared_ptr<SecretServiceStore> SecretServiceStore::Open()
{
    static std::once_flag once;
    static std::shared_ptr<SecretServiceStore> shared;
    std::call_once(once, [] { shared = OpenNew(); });
    return shared;
}

// Returns an object even when loading fails; its operations then report failure.
std::shared_ptr<SecretServiceStore> SecretServiceStore::OpenNew()
{
    std::shared_ptr<SecretServiceStore> store(new SecretServiceStore());
    store->load();
    return store;
}

SecretServiceStore::SecretServiceStore() : api_(std::make_unique<Api>()) {}

// The library stays loaded for the process: its base keeps threads and
// type registrations that do not survive unloading.
SecretServiceStore::~SecretServiceStore() = default;

void SecretServiceStore::load()
{
    if (!sessionBusAnnounced()) {
        whyNot_ = QStringLiteral("no session bus");
        return;
    }
    library_ = dlopen(kSecretServiceLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library_) {
        whyNot_ = QStringLiteral("%1 is not installed").arg(QLatin1String(kSecretServiceLibrary));
        return;
    }
    api_->store = reinterpret_cast<SecretPasswordStoreSyncFn>(dlsym(library_, "secret_password_store_sync"));
    api_->lookup = reinterpret_cast<SecretPasswordLookupSyncFn>(dlsym(library_, "secret_password_lookup_sync"));
    api_->clear = reinterpret_cast<SecretPasswordClearSyncFn>(dlsym(library_, "secret_password_clear_sync"));
    api_->freePassword = reinterpret_cast<SecretPasswordFreeFn>(dlsym(library_, "secret_password_free"));
    // This one belongs to GLib; dlsym on a handle also searches the libraries it depends on.
    api_->freeError = reinterpret_cast<SecretErrorFreeFn>(dlsym(library_, "g_error_free"));
    // Checked together here, so the operations need not test single pointers.
    if (!api_->store || !api_->lookup || !api_->clear || !api_->freePassword || !api_->freeError) {
        whyNot_ = QStringLiteral("%1 lacks the password calls").arg(QLatin1String(kSecretServiceLibrary));
        return;
    }
    // A lookup of a key nobody stores shows whether a store answers at all.
    SecretErrorRecord* error = nullptr;
    char* found = api_->lookup(&schema(), nullptr, &error, kKeyAttribute, "velmora-probe", nullptr);
    // Finding nothing is the expected answer and no failure; only an error makes the store
    // unusable.
    if (found)
        api_->freePassword(found);
    if (error) {
        whyNot_ = api_->take(error);
        return;
    }
    usable_ = true;
}

// Tells three outcomes apart: a value, no value with *failed false when the key is not stored, and
// no value with *failed true when the store is unusable or reports an error.
std::optional<SecretString> SecretServiceStore::Lookup(const QString& key, bool* failed)
{
    if (failed)
        *failed = false;
    if (!usable_) {
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    const QByteArray name = key.toUtf8();
    std::lock_guard<std::mutex> lock(mutex_);
    SecretErrorRecord* error = nullptr;
    char* found = api_->lookup(&schema(), nullptr, &error, kKeyAttribute, name.constData(), nullptr);
    if (error) {
        api_->take(error);
        if (failed)
            *failed = true;
    }
    if (!found)
        return std::nullopt;
    // The bytes are copied before the library's own buffer is given back, which must go through
    // its matching free function.
    SecretString secret(QByteArray(found, int(std::strlen(found))));
    api_->freePassword(found);
    return secret;
}

bool SecretServiceStore::Store(const QString& key, const QString& label, const SecretString& secret, QString* error)
{
    if (!usable_) {
        if (error)
            *error = whyNot_;
        return false;
    }
    const QByteArray name = key.toUtf8(), title = label.toUtf8();
    // Held during the whole call, so other threads' operations wait while the service answers, for
    // instance while it asks the user to unlock.
    std::lock_guard<std::mutex> lock(mutex_);
    SecretErrorRecord* failure = nullptr;
    // The bytes always end in a terminator, so they pass as a C string.
    const int ok = api_->store(&schema(), nullptr, title.constData(), secret.reveal().constData(), nullptr, &failure,
                               kKeyAttribute, name.constData(), nullptr);
    if (failure || !ok) {
        const QString why = api_->take(failure);
        if (error)
            *error = why;
        return false;
    }
    return true;
}

bool SecretServiceStore::Clear(const QString& key, QString* error)
{
    if (!usable_) {
        if (error)
            *error = whyNot_;
        return false;
    }
    const QByteArray name = key.toUtf8();
    std::lock_guard<std::mutex> lock(mutex_);
    SecretErrorRecord* failure = nullptr;
    // The result is ignored on purpose of the contract: removing a key that is not stored gives no
    // error and counts as success.
    api_->clear(&schema(), nullptr, &failure, kKeyAttribute, name.constData(), nullptr);
    if (failure) {
        const QString why = api_->take(failure);
        if (error)
            *error = why;
        return false;
    }
    return true;
}

} // namespace platform
