/*
 * Turns the bytes of a project file into a JSON tree and reads the parts of a project out of it.
 * ParseProjectFile comes first, then ReadProjectHeader, whose major version CheckProjectStructure
 * and ReadProjectType need to know which keys to expect. CheckProjectMediaFiles makes the list of
 * paths that ReadMediaBin pairs with the media entries by index. The tree is passed along
 * unchanged, and a value's type is tested before it is converted, because the JSON library throws
 * on a wrong conversion.
 */
#include "document/ProjectFileReader.h"

#include "core/JsonReader.h"
#include "core/StringHelpers.h"
#include "document/CProject.h"
#include "model/ProjectFileKeys.h"
#include "engine/MediaInfoReader.h"
#include "model/CMediaInfo.h"
#include "model/elements/CTTrack.h"
#include "platform/BoundedRead.h"
#include "platform/FileCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <charconv>
#include <json/value.h>
#include <memory>

namespace ProjectFileReader {

namespace K = ProjectFileKeys;

namespace {
// Indexing a value that is neither an object nor null is an error in the JSON library, so such a
// value yields null here instead. That lets lookups be nested, as in member(member(root,
// "timeline"), "tracks"). The reference points into the object and must not outlive it.
const Json::Value& member(const Json::Value& object, const char* key)
{
    return object.isObject() ? object[key] : Json::Value::nullSingleton();
}

bool isIntMember(const Json::Value& object, const char* key)
{
    return IsFileInteger(member(object, key));
}

bool isColour(const Json::Value& v)
{
    return v.isObject() && isIntMember(v, K::kR) && isIntMember(v, K::kG) && isIntMember(v, K::kB);
}

// Packs blue into bits 16 to 23, green into 8 to 15 and red into the lowest byte: r 255, g 128, b
// 0 gives 0x0080FF. Each part keeps only its low 8 bits, so 256 becomes 0. The value must have
// passed isColour.
std::uint32_t colourOf(const Json::Value& v)
{
    return (std::uint32_t(v[K::kB].asInt() & 0xFF) << 16) | (std::uint32_t(v[K::kG].asInt() & 0xFF) << 8)
        | std::uint32_t(v[K::kR].asInt() & 0xFF);
}

// Every array or object the timeline readers walk, with the types they
// convert without asking.
bool checkTimeline(const Json::Value& timeline)
{
    // A timeline without tracks is accepted; tracks of another type are not.
    const Json::Value& tracks = member(timeline, K::kTracks);
    if (tracks.isNull())
        return true;
    if (!tracks.isArray() || tracks.size() > kMaxTracks)
        return false;
    // Counts over all tracks together, so many tracks of moderate size cannot get past the element
    // limit.
    Json::ArrayIndex total = 0;
    for (const Json::Value& track : tracks) {
        if (!track.isObject())
            return false;
        const Json::Value& elements = track[K::kElements];
        if (elements.isNull())
            continue;
        if (!elements.isArray())
            return false;
        total += elements.size();
        if (total > kMaxElements)
            return false;
        for (const Json::Value& element : elements) {
            if (!element.isObject())
                return false;
            const Json::Value& layers = element[K::kLayers];
            if (!layers.isNull() && (!layers.isArray() || layers.size() > kMaxLayersPerElement))
                return false;
            // The id may be absent, but one that is present has to fit an int, as the readers
            // convert it.
            const Json::Value& id = element[K::kElementId];
            if (!id.isNull() && !IsFileInteger(id))
                return false;
            const Json::Value& behaviors = element[K::kBehaviors];
            if (behaviors.isNull())
                continue;
            if (!behaviors.isObject())
                return false;
            // Each of the three phases may be absent. One that is present must be an object with
            // an integer ID.
            for (const char* phase : K::kBehaviorPhases) {
                const Json::Value& p = behaviors[phase];
                if (!p.isNull() && (!p.isObject() || !IsFileInteger(p[K::kBehaviorId])))
                    return false;
            }
        }
    }
    return true;
}

bool checkMediaBin(const Json::Value& bin)
{
    if (!bin.isArray() || bin.size() > kMaxMediaBinItems)
        return false;
    for (const Json::Value& item : bin) {
        if (!item.isObject())
            return false;
        // The fallback key counts only when "src" is absent or null. A "src" of another type, such
        // as a number, makes the whole bin fail.
        const Json::Value& src = item[K::kMediaSource].isNull() ? item[K::kMediaPathFallback] : item[K::kMediaSource];
        if (!src.isString())
            return false;
        const Json::Value& type = item[K::kType];
        if (!type.isNull() && !IsFileInteger(type))
            return false;
    }
    return true;
}

bool checkUsedPacks(const Json::Value& packs)
{
    if (packs.isNull())
        return true;
    if (!packs.isObject() || packs.size() > 10000)
        return false;
    for (const std::string& key : packs.getMemberNames()) {
        int id = 0;
        // The key must be used up to its end: "12" passes, while "12a", " 12" and an empty key
        // fail, and so does a number too large for int.
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        if (ec != std::errc() || end != key.data() + key.size())
            return false;
        const Json::Value& pack = packs[key];
        if (!pack.isObject())
            return false;
        const Json::Value& used = pack[K::kUsedContents];
        if (used.isNull())
            continue;
        if (!used.isArray() || used.size() > kMaxElements)
            return false;
        for (const Json::Value& c : used)
            if (!IsFileInteger(c))
                return false;
    }
    return true;
}

// Leaves the item with a state on every way out: Missing, Invalid, Unsupported or Decoded. Nothing
// is returned, so callers learn of a failure from the state alone.
void probe(CMediaInfo& item)
{
    // A pipe, a device or a folder named as a clip is no clip: a demuxer's
    // open of a pipe waits for a writer that may never come.
    platform::FileFacts facts;
    switch (platform::LookAtFile(item.fullPath, &facts)) {
    case platform::FileCheck::Missing:
        item.state = MediaState::Missing;
        return;
    case platform::FileCheck::NotAFile:
    case platform::FileCheck::Unreadable:
        item.state = MediaState::Invalid;
        return;
    case platform::FileCheck::Readable:
    case platform::FileCheck::Regular:
        break;
    }
    const QFileInfo info(item.fullPath);
    item.fileSize = std::uint64_t(info.size());
    item.modificationTime = info.lastModified();
    if (item.kind == MediaKind::Image) {
        QImageReader reader(item.fullPath);
        const QSize size = reader.size();
        // An image whose size the reader cannot tell is Invalid and keeps its earlier facts.
        if (!size.isValid()) {
            item.state = MediaState::Invalid;
            return;
        }
        item.UpdateFacts([&](MediaFacts& f) {
            f.width = f.thumbnailWidth = size.width();
            f.height = f.thumbnailHeight = size.height();
        });
        item.state = MediaState::Decoded;
        return;
    }
    std::string error;
    KerboVE::KerboVEMediaInfo* raw = KerboVE::openMediaInfo(item.fullPath.toStdU16String(), true, &error);
    if (!raw) {
        item.state = MediaState::Invalid;
        return;
    }
    auto info2 = KerboVE::KerboVERef<KerboVE::KerboVEMediaInfo>::adopt(raw);
    // The engine's one probe, as the media bin's items read it.
    const KerboVE::MediaFacts probed = KerboVE::describeMedia(*info2);
    item.UpdateFacts([&](MediaFacts& f) {
        if (probed.hasVideo) {
            f.width = f.thumbnailWidth = probed.width;
            f.height = f.thumbnailHeight = probed.height;
            f.frameRate = probed.frameRate;
            f.variableFrameRate = probed.variableFrameRate;
            f.rotation = probed.rotation;
        }
        f.hasAudio = probed.hasAudio;
    });
    const double length = probed.LengthAs(item.kind == MediaKind::Video);
    // Written as a negation so that a length that is not a number is refused too; a plain "length
    // < 0" would let it through. A length of exactly 0 is accepted.
    if (!(length >= 0)) {
        item.state = MediaState::Unsupported; // no stream of its kind, or no length to place it by
        return;
    }
    item.UpdateFacts([length](MediaFacts& f) { f.duration = length; });
    // Set last, once the duration is stored, so that a Decoded item has its facts.
    item.state = MediaState::Decoded;
}
} // namespace

bool ParseProjectText(const QByteArray& bytes, Json::Value* root)
{
    if (!root)
        return false;
    JsonReadLimits limits;
    limits.maxBytes = std::size_t(kMaxFileBytes);
    // Deeper than any project; keeps hostile nesting away from the
    // recursive parts of the JSON library.
    limits.maxDepth = 200;
    // Parsing goes into a local value, and root is assigned only at the end. On any failure the
    // caller's value stays as it was.
    Json::Value parsed;
    std::string reason;
    if (!ReadJsonText(std::string_view(bytes.constData(), std::size_t(bytes.size())), parsed, reason, limits))
        return false;
    if (!parsed.isObject())
        return false;
    // A top-level member written as null fails the file. After this, null from a top-level lookup
    // means that the key is absent, which is how checkUsedPacks takes it. Nulls deeper in the tree
    // are left to the other checks.
    for (const std::string& key : parsed.getMemberNames())
        if (parsed[key].isNull())
            return false;
    *root = std::move(parsed);
    return true;
}

bool ParseProjectFile(const QString& path, Json::Value* root)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    // The read gets the same limit as the size test above, since a file can grow between the two.
    return ParseProjectText(platform::readAtMost(file, kMaxFileBytes), root);
}

