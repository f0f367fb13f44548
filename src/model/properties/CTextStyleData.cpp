#include "model/properties/CTextStyleData.h"
#include "model/ProjectFileKeys.h"

#include <json/value.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace K = ProjectFileKeys;

namespace {

constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 500;

// Values of a file are read the way the JSON library converts them, except
// that a value it cannot convert reads as missing instead of throwing.
std::int32_t textStyleDataIntOf(const Json::Value& v)
{
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    if (v.isInt())
        return v.asInt();
    if (v.isDouble()) {
        const double d = v.asDouble();
        return std::isfinite(d) && d > double(INT_MIN) - 1 && d < double(INT_MAX) + 1 ? std::int32_t(d) : 0;
    }
    return 0;
}
std::int32_t textStyleDataIntOf(const Json::Value& object, const char* key)
{
    return object.isObject() ? textStyleDataIntOf(object[key]) : 0;
}
float textStyleDataFloatOf(const Json::Value& object, const char* key)
{
    if (!object.isObject())
        return 0.0f;
    const Json::Value& v = object[key];
    if (v.isBool())
        return v.asBool() ? 1.0f : 0.0f;
    if (!v.isNumeric())
        return 0.0f;
    const double d = v.asDouble();
    return std::isfinite(d) && std::fabs(d) <= double(FLT_MAX) ? float(d) : 0.0f;
}
bool present(const Json::Value& object, const char* key)
{
    return object.isObject() && object.isMember(key) && !object[key].isNull();
}
// A number or a flag where a name is wanted reads as its text.
QString stringOf(const Json::Value& v)
{
    if (v.isString())
        return QString::fromStdString(v.asString());
    if (v.isBool())
        return v.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isInt())
        return QString::number(v.asLargestInt());
    if (v.isUInt())
        return QString::number(v.asLargestUInt());
    if (v.isDouble())
        return QString::fromStdString(v.asString());
    return QString();
}

Json::Value colorJson(std::uint32_t c, Json::Value object = Json::Value(Json::objectValue))
{
    object[K::kStyleR] = int(c & 0xFF);
    object[K::kStyleG] = int((c >> 8) & 0xFF);
    object[K::kStyleB] = int((c >> 16) & 0xFF);
    return object;
}
std::uint32_t colorOf(const Json::Value& object)
{
    return (std::uint32_t(textStyleDataIntOf(object, K::kStyleB)) & 0xFF) << 16 | (std::uint32_t(textStyleDataIntOf(object, K::kStyleG)) & 0xFF) << 8
        | (std::uint32_t(textStyleDataIntOf(object, K::kStyleR)) & 0xFF);
}

Json::Value rangesJson(const TextRangeList& list)
{
    Json::Value a(Json::arrayValue);
    for (const TextRange& r : list) {
        Json::Value o(Json::objectValue);
        o[K::kStartIndex] = r.startIndex;
        o[K::kEndIndex] = r.endIndex;
        a.append(std::move(o));
    }
    return a;
}
// Indexes are kept as read; RepairRuns cuts them to the text afterwards.
void appendRanges(const Json::Value& a, TextRangeList& list)
{
    if (!a.isArray())
        return;
    for (const Json::Value& o : a) {
        if (!o.isObject())
            continue;
        list.push_back({textStyleDataIntOf(o, K::kStartIndex), textStyleDataIntOf(o, K::kEndIndex)});
    }
}

int roundedSize(int defaultSize, float scale)
{
    return int(float(defaultSize) * scale + 0.5f);
}

// The scale after every run's size has been brought into 1..500; each run
// sees the scale as the runs before it left it.
float limitScale(float scale, const std::vector<FontSizeRun>& runs)
{
    for (const FontSizeRun& run : runs) {
        const float d = float(run.fontDefaultSize);
        if (d <= 0)
            continue; // no size to scale: the divisions below would be endless
        const int v = roundedSize(run.fontDefaultSize, scale);
        if (v > kMaxFontSize)
            scale = float(kMaxFontSize) / d;
        else if (v < kMinFontSize)
            scale = float(kMinFontSize) / d;
    }
    return scale;
}
int clampSize(int v)
{
    return v < kMinFontSize ? kMinFontSize : v > kMaxFontSize ? kMaxFontSize : v;
}

