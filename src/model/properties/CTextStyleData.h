#pragma once

#include "model/properties/TextRangeList.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Json {
class Value;
}

struct FontNameRun {
    QString fontName;
    TextRangeList index;
    bool operator==(const FontNameRun&) const = default;
};
struct FontSizeRun {
    std::int32_t fontMaxSize = 0;
    std::int32_t fontDefaultSize = 0; // at unit scale
    std::int32_t fontSize = 0;        // as laid out
    TextRangeList index;
    bool operator==(const FontSizeRun&) const = default;
};
struct FontColorRun {
    std::uint32_t color = 0; // 0x00BBGGRR
    TextRangeList index;
    bool operator==(const FontColorRun&) const = default;
};

// The six effects; each keeps its values while it is switched off.
struct TextInnerGlow {
    std::int32_t enabled = 0, thickness = 0, blur = 0, opacity = 0, blendmode = 0;
    std::uint32_t color = 0;
    bool operator==(const TextInnerGlow&) const = default;
};
struct TextInnerShadow {
    std::int32_t enabled = 0, blur = 0, distance = 0, opacity = 0, blendmode = 0;
    float angle = 0;
    std::uint32_t color = 0;
    bool operator==(const TextInnerShadow&) const = default;
};
struct TextBevel {
    std::int32_t enabled = 0, elevation = 0, radius = 0;
    float angle = 0, weight = 0;
    bool operator==(const TextBevel&) const = default;
};
struct TextOutline {
    std::int32_t enabled = 0, thickness = 0, blur = 0, opacity = 0;
    std::uint32_t color = 0;
    bool operator==(const TextOutline&) const = default;
};
struct TextBlur {
    std::int32_t enabled = 0, strength = 0;
    bool operator==(const TextBlur&) const = default;
};
struct TextShadow {
    std::int32_t enabled = 0, blur = 0, distance = 0, opacity = 0;
    float angle = 0;
    std::uint32_t color = 0;
    bool operator==(const TextShadow&) const = default;
};

// One styled text: its characters, the runs of family, size and colour
// over them, the flag ranges, the effects, a copy of the element's look and
// the two font-size scales that let a scaled text be laid out at its final
// size.  The text property of every text element holds one; presets and
// undo steps hold others.
class CTextStyleData {
public:
    CTextStyleData() = default;
    virtual ~CTextStyleData() = default;

    static std::shared_ptr<CTextStyleData> Create() { return std::make_shared<CTextStyleData>(); }

    QString GetContent() const { return content; }
    std::int32_t GetAlignment() const { return alignment; }

    // Whole-text setters: the default for typing takes the value, and a
    // non-empty text gets one run (or flag range) over all of it.
    void SetFontName(const QString& fontName);
    void SetFontSize(std::int32_t size);
    void SetFontColor(std::uint32_t color);
    void SetBold(std::int32_t flag);
    void SetItalic(std::int32_t flag);
    void SetUnderline(std::int32_t flag);
    void SetStrikethrough(std::int32_t flag);

    // Inserts styled characters at position (clamped to the text); an empty
    // text changes nothing.
    void InsertText(std::int32_t position, const QString& text, const QString& fontName, std::uint32_t color,
                    std::int32_t fontSize, std::int32_t fontDefaultSize, std::int32_t fontMaxSize, std::int32_t bold,
                    std::int32_t italic, std::int32_t underline, std::int32_t strikethrough);
    // Deletes count characters from start, cut to the text; returns the new
    // length.  Nothing happens for a count below 1.
    std::int32_t DeleteText(std::int32_t start, std::int32_t count);

    // Restyle existing characters: the run's ranges (cut to the text) leave
    // every run of the list and join the first run of the same key.
    void SetFontNameRange(FontNameRun run);
    void SetFontSizeRange(FontSizeRun run);
    void SetFontColorRange(FontColorRun run);
    // The steps of InsertText for one list: a gap is opened at each of the
    // run's ranges and the range joins every run of the same key.
    void InsertFontNameRange(FontNameRun run);
    void InsertFontSizeRange(FontSizeRun run);
    void InsertFontColorRange(FontColorRun run);

    // The laid-out size of the character at index (clamped to the text), or
    // the default size when no run covers it.
    std::int32_t GetFontSizeAt(std::int32_t index) const;

    // The scale becomes min(s, maximum scale), then is kept so that every
    // run's laid-out size lies in 1..500.
    void SetFontSizeScale(float s);
    // The same for the maximum scale and every run's maximum size; s is
    // stored without comparing it with the size scale.
    void SetFontMaxSizeScale(float s);
    // Every value, the runs and the flag lists; an effect switched off in
    // other is switched off here with its values kept.  The paths, the
    // defaults for typing and the general flag stay.
    void CopyFrom(const CTextStyleData& other);
    // The effects alone, by the same rule as CopyFrom.
    void CopyEffectsFrom(const CTextStyleData& other);

    // The preset form, and the project form with the size scales.
    void WritePresetJson(Json::Value& object) const;
    void WriteJson(Json::Value& object) const;
    // Either form, into a new style; values of the wrong type read as
    // missing.  Whatever the file says, no range afterwards reaches beyond
    // the text (see RepairRuns).
    void ReadJson(const Json::Value& value);
    // Brings untrusted runs back to the rules the editors rely on: ranges cut
    // to the text, a character claimed by two family or colour runs stays
    // with the first, runs of one family or colour joined, empty runs
    // dropped.  Characters no run covers stay so: the layout gives them the
    // defaults, as it did when the file was written.
    void RepairRuns();

    std::int32_t presetId = 0;         // a content-pack preset's content id, else 0
    std::int32_t textStyleDefault = 0; // 1 built-in, 2 installed, 3 custom, else a content pack's id
    std::int32_t editFrameWidth = 0;
    std::int32_t editFrameHeight = 0;
    std::int32_t horizontal = 0;
    std::int32_t blendMode = 0;
    float opacity = 0;
    float xRotate = 0, yRotate = 0, zRotate = 0;
    float xOffset = 0, yOffset = 0;
    float xScale = 0, yScale = 0;
    float cropTop = 0, cropLeft = 0, cropBottom = 0, cropRight = 0;
    QString name;
    QString nameKey;
    QString content;
    QString imagePath;
    QString filePath;
    std::vector<FontNameRun> textFontName;
    std::vector<FontSizeRun> textFontSize;
    std::vector<FontColorRun> textFontColor;
    TextRangeList textBold, textItalic, textUnderline, textStrikethrough;
    std::int32_t alignment = 0; // 0 left, 1 right, 2 centre
    std::int32_t position = 0;  // 0 top, 1 middle, 2 bottom
    TextInnerGlow innerGlow;
    TextInnerShadow innerShadow;
    TextBevel bevel;
    TextOutline outline;
    TextBlur blur;
    TextShadow shadow;
    QString defaultFontName = QStringLiteral("Arial");
    std::int32_t defaultFontSize = 210;
    std::uint32_t defaultColor = 0x00FFFFFF;
    std::int32_t defaultBold = 0, defaultItalic = 0, defaultUnderline = 0, defaultStrikethrough = 0;
    std::int32_t generalEnabled = 1;
    float fontSizeScale = 1.0f;
    float fontMaxSizeScale = 1.0f;

private:
    void write(Json::Value& object, bool project) const;
};
using TextStylePtr = std::shared_ptr<CTextStyleData>;