// The type test is needed beside isInt, which is also true for a real number such as 3.0. Here 3
// passes, while 3.0, true and 3000000000 do not. A value that passes can be converted with asInt
// without an exception.
bool IsFileInteger(const Json::Value& value)
{
    return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
}

// Returns the number before the first dot, or 0 for text that is no version: "5.0.0" and "5" give
// 5, while "5beta", "-1.2" and an empty string give 0.
int ParseMajorVersion(const std::string& version)
{
    int major = 0;
    const char* begin = version.data();
    const char* end = begin + version.size();
    const auto [stop, ec] = std::from_chars(begin, end, major);
    if (ec != std::errc() || stop == begin || major < 0)
        return 0;
    // Only a dot or the end of the text may follow the digits.
    if (stop != end && *stop != '.')
        return 0;
    return major;
}

bool ReadProjectHeader(const Json::Value& root, int* majorVersion)
{
    const Json::Value& app = member(root, K::kAppClient);
    if (!app.isObject())
        return false;
    const Json::Value& name = app[K::kName];
    if (!name.isString() || (name.asString() != K::kProductName && name.asString() != K::kFormerProductName))
        return false;
    if (!app[K::kPlatform].isString() || !app[K::kVersion].isString())
        return false;
    // A version string that cannot be parsed still counts as a valid header and gives a major
    // version of 0; callers have to look at the number.
    if (majorVersion)
        *majorVersion = ParseMajorVersion(app[K::kVersion].asString());
    return true;
}

