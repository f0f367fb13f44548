#pragma once

#include "core/FilterKinds.h"
#include "pimage/CAdjustmentLayerSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How a filter parameter is held and stored in the project file.
using FilterParamType = filterkinds::ParamType;

// A parameter is its kind's row: project-file key, type, default and
// whether the project file holds it.
using FilterParamDef = filterkinds::Param;

struct FilterParamValue {
    std::int32_t i = 0;
    std::uint32_t u = 0;
    float f = 0;
    std::string s;
    bool operator==(const FilterParamValue&) const = default;
};

// The parameters of one filter kind, by the kind's project-file keys.  It
// stands for the kind's adjustment-layer settings class until the image
// core has one for the kind: a value that is cloned, never edited once
// shared.
class CFilterSettings : public pimage::CAdjustmentLayerSettings {
public:
    CFilterSettings(int typeId, const std::vector<FilterParamDef>* defs);

    pimage::CAdjustmentLayerSettingsPtr Clone() const override;
    bool IsEqual(const pimage::CAdjustmentLayerSettings* other) const override;

    int GetTypeId() const { return typeId_; }
    const std::vector<FilterParamDef>& Definitions() const { return *defs_; }
    // Index of a key, or -1.
    int IndexOf(const char* key) const;
    std::int32_t GetInt(const char* key) const;
    std::uint32_t GetUInt(const char* key) const;
    float GetReal(const char* key) const;
    bool GetBool(const char* key) const;
    std::string GetString(const char* key) const;
    void SetInt(const char* key, std::int32_t v);
    void SetUInt(const char* key, std::uint32_t v);
    void SetReal(const char* key, float v);
    void SetBool(const char* key, bool v);
    void SetString(const char* key, const std::string& v);

    FilterParamValue& ValueAt(int index) { return values_[size_t(index)]; }
    const FilterParamValue& ValueAt(int index) const { return values_[size_t(index)]; }

private:
    int typeId_;
    const std::vector<FilterParamDef>* defs_;
    std::vector<FilterParamValue> values_;
};
using FilterSettingsPtr = std::shared_ptr<CFilterSettings>;
