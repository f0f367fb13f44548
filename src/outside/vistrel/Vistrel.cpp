// The lens-database library: automatic distortion and lateral colour
// correction for the cameras and lenses of lensfun's installed database.
#include "outside/LensCorrectionRecord.h"
#include "outside/PlainTrace.h"

#include <lensfun/lensfun.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Turns zero-ended UTF-16 text into UTF-8. Null gives an empty string, and reading stops after
// 4096 units if no end is met. The size of a unit decides its length: 0xE9 takes the two-byte
// branch, 0xC0 | 3 and 0x80 | 0x29, and comes out as C3 A9.
std::string utf8(const char16_t* text)
{
    std::string out;
    for (int i = 0; text && text[i] && i < 4096; ++i) {
        const char32_t c = text[i];
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One database for the process, loaded on first use and kept while anyone
// holds it.
std::mutex databaseMutex; // guards database and holders
lfDatabase* database = nullptr;
int holders = 0;

// Loads the database if none is held and counts the caller as a holder. A failed load leaves
// database null and the count unchanged, so the next call tries again. A non-null result needs one
// release().
lfDatabase* retrieve()
{
    std::lock_guard<std::mutex> lock(databaseMutex);
    if (!database) {
        auto* db = new (std::nothrow) lfDatabase();
        if (!db)
            return nullptr;
        if (db->Load() != LF_NO_ERROR) {
            delete db;
            return nullptr;
        }
        database = db;
    }
    ++holders;
    return database;
}

// Gives back one hold and unloads the database with the last. Null, or a pointer other than the
// loaded database, changes nothing, so the result of a failed retrieve() can be passed straight
// in.
void release(void* db)
{
    std::lock_guard<std::mutex> lock(databaseMutex);
    if (!db || db != database || holders <= 0)
        return;
    if (--holders == 0) {
        delete database;
        database = nullptr;
    }
}

bool sameText(const std::string& a, const char16_t* b)
{
    return a == utf8(b);
}

// Keeps its own copies of the record and the lens, so neither the caller's record nor the database
// is needed after construction. Prepare() must have returned 1 before MapRow() writes anything.
class VistrelModifier : public pimage::CLensFunModWrapper {
public:
    VistrelModifier(const LensCorrectionRecord& record, const lfLens& lens, float crop)
        : record_(record), lens_(lens), crop_(crop)
    {
        // The name pointers are the caller's, so their text is copied and the pointers in record_
        // are cleared; Matches() compares with these strings.
        cameraMaker_ = utf8(record.cameraMaker);
        cameraModel_ = utf8(record.cameraModel);
        lensMaker_ = utf8(record.lensMaker);
        lensModel_ = utf8(record.lensModel);
        record_.cameraMaker = record_.cameraModel = record_.lensMaker = record_.lensModel = nullptr;
        perChannel_ = record.doTCA != 0;
    }

    int Prepare(int height, int width) override
    {
        modifier_.reset();
        if (width <= 0 || height <= 0)
            return 0;
        width_ = width;
        height_ = height;
        modifier_ = std::make_unique<lfModifier>(&lens_, crop_, width, height);
        // The two switches are read only here, so changing them takes effect at the next
        // Prepare().
        int flags = 0;
        if (distortion_)
            flags |= LF_MODIFY_DISTORTION;
        if (lateralColor_ && record_.doTCA)
            flags |= LF_MODIFY_TCA;
        const int active = modifier_->Initialize(&lens_, LF_PF_F32, float(record_.focalLength),
                                                 float(record_.aperture), float(record_.focusDistance),
                                                 float(record_.scale), LF_RECTILINEAR, flags, record_.reverse != 0);
        // Initialize() returns the corrections it really set up, which can be fewer than were
        // asked for when the lens lacks calibration. With neither left there is nothing to map.
        if (!(active & (LF_MODIFY_DISTORTION | LF_MODIFY_TCA))) {
            modifier_.reset();
            return 0;
        }
        return 1;
    }

    // Our rows count from the bottom, lensfun's from the top.
    void MapRow(float x, float y, int count, int rows, float* out) override
    {
        if (!modifier_ || count <= 0 || rows <= 0)
            return;
        // y is the strip's lowest row in our count, while lensfun starts at the strip's topmost.
        // With height_ 100, y 10 and rows 4, top is 89 and lensfun fills rows 86 to 89; flipRows()
        // then puts 89 first and turns it into 99 - 89 = 10.
        const float top = float(height_ - 1) - y;
        // out must have room for count * rows * 6 floats here, and for a third of that in the
        // other branch.
        if (perChannel_) {
            modifier_->ApplySubpixelGeometryDistortion(x, top - float(rows - 1), count, rows, out);
            flipRows(out, count, rows, 6);
        } else {
            // One position per pixel: green's.
            std::unique_ptr<float[]> all(new float[std::size_t(count) * std::size_t(rows) * 6]);
            modifier_->ApplySubpixelGeometryDistortion(x, top - float(rows - 1), count, rows, all.get());
            // lensfun writes an x, y pair for red, green and blue in turn, so green's pair sits at
            // offsets 2 and 3 of the six.
            for (std::size_t i = 0; i < std::size_t(count) * std::size_t(rows); ++i) {
                out[2 * i] = all[6 * i + 2];
                out[2 * i + 1] = all[6 * i + 3];
            }
            flipRows(out, count, rows, 2);
        }
    }
    int IsPerChannel() override { return perChannel_ ? 1 : 0; }
    void SetPerChannel(int perChannel) override { perChannel_ = perChannel != 0; }
    // True only when the size is the one Prepare() last took and the record's names, numbers and
    // terms are all equal; the term arrays are compared byte for byte. other must point to a
    // LensCorrectionRecord.
    int Matches(const void* other, int height, int width) override
    {
        const auto& r = *static_cast<const LensCorrectionRecord*>(other);
        return height == height_ && width == width_ && sameText(cameraMaker_, r.cameraMaker) &&
               sameText(cameraModel_, r.cameraModel) && sameText(lensMaker_, r.lensMaker) &&
               sameText(lensModel_, r.lensModel) && r.focalLength == record_.focalLength &&
               r.aperture == record_.aperture && r.focusDistance == record_.focusDistance &&
               r.scale == record_.scale && r.reverse == record_.reverse &&
               r.distortionModel == record_.distortionModel &&
               std::memcmp(r.distortionTerms, record_.distortionTerms, sizeof r.distortionTerms) == 0 &&
               r.doTCA == record_.doTCA && r.tcaModel == record_.tcaModel &&
               std::memcmp(r.tcaTerms, record_.tcaTerms, sizeof r.tcaTerms) == 0;
    }
    void SetLateralColorCorrection(int on) override { lateralColor_ = on != 0; }
    void SetDistortionCorrection(int on) override { distortion_ = on != 0; }

private:
    // The positions are turned back into our bottom-up rows: the strip
    // lensfun filled top row first is stored bottom row first.
    void flipRows(float* out, int count, int rows, int per)
    {
        const std::size_t row = std::size_t(count) * std::size_t(per);
        for (int a = 0, b = rows - 1; a < b; ++a, --b)
            for (std::size_t i = 0; i < row; ++i)
                std::swap(out[std::size_t(a) * row + i], out[std::size_t(b) * row + i]);
        // Positions are x, y pairs in both layouts, so a step of two reaches each y, with two
        // floats a pixel or six.
        for (std::size_t i = 0; i < row * std::size_t(rows); i += 2)
            out[i + 1] = float(height_ - 1) - out[i + 1];
    }

    LensCorrectionRecord record_;
    std::string cameraMaker_, cameraModel_, lensMaker_, lensModel_;
    lfLens lens_;
    float crop_;
    std::unique_ptr<lfModifier> modifier_;
    int width_ = 0, height_ = 0;
    bool perChannel_ = false;
    bool lateralColor_ = true;
    bool distortion_ = true;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void SetLogHook(outside::PlainLogHook hook)
{
    outside::setPlainLogHook(hook);
}

extern "C" __attribute__((visibility("default"))) void* RetrieveLensFunDB()
{
    return retrieve();
}

extern "C" __attribute__((visibility("default"))) void ReleaseLensFunDB(void* db)
{
    release(db);
}

// Looks up the camera, then a lens for it, and wraps a copy of the first match. The result is null
// without a record, when neither the database nor the record's own terms describe the lens, and
// after an exception, which is traced here rather than passed through the C interface. A new
// object still needs Prepare().
extern "C" __attribute__((visibility("default"))) pimage::CLensFunModWrapper*
CreateLensFunModWrapper(const LensCorrectionRecord* record)
{
    if (!record)
        return nullptr;
    try {
        // The modifiers keep the database loaded for the process once one is
        // made: loading it takes tens of milliseconds, and a develop asks for
        // several modifiers.
        static lfDatabase* const keptForModifiers = retrieve();
        (void)keptForModifiers;
        lfDatabase* db = retrieve();
        lfLens lens;
        float crop = 1.0f;
        bool found = false;
        if (db) {
            const std::string maker = utf8(record->cameraMaker), model = utf8(record->cameraModel);
            // An empty name goes in as null, which lensfun takes as no restriction.
            const lfCamera** cameras = db->FindCamerasExt(maker.empty() ? nullptr : maker.c_str(),
                                                          model.empty() ? nullptr : model.c_str());
            const lfCamera* camera = cameras ? cameras[0] : nullptr;
            if (camera) {
                crop = camera->CropFactor > 0 ? camera->CropFactor : 1.0f;
                const std::string lensMaker = utf8(record->lensMaker), lensModel = utf8(record->lensModel);
                const lfLens** lenses = db->FindLenses(camera, lensMaker.empty() ? nullptr : lensMaker.c_str(),
                                                       lensModel.empty() ? nullptr : lensModel.c_str());
                if (lenses && lenses[0]) {
                    // The lists only point at lenses inside the database, so the lens is copied
                    // before the list is freed and the hold given back.
                    lens = *lenses[0];
                    found = true;
                }
                lf_free(lenses);
            }
            lf_free(cameras);
        }
        // The record's own terms stand in for (or add to) the database's.
        if (record->distortionModel == 1 || record->tcaModel == 1) {
            // Without a match a bare lens carries the terms: its focal range is just the record's
            // focal length, and its crop factor is the camera's if that was found, otherwise 1.
            if (!found) {
                lens.SetModel("record");
                lens.CropFactor = crop;
                lens.MinFocal = lens.MaxFocal = float(record->focalLength);
            }
            // The terms are added to the local copy, so the shared database stays as it was
            // loaded.
            if (record->distortionModel == 1) {
                lfLensCalibDistortion d{LF_DIST_MODEL_PTLENS, float(record->focalLength),
                                        {float(record->distortionTerms[0]), float(record->distortionTerms[1]),
                                         float(record->distortionTerms[2])}};
                lens.AddCalibDistortion(&d);
            }
            if (record->tcaModel == 1) {
                lfLensCalibTCA t{LF_TCA_MODEL_POLY3, float(record->focalLength), {}};
                for (int i = 0; i < 6; ++i)
                    t.Terms[i] = float(record->tcaTerms[i]);
                lens.AddCalibTCA(&t);
            }
            found = true;
        }
        if (found && lens.CropFactor <= 0)
            lens.CropFactor = crop;
        pimage::CLensFunModWrapper* result = found ? new VistrelModifier(*record, lens, crop) : nullptr;
        release(db);
        return result;
    } catch (...) {
        outside::traceCaughtFailure("lens library: making the correction of a lens");
        return nullptr;
    }
}
