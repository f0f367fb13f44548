#include "document/ProjectFileWriter.h"

#include "document/CProject.h"
#include "document/ProjectContentPacks.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTOverlay.h"
#include "model/ProjectFileKeys.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "platform/AtomicFile.h"

#include <json/writer.h>

namespace ProjectFileWriter {

namespace K = ProjectFileKeys;

namespace {
Json::Value colourObject(std::uint32_t bgr)
{
    Json::Value c(Json::objectValue);
    c[K::kR] = int(bgr & 0xFF);
    c[K::kG] = int((bgr >> 8) & 0xFF);
    c[K::kB] = int((bgr >> 16) & 0xFF);
    return c;
}

// The code unit of the escape (backslash, u, four hex digits) at
// text[at]; -1 when there is none.
int hexUnit(const std::string& text, size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t k = at + 2; k < at + 6; ++k) {
        const char h = text[k];
        const int digit = h >= '0' && h <= '9' ? h - '0'
            : h >= 'a' && h <= 'f'             ? h - 'a' + 10
            : h >= 'A' && h <= 'F'             ? h - 'A' + 10
                                               : -1;
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// The content-pack content the document's media and text elements show, by pack.
ProjectContentPacks::UsedPacks usedPacks(const CTDocument& document)
{
    ProjectContentPacks::UsedPacks used;
    ElementList elements;
    document.CollectElements(elements);
    for (const ElementPtr& element : elements) {
        const auto* media = dynamic_cast<const CTMedia*>(element.get());
        const MediaInfoPtr& info = media ? media->GetMediaInfo() : nullptr;
        if (info && info->contentPackId > 2 && info->contentId != 0)
            used[info->contentPackId].insert(info->contentId);
        // A text styled from a content pack's preset (its kind is the pack's id).
        const auto* text = dynamic_cast<const CTText*>(element.get());
        const CTextProperty* p = text ? text->GetTextProperty() : nullptr;
        if (p && p->GetStyle() && p->GetStyle()->textStyleDefault > 4 && p->GetStyle()->presetId != 0)
            used[p->GetStyle()->textStyleDefault].insert(p->GetStyle()->presetId);
        // Overlays of installed packs have categories above the built-in 14.
        if (const auto* overlay = dynamic_cast<const CTOverlay*>(element.get()))
            if (const OverlayItemPtr& item = overlay->GetOverlayItem(); item && item->category > 14)
                used[item->category].insert(item->id);
        // Behaviours of packs carry the pack's id (above 2) as their category.
        const CPropertyController* c = element->GetController();
        if (const CBehaviorPropertyController* b = c ? c->GetBehaviorController() : nullptr; b && b->GetBehavior())
            for (const BehaviorDataPtr& d : {b->GetBehavior()->GetInBehavior(), b->GetBehavior()->GetDuringBehavior(),
                                             b->GetBehavior()->GetOutBehavior()})
                if (d && d->category > 2)
                    used[d->category].insert(d->id);
    }
    return used;
}

void writeUsedPacks(Json::Value& root, const ProjectContentPacks::UsedPacks& used)
{
    if (used.empty())
        return;
    Json::Value packs(Json::objectValue);
    for (const auto& [pack, contents] : used) {
        Json::Value entry(Json::objectValue);
        const ProjectContentPacks& library = ProjectContentPacks::Instance();
        entry[K::kPackTitle] = (library.IsInstalled(pack) ? library.Title(pack) : QString()).toStdString();
        Json::Value list(Json::arrayValue);
        for (int id : contents)
            list.append(id);
        entry[K::kUsedContents] = std::move(list);
        packs[std::to_string(pack)] = entry;
    }
    root[K::kUsedPacks] = packs;
}
} // namespace

Json::Value BuildProjectJson(const CTDocument& document, const CProject& project, const CCaptionOptions& captions,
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
    // A recovered copy is saved to the file it was made from.
    if (isAutoSave && !project.untitled)
        type[K::kOriginalPath] = project.fullPath.toStdString();
    root[K::kProjectType] = type;

    project.WriteSettings(root);

    Json::Value caption(Json::objectValue);
    caption[K::kFontName] = captions.fontName.toStdString();
    caption[K::kFontSize] = captions.fontSize;
    caption[K::kAlignment] = captions.alignmentPreset;
    caption[K::kOpacity] = captions.opacity;
    caption[K::kPosition] = captions.position;
    caption[K::kBackgroundColor] = colourObject(captions.backgroundColor);
    caption[K::kForegroundColor] = colourObject(captions.textColor);
    root[K::kCaptionAttributes] = std::move(caption);

    document.WriteJson(root, isZip);
    // A document without a media bin still has an (empty) one in the file:
    // the loader refuses a file without it.
    if (!root[K::kMediaBin].isArray())
        root[K::kMediaBin] = Json::Value(Json::arrayValue);
    if (isAutoSave && !project.pendingImports.isEmpty())
        for (Json::Value& entry : root[K::kMediaBin])
            if (entry.isObject() && entry[K::kMediaSource].isString()
                && project.pendingImports.contains(QString::fromStdString(entry[K::kMediaSource].asString())))
                entry[K::kPendingCheck] = 1;
    writeUsedPacks(root, usedPacks(document));
    return root;
}

QByteArray SerializeProjectJson(const Json::Value& root)
{
    Json::StyledWriter writer;
    const std::string text = writer.write(root);
    QByteArray bytes;
    bytes.reserve(qsizetype(text.size() + text.size() / 16));
    for (size_t i = 0; i < text.size(); ++i) {
        // Plain characters go over in runs: a big project is megabytes.
        const size_t run = text.find_first_of("\n\\", i);
        const size_t end = run == std::string::npos ? text.size() : run;
        if (end > i) {
            bytes.append(text.data() + i, qsizetype(end - i));
            i = end;
            if (i == text.size())
                break;
        }
        const char c = text[i];
        // Line breaks only stand between tokens (a break inside a string is
        // escaped), so each one becomes CR LF.
        if (c == '\n') {
            bytes.append("\r\n");
            continue;
        }
        // The writer escapes every character beyond ASCII; the file holds
        // them as UTF-8.  Other escapes stay, a doubled backslash included.
        char32_t code = 0;
        size_t length = 0;
        const int unit = hexUnit(text, i);
        if (unit >= 0x80 && (unit < 0xD800 || unit > 0xDFFF)) {
            code = char32_t(unit);
            length = 6;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = hexUnit(text, i + 6);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                length = 12;
            }
        }
        if (length) {
            bytes.append(QString::fromUcs4(&code, 1).toUtf8());
            i += length - 1;
        } else {
            bytes.append(c);
            if (i + 1 < text.size())
                bytes.append(text[++i]);
        }
    }
    return bytes;
}

bool WriteProjectFile(const QString& path, const CTDocument& document, const CProject& project,
                      const CCaptionOptions& captions, bool isZip, bool isAutoSave, QString* error)
{
    QByteArray bytes;
    try {
        bytes = SerializeProjectJson(BuildProjectJson(document, project, captions, isZip, isAutoSave));
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    // A recovery copy lies in a folder others may list, and names the
    // user's media: only its owner reads it.
    return isAutoSave ? platform::writePrivateFileAtomically(path, bytes, error)
                      : platform::writeFileAtomically(path, bytes, error);
}

} // namespace ProjectFileWriter