template <typename Effect>
void copyEffect(Effect& to, const Effect& from)
{
    if (from.enabled)
        to = from;
    else
        to.enabled = 0;
}


bool sameKey(const FontNameRun& a, const FontNameRun& b)
{
    return a.fontName.compare(b.fontName, Qt::CaseInsensitive) == 0;
}
bool sameKey(const FontSizeRun& a, const FontSizeRun& b)
{
    return a.fontSize == b.fontSize;
}
bool sameKey(const FontColorRun& a, const FontColorRun& b)
{
    return a.color == b.color;
}

template <typename Run>
void eraseEmptyRuns(std::vector<Run>& runs)
{
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.index.empty(); }), runs.end());
}

// Every run of the same key as run takes the inserted ranges; a key no run
// has becomes a new run.
template <typename Run>
void insertRun(std::vector<Run>& runs, const Run& run)
{
    bool found = false;
    for (Run& existing : runs) {
        const bool same = sameKey(existing, run);
        for (const TextRange& x : run.index) {
            ShiftRanges(x, existing.index, true);
            if (same)
                AddRange(x, existing.index);
        }
        found = found || same;
    }
    if (!found)
        runs.push_back(run);
    for (Run& existing : runs) {
        SortRanges(existing.index);
        MergeAdjacentRanges(existing.index);
    }
}

template <typename Run>
void restyleRun(std::vector<Run>& runs, Run run, std::int32_t length)
{
    ClampRanges(run.index, length);
    if (run.index.empty())
        return;
    for (const TextRange& x : run.index)
        for (Run& existing : runs)
            RemoveRange(x, existing.index);
    auto target = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return sameKey(r, run); });
    if (target == runs.end())
        runs.push_back(std::move(run));
    else
        for (const TextRange& x : run.index)
            AddRange(x, target->index);
    eraseEmptyRuns(runs);
}

template <typename Run>
void deleteFromRuns(std::vector<Run>& runs, TextRange r)
{
    for (Run& run : runs)
        DeleteRange(r, run.index);
    eraseEmptyRuns(runs);
}

template <typename Run>
void wholeText(std::vector<Run>& runs, Run run, std::int32_t length)
{
    run.index = {{0, length - 1}};
    runs.assign(1, std::move(run));
}

void wholeFlag(TextRangeList& list, std::int32_t flag, std::int32_t length)
{
    list.clear();
    if (flag)
        list.push_back({0, length - 1});
}

// A run list from a file: cut to the text; with exclusive set, a character
// stays with the first run that claims it and runs of one key are joined.
// A run list from a file: cut to the text; with exclusive set, a character
// stays with the first run that claims it and runs of one key are joined.
template <typename Run>
void repairRuns(std::vector<Run>& runs, std::int32_t length, bool exclusive)
{
    TextRangeList claimed;
    for (Run& run : runs) {
        ClampRanges(run.index, length);
        if (exclusive) {
            for (const TextRange& c : claimed)
                RemoveRange(c, run.index);
            claimed.insert(claimed.end(), run.index.begin(), run.index.end());
        }
        SortRanges(run.index);
        MergeAdjacentRanges(run.index);
    }
    eraseEmptyRuns(runs);
    if (!exclusive)
        return;
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (std::size_t j = runs.size() - 1; j > i; --j)
            if (sameKey(runs[i], runs[j])) {
                for (const TextRange& x : runs[j].index)
                    AddRange(x, runs[i].index);
                SortRanges(runs[i].index);
                MergeAdjacentRanges(runs[i].index);
                runs.erase(runs.begin() + std::ptrdiff_t(j));
            }
}

void repairFlags(TextRangeList& list, std::int32_t length)
{
    ClampRanges(list, length);
    SortRanges(list);
    MergeAdjacentRanges(list);
}

} // namespace

void CTextStyleData::SetFontName(const QString& fontName)
{
    defaultFontName = fontName;
    if (!content.isEmpty())
        wholeText(textFontName, FontNameRun{fontName, {}}, std::int32_t(content.size()));
}

