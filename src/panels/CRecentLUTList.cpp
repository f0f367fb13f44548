/*
 * Keeps the recently used colour tables as numbered subkeys of one settings key. Load sorts the
 * subkeys by number and lets LoadRecentLUTList build the entries from their text values. Save goes
 * the other way through StoreRecentLUT, numbers the entries from 0, removes what is left over and
 * flushes at the end. Both rely on entryNumber to tell which subkeys belong to the list.
 */
#include "panels/CRecentLUTList.h"

#include "platform/SettingsStore.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
const QString kListKey = QStringLiteral("Software\\Kerbo Systems\\Pixalto Velmora\\RecentLUTs");
const QString kPrefix = QStringLiteral("LUTFile");

// The number of a "LUTFile<n>" subkey, or -1 for any other name.
long long entryNumber(const QString& name)
{
    // Nine digits at most, so the captured number always fits the conversion.
    static const QRegularExpression pattern(QStringLiteral("^LUTFile(\\d{1,9})$"));
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
} // namespace

std::vector<RecentLUTInfo> CRecentLUTList::Load()
{
    const auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, kListKey, false);
    if (!key)
        return {};
    std::vector<std::pair<long long, QString>> names;
    for (const QString& name : key->subKeys())
        if (const long long n = entryNumber(name); n >= 0)
            names.push_back({n, name});
    // Sorting by number puts LUTFile2 before LUTFile10, which sorting by name would reverse.
    std::sort(names.begin(), names.end());
    std::vector<RecentLUTValues> stored;
    for (const auto& [n, name] : names) {
        const auto child = key->openChild(name, false);
        if (!child)
            continue;
        RecentLUTValues values;
        // The label and the selected mark that Save writes are not read back here. A value that is
        // not a string counts as absent.
        for (const char* field : {"filename", "lastusedtime"})
            if (const auto v = child->value(QString::fromLatin1(field)); v && v->type == platform::SettingsType::String)
                values.insert(QString::fromLatin1(field), v->text);
        // An entry without its time is not one the list wrote.
        if (values.contains(QStringLiteral("lastusedtime")))
            stored.push_back(values);
    }
    return LoadRecentLUTList(stored);
}

bool CRecentLUTList::Save(const RecentLUTMap& list, std::uint64_t currentKey)
{
    const auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser, kListKey, true);
    if (!key)
        return false;
    // Taken before the writing starts, so the clean-up below goes by the subkeys the former list
    // left.
    const QStringList before = key->subKeys();
    int count = 0;
    for (const auto& [id, entry] : list) {
        if (!entry)
            continue;
        // The count rises only for entries that exist, so a null one leaves no gap in the numbers.
        const QString name = kPrefix + QString::number(count++);
        key->deleteChild(name); // values of an older form go with it
        const RecentLUTValues values = StoreRecentLUT(*entry, id == currentKey);
        key->setChildValue(name, QStringLiteral("selected"), platform::SettingsValue::fromDword(id == currentKey ? 1 : 0));
        for (const char* field : {"label", "filename", "lastusedtime"})
            key->setChildValue(name, QString::fromLatin1(field),
                               platform::SettingsValue::fromString(values.value(QString::fromLatin1(field))));
    }
    for (const QString& name : before) {
        const long long n = entryNumber(name);
        // If the former list had 0 to 4 and three entries were written, 3 and 4 go. Subkeys with
        // any other kind of name go too.
        if (n < 0 || n >= count)
            key->deleteChild(name);
    }
    return key->flush() == platform::SettingsError::kOk;
}
