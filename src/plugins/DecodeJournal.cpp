/*
 * Keeps a per-process file of the decoder opens in progress, and reads back what dead processes
 * left. Begin and End change the entries in memory under the lock, and commit brings the file in
 * line with them, one thread writing for all. Opens inside a load go to covered_ and share a
 * single written entry. write names the crash handler's mark file before it stores a record, and
 * Recover later matches the thread in that mark against the entries to tell a crash from a kill.
 */
#include "plugins/DecodeJournal.h"

#include "platform/AtomicFile.h"
#include "platform/CrashHandler.h"
#include "platform/Folders.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxJournalBytes = 1 << 20;
constexpr int kMaxJournalEntries = 4096;

QString ownFileName()
{
    return QString::number(qint64(::getpid())) + QStringLiteral(".journal");
}

// The crash handler's mark beside a journal (of the process's id).
QString markFileName(qint64 pid)
{
    return QString::number(pid) + QStringLiteral(".crashed");
}

// The kernel's thread id, not the pthread handle: it is a plain number that can be stored and
// compared by a later process.
long currentThread()
{
    return long(::syscall(SYS_gettid));
}

// The thread a crash mark names, 0 when there is no mark (or nothing readable in it).
long markedThread(const QString& path)
{
    QFile mark(path);
    if (!mark.open(QIODevice::ReadOnly))
        return 0;
    // "fault 4321" gives 4321; a mark of another shape counts as none.
    const QList<QByteArray> parts = mark.read(64).trimmed().split(' ');
    bool ok = false;
    const long thread = parts.size() == 2 && parts[0] == "fault" ? parts[1].toLong(&ok) : 0;
    return ok ? thread : 0;
}

bool processIsGone(qint64 pid)
{
    // Zero and negative ids address process groups in kill, and larger ones do not fit pid_t, so
    // neither may reach the call.
    if (pid <= 0 || pid > 0x7fffffff)
        return true;
    if (::kill(pid_t(pid), 0) == 0)
        return false;
    // Signal 0 only probes. A failure such as EPERM means the process exists under another user,
    // so its record must be left alone.
    return errno == ESRCH;
}

} // namespace

DecodeJournal::~DecodeJournal()
{
    std::lock_guard<std::mutex> lock(lock_);
    // Images still open at a normal end must leave no record, or the next start would take their
    // files for suspects.
    if (!entries_.empty())
        QFile::remove(QDir(Folder()).filePath(ownFileName()));
}

QString DecodeJournal::Folder()
{
    return platform::stateFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/decoding");
}

int DecodeJournal::Begin(const QString& plugIn, const QString& path)
{
    std::unique_lock<std::mutex> lock(lock_);
    const int id = nextId_++;
    const auto load = loads_.find(path);
    const Entry entry{plugIn, path, currentThread()};
    if (load == loads_.end()) {
        entries_[id] = entry;
        commit(lock, true);
        return id;
    }
    covered_[id] = entry;
    // The load's entry has an id apart from the open's. In a new journal the first open gets id 1
    // and the entry 2, so End(1) leaves entry 2 on disk for the decode that follows the probe.
    if (load->second.entryId == 0) {
        load->second.entryId = nextId_++;
        entries_[load->second.entryId] = entry;
        commit(lock, true);
    }
    return id;
}

void DecodeJournal::End(int id)
{
    std::unique_lock<std::mutex> lock(lock_);
    if (covered_.erase(id) != 0)
        return; // the load's entry stays until the load ends
    // Ids start at 1, so End(0), from a caller that made no entry, changes nothing and writes
    // nothing.
    if (entries_.erase(id) == 0)
        return;
    commit(lock, false);
}

DecodeJournal::LoadScope::LoadScope(DecodeJournal& journal, const QString& path) : journal_(journal), path_(path)
{
    journal_.beginLoad(path_);
}

DecodeJournal::LoadScope::~LoadScope()
{
    journal_.endLoad(path_);
}

void DecodeJournal::beginLoad(const QString& path)
{
    std::lock_guard<std::mutex> lock(lock_);
    // Loads of one path may nest or overlap; they share one record, and only the last to end
    // clears it.
    ++loads_[path].depth;
}