bool CheckProjectStructure(const Json::Value& root, int majorVersion)
{
    // member gives null for a root that is no object, so passing this test also proves that root
    // can be indexed directly below.
    if (!member(root, K::kCaptionAttributes).isObject() || !member(root, K::kTimeline).isObject())
        return false;
    if (!checkMediaBin(member(root, K::kMediaBin)) || !checkTimeline(root[K::kTimeline])
        || !checkUsedPacks(root[K::kUsedPacks]))
        return false;
    // Generations 3 and 4 keep their settings under other keys than 5. Any other number passes on
    // the common parts alone, though ReadProjectType refuses it.
    if (majorVersion == 3 || majorVersion == 4)
        return root[K::kCanvasSetting].isObject() && root[K::kProjectSetting].isObject();
    if (majorVersion == 5)
        return root[K::kProjectSettings].isObject() && root[K::kProjectType].isObject();
    return true;
}

bool ReadGlobalCaptionAttributes(const Json::Value& root, CCaptionOptions* record)
{
    const Json::Value& c = member(root, K::kCaptionAttributes);
    if (!c.isObject() || !c[K::kFontName].isString())
        return false;
    // All types are tested before the record is touched, so a false result leaves it unchanged.
    for (const char* key : {K::kFontSize, K::kAlignment, K::kOpacity, K::kPosition})
        if (!IsFileInteger(c[key]))
            return false;
    if (!isColour(c[K::kBackgroundColor]) || !isColour(c[K::kForegroundColor]))
        return false;
    // Without a record the call is only a check.
    if (!record)
        return true;
    const QString font = QString::fromStdString(c[K::kFontName].asString());
    // A font that is not installed leaves the record's present font in place, while the other
    // attributes are still taken over.
    if (record->IsFontInstalled(font))
        record->fontName = font;
    // Stored integers of any size pass the type check; the caption is drawn
    // only with values its controls could have set.
    using O = CCaptionOptions;
    record->fontSize = std::clamp(c[K::kFontSize].asInt(), O::kMinFontSize, O::kMaxFontSize);
    record->alignmentPreset = std::clamp(c[K::kAlignment].asInt(), O::kMinAlignment, O::kMaxAlignment);
    record->position = std::clamp(c[K::kPosition].asInt(), O::kMinPosition, O::kMaxPosition);
    record->opacity = std::clamp(c[K::kOpacity].asInt(), O::kMinOpacity, O::kMaxOpacity);
    record->backgroundColor = colourOf(c[K::kBackgroundColor]);
    record->textColor = colourOf(c[K::kForegroundColor]);
    return true;
}

