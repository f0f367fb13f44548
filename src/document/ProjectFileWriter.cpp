#include "document/ProjectFileWriter.h"

#include "document/CProject.h"
#include "document/ProjectContentPacks.h"
#include "document/ProjectFileKeys.h"
#include "model/CTDocument.h"
#include "platform/AtomicFile.h"

#include <json/writer.h>

namespace ProjectFileWriter {

namespace K = ProjectFileKeys;

namespace {
Json::Value colourObject(std::uint32_t bgr)
{
    Json::Value c(Json::objectValue);
    c[K::kRed] = int(bgr & 0xFF);
    c[K::kGreen] = int((bgr >> 8) & 0xFF);
    c[K::kBlue] = int((bgr >> 16) & 0xFF);
    return c;
}

void writeUsedPacks(Json::Value& root)
{
    const ProjectContentPacks::UsedPacks used = ProjectContentPacks::Instance().TakeUsed();
    if (used.empty())
        return;
    Json::Value packs(Json::objectValue);
    for (const auto& [pack, contents] : used) {
        Json::Value entry(Json::objectValue);
        entry[K::kPackTitle] = ProjectContentPacks::Instance().Title(pack).toStdString();
        Json::Value list(Json::arrayValue);
        for (int id : contents)
            list.append(id);
        entry[K::kUsedContents] = list;
        packs[std::to_string(pack)] = entry;
    }
    root[K::kUsedPacks] = packs;
}
} // namespace

Json::Value BuildProjectJson(const CTDocument& document, const CProject& project, const CaptionDefaults& captions,
                             bool isZip, bool isAutoSave)
{
    Json::Value root(Json::objectValue);
    Json::Value app(Json::objectValue);
    app[K::kName] = K::kProductName;
    app[K::kPlatform] = K::kPlatformName;
    app[K::kVersion] = K::kWriterVersion;
    root[K::kAppClient] = app;

    Json::Value type(Json::objectValue);
    type[K::kIsZip] = isZip ? 1 : 0;
    type[K::kIsAutoSave] = isAutoSave ? 1 : 0;
    root[K::kProjectType] = type;

    project.WriteSettings(root);

    Json::Value caption(Json::objectValue);
    caption[K::kFontName] = captions.fontName.toStdString();
    caption[K::kFontSize] = captions.fontSize;
    caption[K::kAlignment] = captions.alignment;
    caption[K::kOpacity] = captions.opacity;
    caption[K::kPosition] = captions.position;
    caption[K::kBackgroundColor] = colourObject(captions.backgroundColor);
    caption[K::kForegroundColor] = colourObject(captions.textColor);
    root[K::kCaptionAttributes] = caption;

    // Records of pack content left by an earlier, failed write are no part
    // of this one.
    ProjectContentPacks::Instance().TakeUsed();
    ProjectContentPacks::InstallRecorder();
    document.WriteJson(root, isZip);
    // A document without a media bin still has an (empty) one in the file:
    // the loader refuses a file without it.
    if (!root[K::kMediaBin].isArray())
        root[K::kMediaBin] = Json::Value(Json::arrayValue);
    writeUsedPacks(root);
    return root;
}

QByteArray SerializeProjectJson(const Json::Value& root)
{
    Json::StyledWriter writer;
    const std::string text = writer.write(root);
    QByteArray bytes;
    bytes.reserve(qsizetype(text.size() + text.size() / 16));
    // Line breaks only stand between tokens (a break inside a string is
    // escaped), so each one becomes CR LF.
    for (char c : text) {
        if (c == '\n')
            bytes.append('\r');
        bytes.append(c);
    }
    return bytes;
}

bool WriteProjectFile(const QString& path, const CTDocument& document, const CProject& project,
                      const CaptionDefaults& captions, bool isZip, bool isAutoSave, QString* error)
{
    QByteArray bytes;
    try {
        bytes = SerializeProjectJson(BuildProjectJson(document, project, captions, isZip, isAutoSave));
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    return platform::writeFileAtomically(path, bytes, error);
}

} // namespace ProjectFileWriter
