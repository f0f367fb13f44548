#pragma once

#include "plugins/DecodeJournal.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

class PlugIn;

// Image files that made a decoder fail hard, kept in the settings store so
// that the decoders refuse them on later runs.  Paths are stored and
// compared as the file system has them: whole UTF-8, with case.
class FileQuarantine {
public:
    FileQuarantine() = default;

    static QString KeyPath() { return QStringLiteral("Software\\Kerbo Systems\\PlugIns\\V2\\Quarantine"); }

    // Reads "enable" and "quarantinedfiles", and takes what the decode
    // journal names (a run that ended while decoding them): a file the run
    // crashed on is quarantined, one of a run that was killed or stopped is
    // only suspect.  Gives those entries back.
    std::vector<DecodeJournal::Entry> Init();
    bool IsEnabled() const;
    // A file an earlier run was decoding when it was killed: in this run
    // it is decoded apart from the program, where a crash of its own still
    // quarantines it.
    bool IsSuspect(const QString& path) const;

    // Adds a file's path (and writes the list back).  When asking, the question
    // goes to the installed asker with no lock held; without one the answer
    // is No, since no question can be shown off the UI thread here.
    bool Add(const QString& path, bool withoutAsking);
    bool IsQuarantined(const QString& path) const;
    QStringList Paths() const;

    // Images a decoder has open, by decoder and handle.
    void RegisterOpenImage(const PlugIn* decoder, std::uint64_t handle, const QString& path);
    void ForgetOpenImage(const PlugIn* decoder, std::uint64_t handle);
    QString OpenImagePath(const PlugIn* decoder, std::uint64_t handle) const;
    int OpenImageCount() const;

    using Asker = std::function<bool(const QString& question)>;
    void SetAsker(Asker asker);

    void Shutdown();

    // Registered only for paths of files (with a folder separator).
    static bool IsFilePath(const QString& path) { return path.contains(u'/'); }

private:
    mutable std::mutex lock_; // guards every field below
    bool enabled_ = true;
    bool shutDown_ = false;
    QStringList list_;
    QStringList suspects_;
    std::map<std::pair<const PlugIn*, std::uint64_t>, QString> openImages_;
    Asker asker_;
};
