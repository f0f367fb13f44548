#pragma once

#include "pimage/CDIB.h"
#include "pimage/ClassicFilterParams.h"

#include <QString>

#include <memory>
#include <vector>

namespace develop {

class CDevelopParams;

// The picture after the first clone and heal strokes, with those strokes'
// texts: a render with more strokes goes on from it, one whose strokes no
// longer begin with them starts afresh.
class CCloneHealCacheMgr {
public:
    CCloneHealCacheMgr();
    virtual ~CCloneHealCacheMgr();

    void AddStroke(const QString& text) { strokes_.push_back(text); }
    void Clear();
    // Clears unless the cached strokes begin the settings' strokes exactly.
    void Validate(const CDevelopParams* settings);
    // Empty outside the list.
    QString GetStroke(int index) const;
    int StrokeCount() const { return int(strokes_.size()); }
    pimage::CDIBRef GetCachedDIB() const { return image_; }
    void SetCachedDIB(const pimage::CDIBRef& image) { image_ = image; }

private:
    pimage::CDIBRef image_;
    std::vector<QString> strokes_;
};

// The processor and the render requests share one cache.
using CloneHealCacheHolder = std::shared_ptr<CCloneHealCacheMgr>;

// The cache holds exactly the settings' strokes, letter case aside.
bool IsCloneHealCacheCurrent(CloneHealCacheHolder holder, const CDevelopParams* settings);

// inner moved so that outer's top-left corner is the origin.
void RectRelativeTo(const pimage::RECT& outer, const pimage::RECT& inner, pimage::RECT* out);
// The rectangle moved by origin - offset and cut to the image, with what was
// cut off the left and top in cut; false (nothing written) when it misses.
bool ClipRectToImage(const pimage::RECT& rect, pimage::POINT origin, pimage::POINT offset, pimage::SIZE size,
                     pimage::POINT* cut, pimage::RECT* out);

// Each 16-bit channel k through (v / 65535)^exponent × 65535 × gains[k]; 64-bit
// images only (false otherwise).  The copy applies the gain before the power.
bool ApplyChannelCurves16(const pimage::CDIBRef& image, const double gains[4], double exponent);
pimage::CDIBRef ApplyChannelCurves16Copy(const pimage::CDIBRef& image, const double gains[4], double exponent);

// The screen text context some filters hold open while they run: nothing
// draws with it, so here it holds nothing.
class CScreenFontDC {
public:
    void Open(int, int) {}
    void Close() {}
};

} // namespace develop
