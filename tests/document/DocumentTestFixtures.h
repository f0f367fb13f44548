#pragma once

#include "core/CDpiHelper.h"
#include "document/CElementFactory.h"
#include "model/CMediaInfo.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"

#include <gtest/gtest.h>

// The timeline window as the document tests see it: 30 frames and 100
// pixels a second, counting its repaints.
class StubViewer : public IViewer {
public:
    TRect GetClientArea() const override { return TRect(0, 46, 800, 400); }
    double GetFrameRate() const override { return 30; }
    void Invalidate(const TRect& rect, bool erase) override
    {
        ++invalidations;
        lastWasWhole = rect.IsEmpty() && erase;
    }
    double PixelsToTime(int pixels, bool) const override { return pixels / 100.0; }
    int TimeToPixels(double t, bool, int) const override { return int(t * 100); }
    int invalidations = 0;
    bool lastWasWhole = false;
};

// A decoded item of a media kind, 10 s long.
template <class Info = CMediaInfo>
std::shared_ptr<Info> MakeTestMedia(int kind, const QString& path, std::int32_t id = -1,
                                    int state = MediaState::Decoded)
{
    auto m = std::make_shared<Info>();
    m->kind = kind;
    m->fullPath = path;
    m->id = id;
    m->state = state;
    m->SetDuration(10);
    return m;
}

// A new document at 96 DPI with the viewer; track is its first ordinary
// track.
struct DocumentTest : ::testing::Test {
    void SetUp() override
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        doc->InitNew();
        doc->SetViewer(&viewer);
        track = doc->GetTrack(1);
    }
    StubViewer viewer;
    DocumentPtr doc;
    TrackPtr track;
};