void CTextStyleData::SetFontSize(std::int32_t size)
{
    defaultFontSize = size;
    if (!content.isEmpty())
        wholeText(textFontSize, FontSizeRun{size, size, size, {}}, std::int32_t(content.size()));
}

void CTextStyleData::SetFontColor(std::uint32_t color)
{
    defaultColor = color;
    if (!content.isEmpty())
        wholeText(textFontColor, FontColorRun{color, {}}, std::int32_t(content.size()));
}

void CTextStyleData::SetBold(std::int32_t flag)
{
    defaultBold = flag;
    if (!content.isEmpty())
        wholeFlag(textBold, flag, std::int32_t(content.size()));
}

void CTextStyleData::SetItalic(std::int32_t flag)
{
    defaultItalic = flag;
    if (!content.isEmpty())
        wholeFlag(textItalic, flag, std::int32_t(content.size()));
}

void CTextStyleData::SetUnderline(std::int32_t flag)
{
    defaultUnderline = flag;
    if (!content.isEmpty())
        wholeFlag(textUnderline, flag, std::int32_t(content.size()));
}

void CTextStyleData::SetStrikethrough(std::int32_t flag)
{
    defaultStrikethrough = flag;
    if (!content.isEmpty())
        wholeFlag(textStrikethrough, flag, std::int32_t(content.size()));
}

void CTextStyleData::InsertText(std::int32_t position, const QString& text, const QString& fontName,
                                std::uint32_t color, std::int32_t fontSize, std::int32_t fontDefaultSize,
                                std::int32_t fontMaxSize, std::int32_t bold, std::int32_t italic,
                                std::int32_t underline, std::int32_t strikethrough)
{
    if (text.isEmpty())
        return;
    const std::int32_t p = std::clamp(position, 0, std::int32_t(content.size()));
    content.insert(p, text);
    const TextRange r{p, p + std::int32_t(text.size()) - 1};
    InsertFontNameRange({fontName, {r}});
    InsertFontSizeRange({fontMaxSize, fontDefaultSize, fontSize, {r}});
    InsertFontColorRange({color, {r}});
    const std::pair<TextRangeList*, std::int32_t> flags[] = {
        {&textBold, bold}, {&textItalic, italic}, {&textUnderline, underline}, {&textStrikethrough, strikethrough}};
    for (const auto& [list, flag] : flags) {
        ShiftRanges(r, *list, true);
        if (flag)
            AddRange(r, *list);
        else
            RemoveRange(r, *list);
        SortRanges(*list);
        MergeAdjacentRanges(*list);
    }
}

std::int32_t CTextStyleData::DeleteText(std::int32_t start, std::int32_t count)
{
    const std::int32_t length = std::int32_t(content.size());
    const std::int32_t s = std::clamp(start, 0, length);
    const std::int32_t n = std::min(count, length - s);
    if (n < 1)
        return length;
    const TextRange r{s, s + n - 1};
    deleteFromRuns(textFontName, r);
    deleteFromRuns(textFontSize, r);
    deleteFromRuns(textFontColor, r);
    for (TextRangeList* list : {&textBold, &textItalic, &textUnderline, &textStrikethrough})
        DeleteRange(r, *list);
    content.remove(s, n);
    return std::int32_t(content.size());
}

void CTextStyleData::SetFontNameRange(FontNameRun run)
{
    restyleRun(textFontName, std::move(run), std::int32_t(content.size()));
}

void CTextStyleData::SetFontSizeRange(FontSizeRun run)
{
    // The laid-out sizes become the new unscaled sizes.
    for (FontSizeRun& existing : textFontSize) {
        existing.fontMaxSize = existing.fontSize;
        existing.fontDefaultSize = existing.fontSize;
    }
    restyleRun(textFontSize, std::move(run), std::int32_t(content.size()));
}

void CTextStyleData::SetFontColorRange(FontColorRun run)
{
    restyleRun(textFontColor, std::move(run), std::int32_t(content.size()));
}

