#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// A small record, one file per process, of the picture files a decoder has
// open right now, each with the thread that opened it.  A crash inside a
// plug-in cannot be resumed from safely, so the next start reads the
// records of processes that are gone and quarantines their files instead.
// Only a crash says the file did it: the crash handler leaves a mark naming
// the thread that faulted, and an entry of that thread is the crash's.  A
// record left by a run that was killed or stopped (kill -9, a logout) has no
// mark, and its files are only suspect: decoded apart from the program the
// next time.
class DecodeJournal {
public:
    struct Entry {
        QString plugIn;
        QString path;
        long thread = 0; // that opened it; 0 when not known
        bool crashed = false; // of a recovered entry: the run crashed on this thread
    };

    DecodeJournal() = default;
    ~DecodeJournal();
    DecodeJournal(const DecodeJournal&) = delete;
    DecodeJournal& operator=(const DecodeJournal&) = delete;

    // The folder of the records ($XDG_STATE_HOME/Kerbo Systems/Pixalto Velmora/decoding).
    static QString Folder();

    // Records that the plug-in is working on the file; the id ends it.
    int Begin(const QString& plugIn, const QString& path);
    void End(int id);

    // One load of a file (probe, then decode, each opening the decoder)
    // makes one entry: the first open under the scope writes it, the closes
    // inside leave it, and the scope's end clears it.  Each synced write
    // costs milliseconds, so a load pays for one.
    class LoadScope {
    public:
        LoadScope(DecodeJournal& journal, const QString& path);
        ~LoadScope();
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;

    private:
        DecodeJournal& journal_;
        QString path_;
    };

    // How often the record was written (for tests).
    int WriteCount() const;

    // Entries left by processes that ended without clearing them, with
    // whether the run crashed on them; their files are removed.  This
    // process's own file is never read.
    static std::vector<Entry> Recover();

private:
    struct Load {
        int depth = 0;
        int entryId = 0; // the entry written for the load, 0 until the first open
    };

    void beginLoad(const QString& path);
    void endLoad(const QString& path);
    // Has the change just made to entries_ written.  One thread writes at a
    // time, outside the lock; with `waitForDisk` (an open) the call returns
    // once the record on disk holds the change, otherwise (a close) as soon
    // as the thread writing takes it.
    void commit(std::unique_lock<std::mutex>& lock, bool waitForDisk);
    // Writes the record's text, or removes the record when it is empty.
    static bool write(const QByteArray& text);

    // How long an open waits for another thread's write before it goes on
    // unrecorded (a disk that stopped answering).
    static constexpr std::chrono::seconds kWriterPatience{10};

    mutable std::mutex lock_; // guards everything below but the file, which only the writing thread touches
    std::condition_variable wrote_;
    std::map<int, Entry> entries_;
    std::map<QString, Load> loads_;   // loads under way, by path
    std::map<int, Entry> covered_;    // opens inside a load: in its entry, not written
    int nextId_ = 1;
    int writes_ = 0;
    std::uint64_t changes_ = 0, written_ = 0; // of entries_, and of those the record holds
    bool writing_ = false;
};