bool ReadProjectType(const Json::Value& root, int majorVersion, CProject* project)
{
    // A null key stands for a generation with no known project type, and the call fails.
    const char* key = majorVersion == 5 ? K::kProjectType
        : (majorVersion == 3 || majorVersion == 4) ? K::kProjectSetting
                                                   : nullptr;
    if (!key)
        return false;
    const Json::Value& type = member(root, key);
    if (!isIntMember(type, K::kIsAutoSave) || !isIntMember(type, K::kIsZip))
        return false;
    if (project) {
        // Any nonzero number is stored as 1.
        project->openedFromAutoSave = type[K::kIsAutoSave].asInt() != 0 ? 1 : 0;
        project->zipped = type[K::kIsZip].asInt() != 0 ? 1 : 0;
        const Json::Value& original = type[K::kOriginalPath];
        // The original path is kept only for an auto-saved project. Otherwise it is cleared, so no
        // path from an earlier use of the object remains.
        project->autoSaveOriginal = project->openedFromAutoSave && original.isString()
                                      ? QString::fromStdString(original.asString())
                                      : QString();
    }
    return true;
}

bool CheckProjectMediaFiles(const Json::Value& root, const CProject& project, QStringList* paths,
                            QStringList* missing)
{
    // Without a bin there is nothing to miss, and the caller's lists are left alone.
    const Json::Value& bin = member(root, K::kMediaBin);
    if (!bin.isArray())
        return true;
    // One path per entry, empty for an entry that names no file, so that the
    // bin reader pairs every entry with its own path.
    QStringList found;
    for (const Json::Value& item : bin) {
        QString path;
        if (item.isObject()) {
            const Json::Value& src = item[K::kMediaSource].isNull() ? item[K::kMediaPathFallback] : item[K::kMediaSource];
            // The same rule as the elements' own, so both name a file alike.
            if (src.isString())
                path = CTTrack::ResolveMediaPath(QString::fromStdString(src.asString()), project.zipped != 0,
                                                 project.folder);
        }
        found.append(path);
    }
    bool all = true;
    // Entries without a path do not count as missing. A folder passes here because it exists;
    // probe marks it Invalid later.
    for (const QString& path : found)
        if (!path.isEmpty() && !QFileInfo::exists(path)) {
            all = false;
            // A file used by several entries is reported once.
            if (missing && !missing->contains(path))
                missing->append(path);
        }
    // The paths are handed over even when some files are missing, so ReadMediaBin can still add
    // those entries, with the state Missing.
    if (paths)
        *paths = found;
    return all;
}

// Creates no elements; it only asks the libraries whether the overlays and behaviors that the
// timeline names are there. The first unknown one ends the walk with false.
bool ReadProjectTimeline(const Json::Value& root, const ProjectLibraries& libraries)
{
    const Json::Value& tracks = member(member(root, K::kTimeline), K::kTracks);
    if (!tracks.isArray())
        return true;
    for (const Json::Value& track : tracks) {
        const Json::Value& elements = member(track, K::kElements);
        if (!elements.isArray())
            continue;
        for (const Json::Value& element : elements) {
            const Json::Value& typeValue = member(element, K::kElementType);
            // Compared in upper case, so "Overlay" and "OVERLAY" are the same type. A type that is
            // no string becomes empty and matches none of the branches.
            const QString type = typeValue.isString() ? QString::fromStdString(typeValue.asString()).toUpper() : QString();
            if (type == QLatin1String("OVERLAY")) {
                const Json::Value& id = element[K::kElementId];
                // A library question that was not supplied counts as a no, so a single overlay
                // then fails the project.
                if (!IsFileInteger(id) || !libraries.isOverlayInstalled || !libraries.isOverlayInstalled(id.asInt()))
                    return false;
            } else if (type == QLatin1String("IMAGE") || type == QLatin1String("VIDEO")
                       || type == QLatin1String("TEXT")) {
                const Json::Value& behaviors = element[K::kBehaviors];
                if (!behaviors.isObject())
                    continue;
                for (const char* phase : K::kBehaviorPhases) {
                    const Json::Value& p = behaviors[phase];
                    if (p.isNull())
                        continue;
                    const Json::Value& id = member(p, K::kBehaviorId);
                    if (!IsFileInteger(id) || !libraries.isBehaviorKnown || !libraries.isBehaviorKnown(id.asInt()))
                        return false;
                }
            }
        }
    }
    return true;
}

