/*
 * Holds the list of files that decoders must refuse, the suspects of this run, and the paths of
 * images now open. Init loads the stored list and sorts the journal's leftovers into quarantined
 * and suspect. Later, Add takes new files in, after asking if told to, and writes the list back to
 * the settings. One non-recursive mutex guards all fields, so it is let go before the asker or
 * another locking method is called.
 */
#include "plugins/FileQuarantine.h"

#include "core/DualRegistryKey.h"
#include "plugins/DecodeJournal.h"

#include "platform/Trace.h"

namespace {
constexpr int kMaxQuarantined = 10000;

// At the bound the oldest entries make room: the file that faulted last is
// the one to keep.
QStringList newest(const QStringList& list)
{
    // With 10001 paths the first is dropped; new ones are appended, so the front is the oldest.
    return list.size() > kMaxQuarantined ? list.mid(list.size() - kMaxQuarantined) : list;
}
} // namespace

std::vector<DecodeJournal::Entry> FileQuarantine::Init()
{
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, KeyPath());
    QStringList list;
    key.QueryMultiString(QStringLiteral("quarantinedfiles"), &list);
    // A missing value counts as 1, so the quarantine is on unless it was turned off.
    const bool enabled = key.QueryDword(QStringLiteral("enable"), 1) != 0;
    key.Close();
    {
        std::lock_guard<std::mutex> lock(lock_);
        enabled_ = enabled;
        list_ = newest(list);
        suspects_.clear();
        shutDown_ = false;
    }
    // Files that were open in a decoder when an earlier run ended abruptly.
    std::vector<DecodeJournal::Entry> recovered = DecodeJournal::Recover();
    for (const DecodeJournal::Entry& e : recovered) {
        if (e.crashed) {
            platform::traceWarning(QStringLiteral("PIM: %1 was being decoded by %2 when the program crashed; quarantined")
                                .arg(e.path, e.plugIn));
            // Add takes lock_ itself, so it must be called without it. There is nobody to ask
            // during the start, hence true.
            Add(e.path, true);
            continue;
        }
        platform::traceWarning(QStringLiteral("PIM: %1 was being decoded by %2 when the program was stopped; it is "
                                       "decoded apart from the program this time")
                            .arg(e.path, e.plugIn));
        // Suspects live in memory only: they are not written to the settings, and the next Init
        // clears them.
        std::lock_guard<std::mutex> lock(lock_);
        if (!suspects_.contains(e.path))
            suspects_.append(e.path);
    }
    return recovered;
}

bool FileQuarantine::IsSuspect(const QString& path) const
{
    std::lock_guard<std::mutex> lock(lock_);
    // Unlike IsQuarantined, this does not look at enabled_: a suspect stays one with the
    // quarantine turned off.
    return IsFilePath(path) && suspects_.contains(path, Qt::CaseSensitive);
}

bool FileQuarantine::IsEnabled() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return enabled_;
}

void FileQuarantine::SetAsker(Asker asker)
{
    std::lock_guard<std::mutex> lock(lock_);
    asker_ = std::move(asker);
}

bool FileQuarantine::Add(const QString& path, bool withoutAsking)
{
    Asker asker;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A name that is no file's path (data in memory) is never checked
        // at open, so taking it would only swallow the handler's answer.
        if (shutDown_ || !enabled_ || !IsFilePath(path))
            return false;
        // Copied so that it can be called unlocked: a question may stay open for long, and
        // meanwhile other threads need the lock for their checks.
        asker = asker_;
    }
    if (!withoutAsking) {
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        const QString question =
            QStringLiteral("The file %1 is corrupt and causing plug-in errors. Should this file be added to the quarantine?")
                .arg(name);
        if (!asker || !asker(question))
            return false;
    }
    std::lock_guard<std::mutex> lock(lock_);
    // Checked again, since Shutdown may have come while the question was open.
    if (shutDown_)
        return false;
    // The lock is held through reading, appending and writing, so that two threads adding files do
    // not lose each other's path.
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, KeyPath());
    // Read again first, so that another running instance's additions stay.
    QStringList stored;
    key.QueryMultiString(QStringLiteral("quarantinedfiles"), &stored);
    if (!stored.contains(path))
        stored.append(path);
    // Paths that another instance stored come into force in this run too. A path already stored is
    // not added twice, and the answer is still true.
    list_ = newest(stored);
    key.SetMultiString(QStringLiteral("quarantinedfiles"), list_);
    key.Close();
    return true;
}

bool FileQuarantine::IsQuarantined(const QString& path) const
{
    std::lock_guard<std::mutex> lock(lock_);
    if (!enabled_ || !IsFilePath(path))
        return false;
    return list_.contains(path, Qt::CaseSensitive);
}

QStringList FileQuarantine::Paths() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return list_;
}

void FileQuarantine::RegisterOpenImage(const PlugIn* decoder, std::uint64_t handle, const QString& path)
{
    std::lock_guard<std::mutex> lock(lock_);
    if (handle == 0 || !IsFilePath(path))
        return;
    // The key needs the decoder because two decoders may give out the same handle. emplace keeps
    // an existing path, so a handle must be forgotten before it is used again for another file.
    openImages_.emplace(std::make_pair(decoder, handle), path);
}

void FileQuarantine::ForgetOpenImage(const PlugIn* decoder, std::uint64_t handle)
{
    std::lock_guard<std::mutex> lock(lock_);
    openImages_.erase(std::make_pair(decoder, handle));
}

QString FileQuarantine::OpenImagePath(const PlugIn* decoder, std::uint64_t handle) const
{
    std::lock_guard<std::mutex> lock(lock_);
    const auto it = openImages_.find(std::make_pair(decoder, handle));
    // Empty for an unknown handle and for pictures in memory, which are never registered.
    return it == openImages_.end() ? QString() : it->second;
}

int FileQuarantine::OpenImageCount() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return int(openImages_.size());
}

void FileQuarantine::Shutdown()
{
    std::lock_guard<std::mutex> lock(lock_);
    if (shutDown_)
        return;
    // From here Add refuses, while IsQuarantined still answers from the list; Init lifts this
    // again.
    shutDown_ = true;
    openImages_.clear();
}
