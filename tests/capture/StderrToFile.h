#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

// Standard error into a file while it lives: the library's diagnostics say
// which copy road it took.
class StderrToFile {
public:
    explicit StderrToFile(const QString& file)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};