void CTextStyleData::InsertFontNameRange(FontNameRun run)
{
    insertRun(textFontName, run);
}

void CTextStyleData::InsertFontSizeRange(FontSizeRun run)
{
    insertRun(textFontSize, run);
}

void CTextStyleData::InsertFontColorRange(FontColorRun run)
{
    insertRun(textFontColor, run);
}

std::int32_t CTextStyleData::GetFontSizeAt(std::int32_t index) const
{
    const std::int32_t i = std::min(std::int32_t(content.size()) - 1, std::max(index, 0));
    std::int32_t size = defaultFontSize;
    for (const FontSizeRun& run : textFontSize)
        if (RangesContain(run.index, i))
            size = run.fontSize;
    return size;
}

void CTextStyleData::RepairRuns()
{
    const std::int32_t length = std::int32_t(content.size());
    repairRuns(textFontName, length, true);
    repairRuns(textFontSize, length, false);
    repairRuns(textFontColor, length, true);
    for (TextRangeList* list : {&textBold, &textItalic, &textUnderline, &textStrikethrough})
        repairFlags(*list, length);
}

void CTextStyleData::SetFontSizeScale(float s)
{
    fontSizeScale = std::min(s, fontMaxSizeScale);
    fontSizeScale = limitScale(fontSizeScale, textFontSize);
    for (FontSizeRun& run : textFontSize)
        run.fontSize = clampSize(roundedSize(run.fontDefaultSize, fontSizeScale));
}

void CTextStyleData::SetFontMaxSizeScale(float s)
{
    fontMaxSizeScale = limitScale(s, textFontSize);
    for (FontSizeRun& run : textFontSize)
        run.fontMaxSize = clampSize(roundedSize(run.fontDefaultSize, fontMaxSizeScale));
}

void CTextStyleData::CopyEffectsFrom(const CTextStyleData& other)
{
    copyEffect(innerGlow, other.innerGlow);
    copyEffect(innerShadow, other.innerShadow);
    copyEffect(bevel, other.bevel);
    copyEffect(outline, other.outline);
    copyEffect(blur, other.blur);
    copyEffect(shadow, other.shadow);
}

void CTextStyleData::CopyFrom(const CTextStyleData& other)
{
    if (&other == this)
        return;
    presetId = other.presetId;
    textStyleDefault = other.textStyleDefault;
    editFrameWidth = other.editFrameWidth;
    editFrameHeight = other.editFrameHeight;
    horizontal = other.horizontal;
    name = other.name;
    nameKey = other.nameKey;
    content = other.content;
    blendMode = other.blendMode;
    opacity = other.opacity;
    xRotate = other.xRotate;
    yRotate = other.yRotate;
    zRotate = other.zRotate;
    xOffset = other.xOffset;
    yOffset = other.yOffset;
    xScale = other.xScale;
    yScale = other.yScale;
    cropTop = other.cropTop;
    cropLeft = other.cropLeft;
    cropBottom = other.cropBottom;
    cropRight = other.cropRight;
    textFontName = other.textFontName;
    textFontSize = other.textFontSize;
    textFontColor = other.textFontColor;
    fontMaxSizeScale = other.fontMaxSizeScale;
    fontSizeScale = other.fontSizeScale;
    textBold = other.textBold;
    textItalic = other.textItalic;
    textUnderline = other.textUnderline;
    textStrikethrough = other.textStrikethrough;
    alignment = other.alignment;
    position = other.position;
    CopyEffectsFrom(other);
}

void CTextStyleData::WritePresetJson(Json::Value& object) const
{
    write(object, false);
}

void CTextStyleData::WriteJson(Json::Value& object) const
{
    write(object, true);
}

