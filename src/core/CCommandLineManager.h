#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// What the command line asks the editor to do.
struct CParameterInfo {
    enum Kind { Nothing = 0, OpenProject = 1, ImportMedia = 2, OpenProjectAndImport = 3, InstallPacks = 4 };

    int kind = Nothing;
    QString projectPath;
    QStringList contentPacks;
    QStringList mediaFiles;
    // Project, media or pack paths that name no file: the user is told.
    QStringList missingFiles;

    void SetProjectIfEmpty(const QString& path)
    {
        if (projectPath.isEmpty())
            projectPath = path;
    }
};

// True when the extension (without its dot) is one the editor imports from
// the command line.
bool IsSupportedMediaExtension(const QString& extension);

class CCommandLineManager {
public:
    virtual ~CCommandLineManager() = default;

    // Sorts the existing paths of arguments[1..] into the request; the
    // paths of the kinds it takes that name no file are listed as missing.
    // Every path is made absolute against the folder (the process's
    // current one when empty) before it is looked at.  An empty
    // command-line text leaves the request as it is.
    static void Classify(CParameterInfo& request, const QString& commandLineText, const QStringList& arguments,
                         const QString& folder = QString());

    std::shared_ptr<CParameterInfo> request() const { return request_; }
    void setRequest(std::shared_ptr<CParameterInfo> request) { request_ = std::move(request); }

private:
    std::shared_ptr<CParameterInfo> request_;
};