void DecodeJournal::endLoad(const QString& path)
{
    std::unique_lock<std::mutex> lock(lock_);
    const auto load = loads_.find(path);
    if (load == loads_.end() || --load->second.depth > 0)
        return;
    const int entryId = load->second.entryId;
    loads_.erase(load);
    // An image still open after its load keeps an entry of its own.
    bool changed = entryId != 0 && entries_.erase(entryId) != 0;
    // With open 1 still in use, entry 2 is replaced by entry 1 in a single write. From then on
    // End(1) finds it in entries_ and clears it as an ordinary open.
    for (auto it = covered_.begin(); it != covered_.end();) {
        if (it->second.path == path) {
            entries_[it->first] = it->second;
            it = covered_.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        commit(lock, false);
}

int DecodeJournal::WriteCount() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return writes_;
}

void DecodeJournal::commit(std::unique_lock<std::mutex>& lock, bool waitForDisk)
{
    // A change counts as recorded once written_ reaches its number. The caller must have altered
    // entries_ under this same lock, so that the number and the content agree.
    const std::uint64_t mine = ++changes_;
    const auto giveUp = std::chrono::steady_clock::now() + kWriterPatience;
    while (written_ < mine) {
        if (!writing_) {
            // This thread writes, for every change made meanwhile too: the
            // decoders go on while the record is synced, and a sync covers
            // whatever the others changed during the last one.
            writing_ = true;
            while (written_ < changes_) {
                // The state is taken with the text, before the lock is let go. If changes 2 to 4
                // arrive while 1 is being written, the next round writes them all at once and sets
                // written_ to 4.
                const std::uint64_t state = changes_;
                QByteArray text;
                // Percent encoding turns spaces and line breaks in paths into plain characters, so
                // Recover can split on both.
                for (const auto& [id, e] : entries_)
                    text += "open " + e.plugIn.toUtf8().toPercentEncoding() + ' ' +
                            e.path.toUtf8().toPercentEncoding() + ' ' + QByteArray::number(qint64(e.thread)) + '\n';
                if (!text.isEmpty())
                    ++writes_;
                lock.unlock();
                write(text);
                lock.lock();
                // This advances even when the write failed, which write has traced: waiting opens
                // go on, unrecorded, instead of hanging.
                written_ = state;
                wrote_.notify_all();
            }
            writing_ = false;
            wrote_.notify_all();
            return;
        }
        // An end need not wait: the writer at work takes it in its next round.
        if (!waitForDisk)
            return;
        // The deadline is fixed on entry, so being woken by rounds that do not yet hold this
        // change does not extend the wait.
        if (wrote_.wait_until(lock, giveUp) == std::cv_status::timeout && written_ < mine) {
            platform::traceWarning(QStringLiteral("PIM: the decode journal's writer took over %1 s; decoding goes on")
                                       .arg(std::chrono::duration_cast<std::chrono::seconds>(kWriterPatience).count()));
            return;
        }
    }
}

bool DecodeJournal::write(const QByteArray& text)
{
    if (text.isEmpty()) {
        QFile::remove(QDir(Folder()).filePath(ownFileName()));
        return true;
    }
    const QDir folder(Folder());
    // Before the entry is on disk: a crash from then on is told from a kill.
    platform::SetCrashMarkFile(folder.filePath(markFileName(qint64(::getpid()))));
    QString error;
    if (!platform::writeFileAtomically(folder.filePath(ownFileName()), text, &error)) {
        platform::traceFailure(QStringLiteral("PIM: cannot write the decode journal: %1").arg(error));
        return false;
    }
    return true;
}

std::vector<DecodeJournal::Entry> DecodeJournal::Recover()
{
    std::vector<Entry> out;
    QDir dir(Folder());
    const QStringList files = dir.entryList({QStringLiteral("*.journal")}, QDir::Files);
    for (const QString& name : files) {
        bool ok = false;
        // Both suffixes, ".journal" and ".crashed", are 8 characters long: "1234.journal" gives
        // 1234.
        const qint64 pid = name.left(name.size() - 8).toLongLong(&ok);
        // Records of running processes, this one included, are still in use and must stay.
        if (!ok || pid == qint64(::getpid()) || !processIsGone(pid))
            continue;
        const long crashedThread = markedThread(dir.filePath(markFileName(pid)));
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxJournalBytes) {
            const QList<QByteArray> lines = file.readAll().split('\n');
            for (const QByteArray& line : lines) {
                const QList<QByteArray> parts = line.split(' ');
                // Records of earlier versions name no thread.
                if ((parts.size() != 3 && parts.size() != 4) || parts[0] != "open" ||
                    int(out.size()) >= kMaxJournalEntries)
                    continue;
                Entry e{QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1])),
                        QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2]))};
                e.thread = parts.size() == 4 ? parts[3].toLong() : 0;
                // With a mark for thread 77, an entry of thread 77 is the crash's and one of
                // thread 80 is only suspect. An entry without a thread cannot be told apart, so a
                // mark of its run counts against it.
                e.crashed = crashedThread != 0 && (e.thread == 0 || e.thread == crashedThread);
                if (!e.path.isEmpty())
                    out.push_back(e);
            }
        }
        file.close();
        // Removed even if it was too large or unreadable, so a record is reported at most once.
        // The mark was read above, before the loop below deletes it.
        QFile::remove(dir.filePath(name));
    }
    // Marks of runs that are gone, with or without a record.
    for (const QString& name : dir.entryList({QStringLiteral("*.crashed")}, QDir::Files)) {
        bool ok = false;
        const qint64 pid = name.left(name.size() - 8).toLongLong(&ok);
        if (ok && pid != qint64(::getpid()) && processIsGone(pid))
            QFile::remove(dir.filePath(name));
    }
    return out;
}
