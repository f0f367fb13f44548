/*
 * Copies a user's stored default raw settings onto a set of develop parameters, limited to the
 * groups that both the caller and the stored record name. The first request for a name reads and
 * parses the record; later ones reuse the cached entry, including one that found nothing.
 */
#include "develop/settings/CDevelopParams.h"
#include "develop/settings/ReadDevelopSettings.h"

#include "platform/SettingsStore.h"
#include "platform/Trace.h"

#include <atomic>
#include <map>
#include <mutex>

namespace develop {

namespace {

// One name's stored defaults, parsed once: the decode queue and the
// thumbnail workers may ask for the first raw record at the same time.
struct StoredDefaults {
    std::once_flag once;
    DevelopGroupFlags flags;
    std::unique_ptr<CDevelopParams> settings;
};

std::mutex cacheLock;
std::map<QString, std::shared_ptr<StoredDefaults>> cache;
std::atomic<int> parses{0};

const char kStoreKey[] = "Software\\Kerbo Systems\\Develop Mode\\Default Raw Settings";

void storedDefaultRawSettingsLoad(const QString& name, StoredDefaults& entry)
{
    // Built before the first early return, because the caller copies from it even when no key or
    // value exists; the zeroed flags then select no group.
    entry.settings = std::make_unique<CDevelopParams>(false);
    entry.flags.SetAll(0);
    const auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, QLatin1String(kStoreKey), false);
    if (!key)
        return;
    const auto value = key->value(name);
    if (!value || value->type != platform::SettingsType::String)
        return;
    ++parses;
    if (!ReadDevelopSettings(value->text, entry.settings.get(), &entry.flags)) {
        platform::traceWarning(QStringLiteral("develop: the stored default raw settings \"%1\" do not parse").arg(name));
        // A failed parse may already have set some flags; clearing them keeps a half-read record
        // out.
        entry.flags.SetAll(0);
    }
}

} // namespace

void ApplyStoredDefaultRawSettings(const QString& name, CDevelopParams* target, DevelopGroupFlags flags)
{
    if (!target)
        return;
    std::shared_ptr<StoredDefaults> entry;
    {
        std::lock_guard<std::mutex> guard(cacheLock);
        auto& slot = cache[name];
        if (!slot)
            slot = std::make_shared<StoredDefaults>();
        // A reference of its own lets the load run outside the lock, and keeps the entry alive if
        // the cache is cleared meanwhile.
        entry = slot;
    }
    std::call_once(entry->once, [&] { storedDefaultRawSettingsLoad(name, *entry); });
    flags.Intersect(entry->flags);
    entry->settings->CopyGroupsTo(target, flags);
}

int StoredDefaultRawSettingsParseCount()
{
    return parses.load();
}

void ClearStoredDefaultRawSettingsForTests()
{
    std::lock_guard<std::mutex> guard(cacheLock);
    cache.clear();
    parses = 0;
}

} // namespace develop
