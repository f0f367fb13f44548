#include "media/MediaImportReport.h"

#include "core/CMultiLanguage.h"

#include <QFileInfo>

#include <map>

QString MediaFailureText(int failure)
{
    const QString section = QStringLiteral("MediaBinMenu");
    switch (failure) {
    case MediaFailure::Missing:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_MISSING"), QStringLiteral("not found"));
    case MediaFailure::NotMedia:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_NOT_MEDIA"), QStringLiteral("not a media file"));
    case MediaFailure::Damaged:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_DAMAGED"),
                              QStringLiteral("damaged or truncated"));
    case MediaFailure::Unreadable:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_UNREADABLE"), QStringLiteral("cannot be read"));
    case MediaFailure::NoVideo:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_NO_VIDEO"), QStringLiteral("holds no video"));
    case MediaFailure::NoSound:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_NO_SOUND"), QStringLiteral("holds no sound"));
    case MediaFailure::PictureUnreadable:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_PICTURE"),
                              QStringLiteral("cannot be opened as a picture"));
    case MediaFailure::PictureQuarantined:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_QUARANTINED"),
                              QStringLiteral("made the picture decoder fail and is no longer opened (quarantined)"));
    case MediaFailure::UnknownLength:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_NO_LENGTH"),
                              QStringLiteral("its length is unknown"));
    default:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_UNSUPPORTED"), QStringLiteral("not supported"));
    }
}

QString MediaImportMessage(const MediaImportReport& report)
{
    if (report.IsEmpty())
        return {};
    const QString section = QStringLiteral("MediaBinMenu");
    QStringList lines;
    lines << LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_UNSUPPORTED"),
                            QStringLiteral("Cannot load one or more media files because of unsupported file type or "
                                           "missing codec."));
    if (!report.refused.empty()) {
        lines << QString();
        for (const MediaImportReport::Refused& r : report.refused)
            lines << QFileInfo(r.path).fileName() + QStringLiteral(": ") + MediaFailureText(r.failure);
    }
    if (!report.notTaken.isEmpty()) {
        // Grouped by extension, in the order of the extensions' names.
        std::map<QString, QStringList> byKind;
        for (const QString& path : report.notTaken) {
            const QFileInfo info(path);
            const QString suffix = info.suffix().toLower();
            byKind[suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix] << info.fileName();
        }
        lines << QString();
        const QString format = LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_NOT_TAKEN"),
                                              QStringLiteral("My Media does not take %s files:"));
        const QString noExtension =
            LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_NO_EXTENSION"), QStringLiteral("extensionless"));
        for (const auto& [kind, names] : byKind) {
            QString head = format;
            const int at = head.indexOf(QLatin1String("%s"));
            if (at >= 0)
                head.replace(at, 2, kind.isEmpty() ? noExtension : kind);
            lines << head + QLatin1Char(' ') + names.join(QStringLiteral(", "));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
