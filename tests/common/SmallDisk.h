#pragma once

// A private file system of a few bytes, for the roads that must notice a
// full disk.  Mounting needs the rights of root; without them ok() is false
// and the test skips.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <string>
#include <sys/mount.h>

class SmallDisk {
public:
    explicit SmallDisk(unsigned kibibytes)
    {
        const std::string options = "size=" + std::to_string(kibibytes) + "k";
        mounted_ = dir_.isValid()
                   && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};
