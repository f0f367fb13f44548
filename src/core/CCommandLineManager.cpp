#include "core/CCommandLineManager.h"

#include "core/RawExtensions.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

namespace {

// Every picture the bundled decoders read (the plug-ins load after the
// command line is sorted; their tests hold the two lists together).
const char* const kPictureList = "JPG;JPEG;JPE;JFIF;PNG;WEBP;BMP;DIB;GIF;HEIC;HEIF;HIF;AVIF;TIF;TIFF";
const char* const kAudioList = "WMA;MP3;WAV;AAC;AC3;OGG;M4A";
const char* const kVideoList = "AVI;MP4;MPG;MPEG;WMV;FLV;MOV;TS;MTS;M2TS;WEBM;ASF;M4V";

bool listHas(QString list, const QString& extension)
{
    for (const QString& token : list.split(u';', Qt::SkipEmptyParts))
        if (token.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString extensionOf(const QString& path)
{
    QString name = path;
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

bool IsSupportedMediaExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    QString video = QString::fromLatin1(kVideoList);
    // WebM stands in the video list but is not taken from the command line.
    video.remove(QStringLiteral("WEBM;"));
    for (const char* raw = kCameraRawExtensions; *raw; raw += std::strlen(raw) + 1)
        if (extension.compare(QLatin1String(raw), Qt::CaseInsensitive) == 0)
            return true;
    return listHas(QString::fromLatin1(kPictureList), extension) || listHas(QString::fromLatin1(kAudioList), extension)
        || listHas(video, extension);
}

void CCommandLineManager::Classify(CParameterInfo& request, const QString& commandLineText, const QStringList& arguments,
                                   const QString& folder)
{
    // A relative name means the caller's folder, and nothing later may
    // take it against another (a project saved elsewhere would name it so).
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
    if (commandLineText.isEmpty())
        return;
    QStringList packs;
    QStringList media;
    QStringList missing;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].isEmpty())
            continue;
        const QString path = QDir::cleanPath(base.absoluteFilePath(arguments[i]));
        const QString ext = extensionOf(path).toLower();
        const bool project =
            ext == QStringLiteral(".vmpx") || ext == QStringLiteral(".mtrpx") || ext == QStringLiteral(".mtrp");
        if (!QFileInfo::exists(path)) {
            if (project || ext == QStringLiteral(".vmcp") || (!ext.isEmpty() && IsSupportedMediaExtension(ext.mid(1))))
                missing << path;
            continue;
        }
        if (project) {
            request.SetProjectIfEmpty(path);
        } else if (ext == QStringLiteral(".vmcp")) {
            packs << path;
        } else if (!ext.isEmpty() && IsSupportedMediaExtension(ext.mid(1))) {
            media << path;
        }
    }
    request.contentPacks = packs;
    request.mediaFiles = media;
    request.missingFiles = missing;
    const bool hasProject = !request.projectPath.isEmpty();
    if (!packs.isEmpty())
        request.kind = CParameterInfo::InstallPacks;
    else if (hasProject && !media.isEmpty())
        request.kind = CParameterInfo::OpenProjectAndImport;
    else if (hasProject)
        request.kind = CParameterInfo::OpenProject;
    else if (!media.isEmpty())
        request.kind = CParameterInfo::ImportMedia;
    else
        request.kind = CParameterInfo::Nothing;
}
