/*
 * Turns the failure codes of refused media files into the text the user reads. Each code has its
 * own words and also belongs to a broader kind; the import message takes its heading from the kind
 * and its lines per file from the words. A separate step can sharpen a general code into a more
 * exact one from the facts a probe refused. None of these functions keeps state, so a new code
 * needs a place both in the wording and in the sorting by kind.
 */
#include "media/MediaImportReport.h"

#include "core/CMultiLanguage.h"
#include "engine/KerboVEMediaInfo.h"
#include "plugins/PlugInAbi.h"

#include <QFileInfo>

#include <algorithm>

// Each code pairs a language id with an English text. Only None and values outside the enum reach
// the default, so a new code added without a case here would read as "not supported".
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
    case MediaFailure::BadPictureSize:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_PICTURE_SIZE"),
                              QStringLiteral("damaged: its picture size is impossible"));
    case MediaFailure::BadSoundFormat:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_SOUND_FORMAT"),
                              QStringLiteral("damaged: its sample rate or channel count is impossible"));
    case MediaFailure::BadLength:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_BAD_LENGTH"),
                              QStringLiteral("damaged: its length is impossible"));
    case MediaFailure::PictureDamaged:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_PICTURE_DAMAGED"),
                              QStringLiteral("damaged: its picture data does not decode"));
    case MediaFailure::PictureTooLarge:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_PICTURE_TOO_LARGE"),
                              QStringLiteral("too large to decode: there was not enough memory"));
    case MediaFailure::PictureFeature:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_PICTURE_FEATURE"),
                              QStringLiteral("uses a kind of picture the decoder does not read"));
    case MediaFailure::VideoDamaged:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_VIDEO_DAMAGED"),
                              QStringLiteral("damaged: its video does not decode"));
    case MediaFailure::VideoUnsupported:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_VIDEO_UNSUPPORTED"),
                              QStringLiteral("its video is coded in a way no decoder here reads (missing codec)"));
    // The limit is put into the text as millions of pixels. A translation has to keep the %1, or
    // the number is not shown.
    case MediaFailure::PictureOverLimit:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_PICTURE_OVER_LIMIT"),
                              QStringLiteral("larger than the picture decoder takes (over %1 megapixels)"))
            .arg(kMaxPicturePixels / 1000000);
    case MediaFailure::EditedPastEnd:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_EDITED_PAST_END"),
                              QStringLiteral("its edit list starts it past the end of its media, so it shows nothing"));
    case MediaFailure::NotTaken:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_NOT_TAKEN"),
                              QStringLiteral("this kind of file is not supported"));
    default:
        return LoadLangString(section, QStringLiteral("IDS_MEDIA_FAILURE_UNSUPPORTED"), QStringLiteral("not supported"));
    }
}

// Codes without a case here count as Unsupported, among them NotMedia, NoVideo, NoSound,
// UnknownLength and NotTaken. A new code left out would therefore be blamed on the file type or a
// missing codec in the message heading.
MediaFailure::Kind MediaFailure::KindOf(int failure)
{
    switch (failure) {
    case Damaged:
    case PictureQuarantined:
    case BadPictureSize:
    case BadSoundFormat:
    case BadLength:
    case PictureDamaged:
    case VideoDamaged:
        return Kind::Damaged;
    // PictureTooLarge and PictureOverLimit belong here and not with the damaged ones, because the
    // file may be whole and only beyond what can be decoded.
    case Missing:
    case Unreadable:
    case PictureTooLarge:
    case PictureOverLimit:
        return Kind::Unreadable;
    // The file is whole and its type is known, so none of the three specific headings would be
    // true of it.
    case EditedPastEnd:
        return Kind::Other;
    default:
        return Kind::Unsupported;
    }
}

// A refused fact counts only when it explains the failure at hand. With the PictureSize bit set,
// NoVideo becomes BadPictureSize; with only the Duration bit set, NoVideo stays as it is, since a
// bad length does not explain a lack of picture. Other fallbacks come back unchanged whatever the
// bits.
int MediaFailureOfRefusedFacts(std::uint32_t refused, int fallback)
{
    namespace R = KerboVE::RefusedFact;
    if (fallback == MediaFailure::NoVideo && (refused & R::PictureSize))
        return MediaFailure::BadPictureSize;
    if (fallback == MediaFailure::UnknownLength && (refused & R::Duration))
        return MediaFailure::BadLength;
    return fallback;
}

QString MediaImportMessage(const MediaImportReport& report)
{
    // This has to come before front() below, which is undefined on an empty vector.
    if (report.IsEmpty())
        return {};
    const QString section = QStringLiteral("MediaBinMenu");
    QStringList lines;
    // The first file's kind is the measure for the rest. Kinds are compared, not codes: Damaged
    // with BadLength still shares one heading, while Damaged with Missing does not.
    const MediaFailure::Kind kind = MediaFailure::KindOf(report.refused.front().failure);
    const bool oneKind = std::all_of(report.refused.begin(), report.refused.end(), [kind](const auto& r) {
        return MediaFailure::KindOf(r.failure) == kind;
    });
    // Mixed kinds and Other get the heading that gives no reason. The branches after this one can
    // rely on all files sharing one kind, so the last else is left with Unsupported alone.
    if (!oneKind || kind == MediaFailure::Kind::Other)
        lines << LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_NOT_LOADED"),
                                QStringLiteral("Cannot load one or more media files:"));
    else if (kind == MediaFailure::Kind::Damaged)
        lines << LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_DAMAGED"),
                                QStringLiteral("Cannot load one or more media files because they are damaged."));
    else if (kind == MediaFailure::Kind::Unreadable)
        lines << LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_UNREADABLE"),
                                QStringLiteral("Cannot load one or more media files because they cannot be read."));
    else
        lines << LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_UNSUPPORTED"),
                                QStringLiteral("Cannot load one or more media files because of unsupported file type "
                                               "or missing codec."));
    // The message box scrolls a long list; a drop of a whole disk of other
    // files still names the first ones only.
    constexpr size_t kMostListed = 500;
    // An empty entry becomes a blank line between the heading and the files.
    lines << QString();
    // Only the file name is shown, not its folder, so files of the same name from different
    // folders look alike. The order is that of the report.
    for (size_t i = 0; i < report.refused.size() && i < kMostListed; ++i)
        lines << QFileInfo(report.refused[i].path).fileName() + QStringLiteral(": ")
                + MediaFailureText(report.refused[i].failure);
    // With 503 refused files, 500 are listed and this line says "and 3 more"; with exactly 500 it
    // is left out.
    if (report.refused.size() > kMostListed)
        lines << LoadLangString(section, QStringLiteral("IDS_MEDIA_BIN_MORE_REFUSED"), QStringLiteral("and %1 more"))
                     .arg(report.refused.size() - kMostListed);
    return lines.join(QLatin1Char('\n'));
}
