#include "media/CMediaItem.h"
#include "model/ProjectFileKeys.h"

#include "core/CMultiLanguage.h"
#include "core/FileSizeText.h"
#include "core/StringHelpers.h"
#include "core/Timecode.h"
#include "document/CProject.h"
#include "media/MediaImportReport.h"
#include "platform/FileCheck.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {
// Bounds of the values a project stores for its files: larger ones are
// damaged and read as unknown.
constexpr double kMaxStoredDuration = 1e7; // seconds, some four months
constexpr double kMaxStoredSide = 1 << 16;
} // namespace

CMediaItem::CMediaItem(const QString& path)
{
    fullPath = path;
    fileName = FileNamePart(path);
    const int dot = fileName.lastIndexOf(u'.');
    extension_ = (dot < 0 ? fileName : fileName.mid(dot + 1)).toUpper();
}

CMediaItem::~CMediaItem() = default;

bool CMediaItem::CheckFile()
{
    return CheckFileFacts(false);
}

bool CMediaItem::CheckFileFacts(bool opensNext)
{
    if (IsProcessed())
        return false;
    // Readable now (or a regular file that the caller's own open tries);
    // the file is not kept open, so large bins do not run out of file
    // descriptors (decoders open it on demand).
    platform::FileFacts facts;
    switch (opensNext ? platform::LookAtFile(fullPath, &facts) : platform::CheckReadableFile(fullPath, &facts)) {
    case platform::FileCheck::Readable:
    case platform::FileCheck::Regular:
        break;
    case platform::FileCheck::Missing:
        SetState(MediaState::Missing);
        failure_.store(MediaFailure::Missing);
        return false;
    case platform::FileCheck::NotAFile:
    case platform::FileCheck::Unreadable:
        SetState(MediaState::Invalid);
        failure_.store(MediaFailure::Unreadable);
        return false;
    }
    // The name shown is the file's own, a link's target's; its size and time
    // are the target's either way (the facts follow links). Only a link has
    // its path resolved: that walk cost every imported clip a few system
    // calls more than opening the file did.
    const QString target = facts.link ? QFileInfo(fullPath).canonicalFilePath() : QString();
    fileName = QFileInfo(target.isEmpty() ? fullPath : target).fileName();
    fileSize = facts.size;
    // Kept in UTC: a local time would take Qt's time-zone lock for every
    // file a bin checks; what is shown and stored is converted to local.
    modificationTime = QDateTime::fromMSecsSinceEpoch(facts.modifiedMs, Qt::UTC);
    return true;
}

bool CMediaItem::CheckReadable()
{
    if (CheckFileFacts(false))
        return true;
    SetProcessed(true);
    return false;
}

bool CMediaItem::Decode(bool probeFirst)
{
    if (probeFirst) {
        CheckFile();
        return !IsProcessed() && GetState() == MediaState::NotChecked;
    }
    if (IsProcessed())
        return false;
    SetState(MediaState::Decoding);
    return true;
}

pimage::CDIBRef CMediaItem::GetThumbnail() const
{
    std::lock_guard<std::mutex> lock(detailsMutex_);
    return thumbnail_;
}

QString CMediaItem::GetTooltipText() const
{
    const QString section = QStringLiteral("MediaInfo");
    const QString nameLabel = LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_NAME"), QStringLiteral("Name:"));
    const int state = GetState();
    if (state == MediaState::Missing || state == MediaState::Invalid || state == MediaState::Unsupported) {
        const QString note = state == MediaState::Missing
            ? LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_FILE_MISSING"), QStringLiteral("File not found."))
            : LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_FILE_UNSUPPORTED"),
                             QStringLiteral("File not supported."));
        // Why, as an import would have said it: a project's file is not
        // refused, it shows as an unusable item.
        const int failure = GetFailure();
        QString why = failure > MediaFailure::None && state != MediaState::Missing ? MediaFailureText(failure) : QString();
        if (!why.isEmpty())
            why = u'\n' + why.left(1).toUpper() + why.mid(1) + u'.';
        return nameLabel + QStringLiteral("  ") + fileName + u'\n' + note + why;
    }

    struct Line {
        QString label, value;
    };
    std::vector<Line> lines{{nameLabel, fileName}};
    const unsigned shown = TooltipLines();
    if (shown & TooltipSize)
        lines.push_back({LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_FILE_SIZE"), QStringLiteral("File Size:")),
                         FormatFileSize(fileSize, false)});
    if (shown & TooltipDuration)
        lines.push_back({LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_DURATION"), QStringLiteral("Duration:")),
                         FormatTimecode(GetDuration(), GetProjectFrameRate())});
    if (shown & TooltipDimensions)
        lines.push_back({LoadLangString(section, QStringLiteral("IDS_MEDIA_INFO_DIMENSION"), QStringLiteral("Dimensions:")),
                         QStringLiteral("%1x%2").arg(GetWidth()).arg(GetHeight())});

    int column = 0;
    for (const Line& line : lines)
        column = std::max(column, MaxLabelColumnWidth({int(line.label.size())}));
    QStringList text;
    for (const Line& line : lines)
        text << PadLabelToColumn(line.label, column) + line.value;
    return text.join(u'\n');
}

double CMediaItem::GetDuration() const
{
    return Facts()->duration;
}

int CMediaItem::GetWidth() const
{
    return Facts()->width;
}

int CMediaItem::GetHeight() const
{
    return Facts()->height;
}

