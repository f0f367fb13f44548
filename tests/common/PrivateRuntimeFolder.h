#pragma once

// Included by the test programs' main files only.
//
// A runtime folder of the test program's own where the environment names
// none (ctest's does not).  Without one, each sound-server client a test
// starts under a private home (libpulse, through SDL, the recorder's
// libraries or ffmpeg) makes a "pulse-*" folder of its own in the system's
// temporary folder, and nothing removes it when the home goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder()
    {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
            return;
        folder_.emplace(QDir::tempPath() + QStringLiteral("/velmora-test-runtime-XXXXXX"));
        if (folder_->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder_->path()));
        else
            folder_.reset();
    }
    ~PrivateRuntimeFolder()
    {
        if (folder_)
            qunsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::optional<QTemporaryDir> folder_;
};
