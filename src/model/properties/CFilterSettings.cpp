/*
 * Holds one filter's parameter values in a vector that runs parallel to the definition list, so a
 * key's index in the definitions is also its slot in the values. The constructor fills the slots
 * with defaults, and the getters and setters find them through IndexOf. A key the kind lacks reads
 * as zero or an empty string, and a write to it is dropped. The definition list is borrowed, by
 * clones too, so it must outlive them and keep its order.
 */
#include "model/properties/CFilterSettings.h"

#include <cstring>

CFilterSettings::CFilterSettings(int typeId, const std::vector<FilterParamDef>* defs) : typeId_(typeId), defs_(defs)
{
    values_.resize(defs_->size());
    for (size_t i = 0; i < defs_->size(); ++i) {
        const FilterParamDef& d = (*defs_)[i];
        FilterParamValue& v = values_[i];
        // Each type uses its own field of the value; Bool shares the signed one with Int, which is
        // why GetBool and SetBool go through GetInt and SetInt.
        switch (d.type) {
        case FilterParamType::Int:
        case FilterParamType::Bool: v.i = std::int32_t(d.defaultValue); break;
        case FilterParamType::UInt: v.u = std::uint32_t(d.defaultValue); break;
        case FilterParamType::Real: v.f = float(d.defaultValue); break;
        case FilterParamType::String: break;
        }
    }
}

pimage::CAdjustmentLayerSettingsPtr CFilterSettings::Clone() const
{
    return std::make_shared<CFilterSettings>(*this);
}

bool CFilterSettings::IsEqual(const pimage::CAdjustmentLayerSettings* other) const
{
    // A null pointer or another settings class fails the cast and compares unequal.
    auto* o = dynamic_cast<const CFilterSettings*>(other);
    return o && o->typeId_ == typeId_ && o->values_ == values_;
}

int CFilterSettings::IndexOf(const char* key) const
{
    for (size_t i = 0; i < defs_->size(); ++i)
        if (std::strcmp((*defs_)[i].key, key) == 0)
            return int(i);
    return -1;
}

std::int32_t CFilterSettings::GetInt(const char* key) const
{
    const int i = IndexOf(key);
    return i < 0 ? 0 : values_[size_t(i)].i;
}
std::uint32_t CFilterSettings::GetUInt(const char* key) const
{
    const int i = IndexOf(key);
    return i < 0 ? 0 : values_[size_t(i)].u;
}
float CFilterSettings::GetReal(const char* key) const
{
    const int i = IndexOf(key);
    return i < 0 ? 0.0f : values_[size_t(i)].f;
}
bool CFilterSettings::GetBool(const char* key) const
{
    return GetInt(key) != 0;
}
std::string CFilterSettings::GetString(const char* key) const
{
    const int i = IndexOf(key);
    return i < 0 ? std::string() : values_[size_t(i)].s;
}
void CFilterSettings::SetInt(const char* key, std::int32_t v)
{
    if (const int i = IndexOf(key); i >= 0)
        values_[size_t(i)].i = v;
}
void CFilterSettings::SetUInt(const char* key, std::uint32_t v)
{
    if (const int i = IndexOf(key); i >= 0)
        values_[size_t(i)].u = v;
}
void CFilterSettings::SetReal(const char* key, float v)
{
    if (const int i = IndexOf(key); i >= 0)
        values_[size_t(i)].f = v;
}
void CFilterSettings::SetBool(const char* key, bool v)
{
    SetInt(key, v ? 1 : 0);
}
void CFilterSettings::SetString(const char* key, const std::string& v)
{
    if (const int i = IndexOf(key); i >= 0)
        values_[size_t(i)].s = v;
}
