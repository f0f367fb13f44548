#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace pimage {

class CImageFilter;

// What the apply driver and the band workers act on, for every filter class
// of the system: one row per class.  Filter constructors take their formats,
// alpha mode and thread limit from here, so the values live in one place.
struct FilterClassInfo {
    const char* className;
    int type;            // GetFilterType; 0 = no type number
    int nameStringId;    // GetNameStringID
    const char* englishName;
    bool bands;          // SupportsBands
    bool sharedOutput;   // BandsShareOutput
    int overlap;         // BandOverlapRows; kOverlapFromParams when the class derives it
    int handlesAlpha;    // 1, 0, or kAlphaFromList (the base rule)
    bool ownOutputSize;  // GetOutputSize computed by the class
    std::vector<int> formats;
    int alphaMode;
    int threadLimit;
};

constexpr int kOverlapFromParams = -1;
constexpr int kAlphaFromList = -1;
constexpr int kAlphaFromParams = -2;
constexpr int kUnknownFilterNameId = 8134;

std::span<const FilterClassInfo> FilterClasses();
const FilterClassInfo* FindFilterClass(std::string_view className);
// English text of a filter name string id; "Unknown" for ids not in the table.
const char* FilterNameText(int nameStringId);

// Band workers build their own filter object from the type number.  The
// built-in band filters are known by type; others (plug-in filters, test
// doubles) register a factory.  Null for a type nobody can build.
using FilterFactory = std::function<std::unique_ptr<CImageFilter>()>;
std::unique_ptr<CImageFilter> CreateFilterOfType(int type);
void RegisterFilterType(int type, FilterFactory factory);
void UnregisterFilterType(int type);

} // namespace pimage
