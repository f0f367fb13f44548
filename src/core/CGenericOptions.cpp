#include "core/CGenericOptions.h"

#include "core/FileHelpers.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>

namespace {

struct DwordField {
    const char* name;
    int CGenericOptions::*field;
    int defaultValue;
};

// In the order they are read and written.
const DwordField kDwordFields[] = {
    {"ThemeID", &CGenericOptions::themeIndex, 0},
    {"MediaBinCapacity", &CGenericOptions::mediaBinCapacity, CGenericOptions::kDefaultMediaBinCapacity},
    {"TimeLineZoomFactor", &CGenericOptions::timelineZoomFactor, 60},
    {"MediaSortType", &CGenericOptions::mediaSortType, 2},
    {"MediaSortDirection", &CGenericOptions::mediaSortDirection, 1},
    {"ExportIncludeMediaBin", &CGenericOptions::exportIncludeMediaBin, 1},
    {"OpenProjectAfterImport", &CGenericOptions::openProjectAfterImport, 1},
    {"ShowTabpageContainer", &CGenericOptions::showTabpageContainer, 1},
    {"ShowPropertyWnd", &CGenericOptions::showPropertyWnd, 0},
    {"ApplicationVolume", &CGenericOptions::applicationVolume, 100},
};

// The capacity every earlier version stored back at its end, whether or
// not anyone chose it: read as today's default.
constexpr int kEarlierMediaBinCapacity = 1000;

const QString kOutputFolder = QStringLiteral("OutputFolder");
const QString kHistory = QStringLiteral("HistoryOpenedFiles");

bool isProjectExtension(const QString& ext)
{
    return ext == QStringLiteral(".vmpx") || ext == QStringLiteral(".mtrpx") || ext == QStringLiteral(".mtrp");
}

} // namespace

QString GetDefaultDocumentsFolder()
{
    QString documents = platform::documentsFolder();
    if (documents.isEmpty())
        documents = platform::homeFolder();
    return documents + QStringLiteral("/Kerbo Systems/Pixalto Velmora");
}

QStringList ParseJoinedRecentList(const QString& joined)
{
    QStringList list;
    for (const QString& piece : joined.split(u';', Qt::SkipEmptyParts)) {
        const QString entry = piece.trimmed();
        if (entry.isEmpty())
            break;
        list << entry;
    }
    return list;
}

void CGenericOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    for (const DwordField& f : kDwordFields)
        this->*f.field = int(key.QueryDword(QString::fromLatin1(f.name), std::uint32_t(f.defaultValue)));
    if (mediaBinCapacity == kEarlierMediaBinCapacity)
        mediaBinCapacity = kDefaultMediaBinCapacity;

    outputFolder = FolderOrFallback(key.QueryString(kOutputFolder).value_or(QString()), GetDefaultDocumentsFolder());

    recentProjects.clear();
    if (const auto stored = key.Query(kHistory)) {
        if (stored->type == platform::SettingsType::StringList)
            recentProjects = stored->list;
        else if (stored->type == platform::SettingsType::String)
            recentProjects = ParseJoinedRecentList(stored->text);
    }
    key.Close();
}

bool CGenericOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = 0;
    for (const DwordField& f : kDwordFields)
        failed |= key.SetDword(QString::fromLatin1(f.name), std::uint32_t(this->*f.field));
    failed |= key.SetString(kOutputFolder, outputFolder);
    // A real list, so that a ";" inside a path survives.
    failed |= key.SetMultiString(kHistory, recentProjects);
    failed |= key.Close();
    return failed == 0;
}

void CGenericOptions::AddRecentProject(const QString& path)
{
    if (path.isEmpty())
        return;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash + 1 >= path.size())
        return;
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || !isProjectExtension(name.mid(dot).toLower()))
        return;
    const qsizetype existing = recentProjects.indexOf(path);
    if (existing >= 0)
        recentProjects.removeAt(existing);
    if (recentProjects.size() > kMaxRecentProjects - 1)
        recentProjects.removeLast();
    recentProjects.prepend(path);
}

void CTrackOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    trackHeightFactor = int(key.QueryDword(QStringLiteral("TrackHeightFactor"), 30));
    key.Close();
}

bool CTrackOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = key.SetDword(QStringLiteral("TrackHeightFactor"), std::uint32_t(trackHeightFactor));
    failed |= key.Close();
    return failed == 0;
}