bool ReadMediaBin(const Json::Value& root, const QStringList& paths, CMediaInfoManager* manager,
                  const std::function<bool(int)>& step)
{
    const Json::Value& bin = member(root, K::kMediaBin);
    if (!manager || !bin.isArray())
        return true;
    int index = 0;
    for (const Json::Value& item : bin) {
        // A path list shorter than the bin ends the reading early, and the rest of the entries are
        // not added.
        if (index >= paths.size())
            break;
        const QString path = paths[index];
        // Asked before every entry, including those skipped below. A false answer stops the
        // reading, and items already added stay in the manager.
        if (step && !step(index))
            return false;
        // Advanced before the skip below; otherwise one skipped entry would shift all later ones
        // onto the wrong path.
        ++index;
        // A path the manager already knows is not probed or added again, so two entries naming one
        // file give one item.
        if (path.isEmpty() || manager->FindByPath(path))
            continue;
        auto media = std::make_shared<CMediaInfo>();
        media->fullPath = path;
        media->fileName = FileNamePart(path);
        const Json::Value& type = member(item, K::kType);
        const int kind = IsFileInteger(type) ? type.asInt() : 0;
        // A stored kind outside the range from Video to Image gives way to the kind told from the
        // path.
        media->kind = kind >= MediaKind::Video && kind <= MediaKind::Image ? kind : CMediaInfoManager::GetMediaKind(path);
        // Probed before it is added, so the manager receives the item with its state set. Items
        // that fail the probe are added as well.
        probe(*media);
        manager->Add(media);
    }
    return true;
}

namespace {
// A "usedpacks" key is the pack id in decimal, nothing else.
bool packIdOf(const std::string& key, int* id)
{
    // On failure the callers skip the key, whereas checkUsedPacks refuses the whole file for it.
    const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), *id);
    return ec == std::errc() && end == key.data() + key.size();
}
} // namespace

QList<int> ReadUsedPacks(const Json::Value& root, const std::function<bool(int)>& isInstalled)
{
    QList<int> missing;
    const Json::Value& packs = member(root, K::kUsedPacks);
    if (!packs.isObject())
        return missing;
    for (const std::string& key : packs.getMemberNames()) {
        int id = 0;
        if (!packIdOf(key, &id))
            continue;
        // Without a callback every pack counts as missing.
        if (!isInstalled || !isInstalled(id))
            missing.append(id);
    }
    return missing;
}

std::map<int, std::vector<int>> ReadUsedContents(const Json::Value& root, const QList<int>& missingPacks)
{
    std::map<int, std::vector<int>> used;
    const Json::Value& packs = member(root, K::kUsedPacks);
    if (!packs.isObject())
        return used;
    for (const std::string& key : packs.getMemberNames()) {
        int id = 0;
        // Packs found missing by ReadUsedPacks are left out, so the result covers installed packs
        // when its list is passed in.
        if (!packIdOf(key, &id) || missingPacks.contains(id))
            continue;
        const Json::Value& contents = member(packs[key], K::kUsedContents);
        if (!contents.isArray())
            continue;
        // The entry is made even if no content follows, so a pack with an empty array still
        // appears. Keys such as "7" and "07" name the same id, and their contents join in one
        // list.
        std::vector<int>& list = used[id];
        for (const Json::Value& content : contents)
            if (IsFileInteger(content))
                list.push_back(content.asInt());
    }
    return used;
}

} // namespace ProjectFileReader