void CTextStyleData::write(Json::Value& o, bool project) const
{
    auto utf8 = [](const QString& s) { return Json::Value(s.toStdString()); };
    o[K::kTextStyleEditFrameWidth] = editFrameWidth;
    o[K::kTextStyleEditFrameHeight] = editFrameHeight;
    o[K::kTextStyleDefault] = textStyleDefault;
    o[K::kTextStyleHorizontal] = horizontal ? 1 : 0;
    o[K::kTextStyleName] = utf8(name);
    o[K::kTextStyleContent] = utf8(content);
    o[K::kTextStyleImagePath] = utf8(imagePath);
    o[K::kTextStyleFilePath] = utf8(filePath);
    o[K::kTextStyleBlendMode] = blendMode;
    o[K::kTextStyleOpacity] = double(opacity);
    Json::Value t(Json::objectValue);
    t[K::kTextStyleXRotate] = double(xRotate);
    t[K::kTextStyleYRotate] = double(yRotate);
    t[K::kTextStyleZRotate] = double(zRotate);
    t[K::kTextStyleXOffset] = double(xOffset);
    t[K::kTextStyleYOffset] = double(yOffset);
    t[K::kTextStyleXScale] = double(xScale);
    t[K::kTextStyleYScale] = double(yScale);
    t[K::kTextStyleCropTop] = double(cropTop);
    t[K::kTextStyleCropLeft] = double(cropLeft);
    t[K::kTextStyleCropBottom] = double(cropBottom);
    t[K::kTextStyleCropRight] = double(cropRight);
    o[K::kTextStyleTransformData] = t;
    if (project) {
        o[K::kFontMaxSizeScale] = double(fontMaxSizeScale);
        o[K::kFontSizeScale] = double(fontSizeScale);
    }
    Json::Value names(Json::nullValue);
    for (const FontNameRun& run : textFontName) {
        Json::Value r(Json::objectValue);
        r[K::kRunFontName] = utf8(run.fontName);
        r[K::kIndex] = rangesJson(run.index);
        names.append(r);
    }
    o[K::kTextFontName] = names;
    Json::Value sizes(Json::nullValue);
    for (const FontSizeRun& run : textFontSize) {
        Json::Value r(Json::objectValue);
        r[K::kRunFontSize] = run.fontSize;
        if (project) {
            r[K::kRunFontDefaultSize] = run.fontDefaultSize;
            r[K::kRunFontMaxSize] = run.fontMaxSize;
        }
        r[K::kIndex] = rangesJson(run.index);
        sizes.append(r);
    }
    o[K::kTextFontSize] = sizes;
    Json::Value colors(Json::nullValue);
    for (const FontColorRun& run : textFontColor) {
        Json::Value r = colorJson(run.color);
        r[K::kIndex] = rangesJson(run.index);
        colors.append(r);
    }
    o[K::kTextFontColor] = colors;
    const std::pair<const char*, const TextRangeList*> flags[] = {
        {K::kTextBold, &textBold}, {K::kTextItalic, &textItalic}, {K::kTextUnderline, &textUnderline},
        {K::kTextStrikethrough, &textStrikethrough}};
    for (const auto& [key, list] : flags)
        if (!list->empty())
            o[key] = rangesJson(*list);
    o[K::kTextAlignment] = alignment;
    o[K::kTextPosition] = position;
    if (innerGlow.enabled) {
        Json::Value e = colorJson(innerGlow.color);
        e[K::kThickness] = innerGlow.thickness;
        e[K::kBlur] = innerGlow.blur;
        e[K::kOpacity] = innerGlow.opacity;
        e[K::kBlendMode] = innerGlow.blendmode;
        o[K::kTextStyleEffectInnerGlow] = e;
    }
    if (innerShadow.enabled) {
        Json::Value e = colorJson(innerShadow.color);
        e[K::kBlur] = innerShadow.blur;
        e[K::kDistance] = innerShadow.distance;
        e[K::kOpacity] = innerShadow.opacity;
        e[K::kBlendMode] = innerShadow.blendmode;
        e[K::kAngle] = double(innerShadow.angle);
        o[K::kTextStyleEffectInnerShadow] = e;
    }
    if (bevel.enabled) {
        Json::Value e(Json::objectValue);
        e[K::kElevation] = bevel.elevation;
        e[K::kRadius] = bevel.radius;
        e[K::kAngle] = double(bevel.angle);
        e[K::kWeight] = double(bevel.weight);
        o[K::kTextStyleEffectBevel] = e;
    }
    if (outline.enabled) {
        Json::Value e = colorJson(outline.color);
        e[K::kThickness] = outline.thickness;
        e[K::kBlur] = outline.blur;
        e[K::kOpacity] = outline.opacity;
        o[K::kTextStyleEffectOutline] = e;
    }
    if (blur.enabled) {
        Json::Value e(Json::objectValue);
        e[K::kStrength] = blur.strength;
        o[K::kTextStyleEffectBlur] = e;
    }
    if (shadow.enabled) {
        Json::Value e = colorJson(shadow.color);
        e[K::kBlur] = shadow.blur;
        e[K::kDistance] = shadow.distance;
        e[K::kOpacity] = shadow.opacity;
        e[K::kAngle] = double(shadow.angle);
        o[K::kTextStyleEffectShadow] = e;
    }
}

