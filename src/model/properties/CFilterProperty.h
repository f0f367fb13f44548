#pragma once

#include "model/properties/CFilterSettings.h"
#include "model/properties/CLayerProperty.h"

#include <QString>

namespace filterkinds {
struct Kind;
}

// What one filter kind is to the model: its type id, settings keys, display
// name and which project generations hold it, as its descriptor gives them.
struct FilterKindInfo {
    int typeId;
    const char* languageSection; // null: no display name
    const char* languageKey;
    const char* englishName;
    std::vector<FilterParamDef> params;
    bool readsV4;
    bool readsV3;
    int animatesOverTime;
    int appliesToBackground;
    int takesRenderScale;
    bool fromFilterLibrary; // the name comes from the filter library's items
    const filterkinds::Kind* descriptor;
};
// The kind of a type id, or null.
const FilterKindInfo* FindFilterKind(int typeId);

// A time range on one of the element's filter rows that applies one
// adjustment kind to the element's picture.
class CFilterProperty : public CLayerProperty {
public:
    explicit CFilterProperty(CPropertyController* owner) : CLayerProperty(owner) {}

    int GetPropertyType() const override { return 0; }
    QString GetDisplayName() const override { return QString(); }
    QColor GetBarColor() const override;
    bool Draw(QPainter& dc, QPoint origin) override;
    // Dock flags decide which edges land exactly on the new element edges.
    void RescaleTimes(double s0, double e0, double s1, double e1, double newLength, double oldLength) override;

    // The live settings become s; with commit, the committed copy becomes
    // a clone of s (or empty).
    void SetAdjustmentSettings(const pimage::CAdjustmentLayerSettingsPtr& s, int commit);

    pimage::CAdjustmentLayerSettingsPtr settings;
    pimage::CAdjustmentLayerSettingsPtr committedSettings;
    int animatesOverTime = 0;
    int appliesToBackground = 0;
    int takesRenderScale = 0;
};
using FilterPropertyPtr = std::shared_ptr<CFilterProperty>;

// Every filter kind: the settings of its table entry, its keys in the three
// generations and its name.  The kinds' own class names are aliases below.
class CFilterPropertyKind : public CFilterProperty {
public:
    CFilterPropertyKind(CPropertyController* owner, const FilterKindInfo& kind);

    int GetPropertyType() const override { return kind_->typeId; }
    QString GetDisplayName() const override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    void CopyFrom(const CPropertyBase& other) override;

    const FilterKindInfo& Kind() const { return *kind_; }
    // The live settings as this kind's parameters, or null when they are
    // empty or of another kind.
    const CFilterSettings* KindSettings() const;

private:
    void readKeys(const Json::Value& object);

    const FilterKindInfo* kind_;
};

// The filter library pane names its items; until it has, library filters
// have no name.
void SetFilterLibraryItemName(int filterIndex, const QString& name);
void ClearFilterLibraryItemNames();

// Whether a filter index (type id minus 3) names a filter kind: 1 to 29
// without 5 and 7.
bool IsKnownFilterIndex(int filterIndex);

// The filter of a filter index (type id minus 3), or null for an index
// outside 1 to 29 and for 5 and 7, which name no filter.
std::shared_ptr<CPropertyBase> CreateFilterProperty(CPropertyController* owner, int filterIndex);
