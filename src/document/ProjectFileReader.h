#pragma once

#include "model/CCaptionOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>
#include <json/value.h>

class CProject;
class CMediaInfoManager;

// What the loader asks the effect libraries (above the document); unset
// questions answer "not installed".
struct ProjectLibraries {
    std::function<bool(int overlayId)> isOverlayInstalled;
    std::function<bool(int behaviorId)> isBehaviorKnown;
};

// The checks and readers of a parsed project file, one per step of a
// load.  Every value of the file is untrusted: types are checked before
// use and counts are bounded.
namespace ProjectFileReader {

// Files above this size are not read.
inline constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;
// Bounds of what one project may hold.
inline constexpr Json::ArrayIndex kMaxTracks = 1000;
inline constexpr Json::ArrayIndex kMaxElements = 200000;  // over all tracks
inline constexpr Json::ArrayIndex kMaxLayersPerElement = 1000;
inline constexpr Json::ArrayIndex kMaxMediaBinItems = 100000;
inline constexpr double kMaxTime = 360000.0;              // 100 hours

// The reading rules before a load: the text parses (comments allowed), the
// root is an object and no top-level member is null.
bool ParseProjectText(const QByteArray& bytes, Json::Value* root);
bool ParseProjectFile(const QString& path, Json::Value* root);

// An integer member as the file must hold it: a whole number written
// without fraction, exponent or quotes, within 32 bits.  (The JSON
// library alone also takes 1920.0 or 1e3.)
bool IsFileInteger(const Json::Value& value);

// The major version of a "version" text: the number before the first dot;
// 0 when the text does not start with a number.
int ParseMajorVersion(const std::string& version);
// True when "appclient" names this product; writes the major version.
bool ReadProjectHeader(const Json::Value& root, int* majorVersion);
// The top-level members have their types, and the timeline, the media bin
// and the pack list stay within bounds with the types the readers need.
bool CheckProjectStructure(const Json::Value& root, int majorVersion);
// Fills the record only when every member is present with its type.
bool ReadGlobalCaptionAttributes(const Json::Value& root, CCaptionOptions* record);
// "isautosave" and "iszip" of the generation's project-type member.
bool ReadProjectType(const Json::Value& root, int majorVersion, CProject* project);
// The media paths of the bin as the project finds them; false when any is
// missing (each also in *missing).
bool CheckProjectMediaFiles(const Json::Value& root, const CProject& project, QStringList* paths,
                            QStringList* missing);
// False when an element uses an overlay or behavior that is not installed.
bool ReadProjectTimeline(const Json::Value& root, const ProjectLibraries& libraries);
// The media bin's items for the paths: kind from "type" (else the file's
// extension), decoded when the file can be read, missing otherwise.
// Returns false when cancelled.
bool ReadMediaBin(const Json::Value& root, const QStringList& paths, CMediaInfoManager* manager,
                  const std::function<bool(int index)>& step);
// The pack ids of "usedpacks" that are not installed.
QList<int> ReadUsedPacks(const Json::Value& root, const std::function<bool(int)>& isInstalled);
// The contents the project uses of each installed pack: pack id to the
// integers of its "usedcontents" (other values are skipped).
std::map<int, std::vector<int>> ReadUsedContents(const Json::Value& root, const QList<int>& missingPacks);

} // namespace ProjectFileReader
