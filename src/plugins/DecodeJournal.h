#pragma once

#include <QString>
#include <map>
#include <mutex>
#include <vector>

// A small record, one file per process, of the picture files a decoder has
// open right now.  A crash inside a plug-in cannot be resumed from safely,
// so the next start reads the records of processes that are gone and
// quarantines their files instead.
class DecodeJournal {
public:
    struct Entry {
        QString plugIn;
        QString path;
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

    // Entries left by processes that ended without clearing them; their
    // files are removed.  This process's own file is never read.
    static std::vector<Entry> Recover();

private:
    bool write();

    std::mutex lock_; // guards entries_, nextId_ and the file
    std::map<int, Entry> entries_;
    int nextId_ = 1;
};