void CTextStyleData::ReadJson(const Json::Value& v)
{
    if (!v.isObject())
        return; // null reads as an object without members
    editFrameHeight = textStyleDataIntOf(v, K::kTextStyleEditFrameHeight);
    editFrameWidth = textStyleDataIntOf(v, K::kTextStyleEditFrameWidth);
    textStyleDefault = textStyleDataIntOf(v, K::kTextStyleDefault);
    horizontal = textStyleDataIntOf(v, K::kTextStyleHorizontal) != 0 || textStyleDataFloatOf(v, K::kTextStyleHorizontal) != 0 ? 1 : 0;
    name = stringOf(v[K::kTextStyleName]);
    blendMode = textStyleDataIntOf(v, K::kTextStyleBlendMode);
    opacity = textStyleDataFloatOf(v, K::kTextStyleOpacity);
    if (present(v, K::kTextStyleNameKey) && v[K::kTextStyleNameKey].isString())
        nameKey = QString::fromStdString(v[K::kTextStyleNameKey].asString());
    if (present(v, K::kTextStyleContent))
        content = stringOf(v[K::kTextStyleContent]);
    if (present(v, K::kTextStyleImagePath))
        imagePath = stringOf(v[K::kTextStyleImagePath]);
    if (present(v, K::kTextStyleFilePath))
        filePath = stringOf(v[K::kTextStyleFilePath]);
    const Json::Value& t = v[K::kTextStyleTransformData];
    xRotate = textStyleDataFloatOf(t, K::kTextStyleXRotate);
    yRotate = textStyleDataFloatOf(t, K::kTextStyleYRotate);
    zRotate = textStyleDataFloatOf(t, K::kTextStyleZRotate);
    xOffset = textStyleDataFloatOf(t, K::kTextStyleXOffset);
    yOffset = textStyleDataFloatOf(t, K::kTextStyleYOffset);
    xScale = textStyleDataFloatOf(t, K::kTextStyleXScale);
    yScale = textStyleDataFloatOf(t, K::kTextStyleYScale);
    cropTop = textStyleDataFloatOf(t, K::kTextStyleCropTop);
    cropLeft = textStyleDataFloatOf(t, K::kTextStyleCropLeft);
    cropBottom = textStyleDataFloatOf(t, K::kTextStyleCropBottom);
    cropRight = textStyleDataFloatOf(t, K::kTextStyleCropRight);

    if (v[K::kTextFontName].isArray())
        for (const Json::Value& r : v[K::kTextFontName]) {
            if (!r.isObject() || !r[K::kRunFontName].isString())
                continue; // a run without a family names nothing to draw in
            FontNameRun run;
            run.fontName = QString::fromStdString(r[K::kRunFontName].asString());
            appendRanges(r[K::kIndex], run.index);
            textFontName.push_back(std::move(run));
        }
    if (v[K::kTextFontSize].isArray())
        for (const Json::Value& r : v[K::kTextFontSize]) {
            if (!r.isObject())
                continue;
            // Sizes come into 1..500 here, as the scales would bring them on
            // the next load; a run that names no size takes the style's.
            FontSizeRun run;
            const bool sized = present(r, K::kRunFontSize) && r[K::kRunFontSize].isNumeric();
            run.fontSize = clampSize(sized                            ? textStyleDataIntOf(r, K::kRunFontSize)
                                     : present(r, K::kRunFontDefaultSize) ? textStyleDataIntOf(r, K::kRunFontDefaultSize)
                                                                     : defaultFontSize);
            run.fontDefaultSize = present(r, K::kRunFontDefaultSize) ? clampSize(textStyleDataIntOf(r, K::kRunFontDefaultSize)) : run.fontSize;
            run.fontMaxSize = present(r, K::kRunFontMaxSize) ? clampSize(textStyleDataIntOf(r, K::kRunFontMaxSize)) : run.fontSize;
            appendRanges(r[K::kIndex], run.index);
            textFontSize.push_back(std::move(run));
        }
    if (v[K::kTextFontColor].isArray())
        for (const Json::Value& r : v[K::kTextFontColor]) {
            if (!r.isObject())
                continue;
            FontColorRun run;
            run.color = colorOf(r);
            appendRanges(r[K::kIndex], run.index);
            textFontColor.push_back(std::move(run));
        }
    appendRanges(v[K::kTextBold], textBold);
    appendRanges(v[K::kTextItalic], textItalic);
    appendRanges(v[K::kTextUnderline], textUnderline);
    appendRanges(v[K::kTextStrikethrough], textStrikethrough);
    alignment = textStyleDataIntOf(v, K::kTextAlignment);
    position = textStyleDataIntOf(v, K::kTextPosition);
    RepairRuns();
    if (present(v, K::kFontMaxSizeScale))
        SetFontMaxSizeScale(textStyleDataFloatOf(v, K::kFontMaxSizeScale));
    if (present(v, K::kFontSizeScale))
        SetFontSizeScale(textStyleDataFloatOf(v, K::kFontSizeScale));

    auto effect = [&](const char* key) -> const Json::Value* {
        return present(v, key) && v[key].isObject() ? &v[key] : nullptr;
    };
    if (const Json::Value* e = effect(K::kTextStyleEffectInnerGlow)) {
        innerGlow = {1, textStyleDataIntOf(*e, K::kThickness), textStyleDataIntOf(*e, K::kBlur), textStyleDataIntOf(*e, K::kOpacity), textStyleDataIntOf(*e, K::kBlendMode),
                     colorOf(*e)};
    } else {
        innerGlow.enabled = 0;
    }
    if (const Json::Value* e = effect(K::kTextStyleEffectInnerShadow)) {
        innerShadow = {1, textStyleDataIntOf(*e, K::kBlur), textStyleDataIntOf(*e, K::kDistance), textStyleDataIntOf(*e, K::kOpacity), textStyleDataIntOf(*e, K::kBlendMode),
                       textStyleDataFloatOf(*e, K::kAngle), colorOf(*e)};
    } else {
        innerShadow.enabled = 0;
    }
    if (const Json::Value* e = effect(K::kTextStyleEffectBevel)) {
        bevel = {1, textStyleDataIntOf(*e, K::kElevation), textStyleDataIntOf(*e, K::kRadius), textStyleDataFloatOf(*e, K::kAngle), textStyleDataFloatOf(*e, K::kWeight)};
    } else {
        bevel.enabled = 0;
    }
    if (const Json::Value* e = effect(K::kTextStyleEffectOutline)) {
        outline = {1, textStyleDataIntOf(*e, K::kThickness), textStyleDataIntOf(*e, K::kBlur), textStyleDataIntOf(*e, K::kOpacity), colorOf(*e)};
    } else {
        outline.enabled = 0;
    }
    if (const Json::Value* e = effect(K::kTextStyleEffectBlur)) {
        blur = {1, textStyleDataIntOf(*e, K::kStrength)};
    } else {
        blur.enabled = 0;
    }
    if (const Json::Value* e = effect(K::kTextStyleEffectShadow)) {
        shadow = {1, textStyleDataIntOf(*e, K::kBlur), textStyleDataIntOf(*e, K::kDistance), textStyleDataIntOf(*e, K::kOpacity), textStyleDataFloatOf(*e, K::kAngle),
                  colorOf(*e)};
    } else {
        shadow.enabled = 0;
    }
}