void CMediaItem::SetLibrary(int group, int contentIdInGroup)
{
    groupMark = group;
    contentPackId = group < 0 ? 0 : group;
    contentId = contentIdInGroup;
}

void CMediaItem::ClearThumbnailRects()
{
    cellRect = paintCellRect = pictureRect = cellIconRect = cellNameRect = cellDragRect = QRect();
}

void CMediaItem::ClearListRects()
{
    rowRect = paintRowRect = rowIconRect = rowNameRect = rowDragRect = QRect();
}

bool CMediaItem::Fail(int newState, int failure)
{
    // Every refused item carries a reason for the user.
    if (failure <= MediaFailure::None)
        failure = newState == MediaState::Missing   ? MediaFailure::Missing
                  : newState == MediaState::Invalid ? MediaFailure::Unreadable
                                                    : MediaFailure::Damaged;
    failure_.store(newState == MediaState::Missing ? MediaFailure::Missing : failure);
    SetState(newState);
    SetProcessed(true);
    return false;
}

int CMediaItem::VanishedOrUnsupported() const
{
    return QFileInfo::exists(fullPath) ? MediaState::Unsupported : MediaState::Missing;
}

void CMediaItem::SetThumbnail(const pimage::CDIBRef& thumbnail)
{
    {
        std::lock_guard<std::mutex> lock(detailsMutex_);
        thumbnail_ = thumbnail;
    }
    const int w = thumbnail.IsEmpty() ? 0 : thumbnail->GetWidth(), h = thumbnail.IsEmpty() ? 0 : thumbnail->GetHeight();
    UpdateFacts([w, h](MediaFacts& f) {
        f.thumbnailWidth = w;
        f.thumbnailHeight = h;
    });
}

void CMediaItem::WriteJson(Json::Value& entry, bool fileNameOnly) const
{
    const MediaFactsPtr facts = Facts();
    entry[K::kType] = kind;
    entry[K::kMediaSource] = (fileNameOnly ? QFileInfo(fullPath).fileName() : fullPath).toStdString();
    entry[K::kWidth] = facts->width;
    entry[K::kHeight] = facts->height;
    entry[K::kSize] = Json::UInt64(fileSize);
    entry[K::kLastModification] =
        modificationTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    entry[K::kDuration] = facts->duration;
}

namespace {

// The informative values only need to convert to the types they are read
// as; a project whose values do not is damaged.
bool entryTypesHold(const Json::Value& entry, QString* error)
{
    if (entry.isNull())
        return true;
    if (!entry.isObject()) {
        *error = QStringLiteral("a media bin entry is not an object");
        return false;
    }
    struct Check {
        const char* key;
        Json::ValueType type;
    };
    static const Check checks[] = {{K::kType, Json::intValue},           {K::kWidth, Json::intValue},
                                   {K::kHeight, Json::intValue},         {K::kSize, Json::realValue},
                                   {K::kLastModification, Json::stringValue}, {K::kDuration, Json::intValue}};
    for (const Check& c : checks) {
        const Json::Value& v = entry[c.key];
        const bool ok = c.type == Json::realValue ? (v.isNull() || v.isIntegral() || v.isDouble())
                                                  : v.isConvertibleTo(c.type);
        if (!ok) {
            *error = QStringLiteral("the media bin entry's \"%1\" has the wrong type").arg(QLatin1String(c.key));
            return false;
        }
    }
    return true;
}

} // namespace

void CMediaItem::takeStoredFacts(const Json::Value& entry)
{
    // What the project knew of the file, kept while the file cannot be read
    // (a drive unplugged) so that a save writes it back rather than zeros.
    if (!entry.isObject())
        return;
    const auto count = [&entry](const char* key, double most) {
        const Json::Value& v = entry[key];
        const double d = v.isNumeric() ? v.asDouble() : 0.0;
        return std::isfinite(d) && d > 0 && d <= most ? d : 0.0;
    };
    const double duration = count(K::kDuration, kMaxStoredDuration);
    const int width = int(count(K::kWidth, kMaxStoredSide)), height = int(count(K::kHeight, kMaxStoredSide));
    UpdateFacts([&](MediaFacts& f) {
        f.duration = duration;
        f.width = width;
        f.height = height;
    });
    fileSize = std::uint64_t(count(K::kSize, 9.0e18));
    const Json::Value& time = entry[K::kLastModification];
    if (time.isString())
        modificationTime =
            QDateTime::fromString(QString::fromStdString(time.asString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool CMediaItem::ReadJson(const Json::Value& entry, QString* error)
{
    return ReadJsonWithProgress(entry, MediaProgress(), -1, error);
}

bool CMediaItem::ReadJsonWithProgress(const Json::Value& entry, const MediaProgress& progress, int percent,
                                      QString* error)
{
    QString message;
    if (!entryTypesHold(entry, &message)) {
        if (error)
            *error = message;
        return false;
    }
    if (progress && percent >= 0)
        progress(FormatMediaText(LoadLangString(QStringLiteral("MediaInfo"), QStringLiteral("IDS_MEDIA_INFO_DECODING_MEDIA"),
                                                QStringLiteral("Decoding media file %s...")),
                                 fullPath),
                 percent);
    takeStoredFacts(entry);
    if (DecodesAfterLoad()) {
        std::lock_guard<std::mutex> lock(decodeMutex_);
        CheckFile();
    } else {
        Decode(true);
    }
    return true;
}

QString FormatMediaText(const QString& format, const QString& value)
{
    QString text = format;
    const int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, value);
    return text;
}
