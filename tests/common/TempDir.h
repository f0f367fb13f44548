#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <vector>

// A private folder for one test that also points the XDG folders and HOME
// into it, so settings, documents and caches never touch the real user's.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    std::vector<std::pair<QByteArray, QByteArray>> saved_;
    std::vector<QByteArray> unset_;
};

// Writes bytes to a file, creating its folder; returns false on failure.
bool writeTestFile(const QString& path, const QByteArray& bytes);
