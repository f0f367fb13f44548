#pragma once

#include "CommandFixture.h"

#include "document/CElementFactory.h"
#include "model/CAudioInfo.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"

// A history fixture whose elements come from the element factory, as the
// program's own do: videos (with sound), images, texts and sounds.
struct PropertyCommandFixture : CommandFixture {
    // The track at the index, made (with those before it) when missing.
    TrackPtr track(int index)
    {
        while (int(doc->Children().size()) <= index)
            AddTrack();
        return doc->GetTrack(index);
    }

    ElementPtr Place(const ElementPtr& e, const TrackPtr& t, double begin, double end)
    {
        e->SetBeginTime(begin);
        e->SetEndTime(end);
        e->SetSourceBegin(0);
        e->SetSourceEnd(end - begin);
        t->AddChild(e);
        return e;
    }
    ElementPtr AddVideo(const TrackPtr& t, double begin, double end, bool withSound = true)
    {
        return Place(CElementFactory::CreateMediaElement(doc, t, MakeVideoInfo(100, withSound)), t, begin, end);
    }
    ElementPtr AddImage(const TrackPtr& t, double begin, double end)
    {
        auto media = MakeMedia(QStringLiteral("/m/picture.png"), 0, MediaKind::Image);
        return Place(CElementFactory::CreateMediaElement(doc, t, media), t, begin, end);
    }
    ElementPtr AddSound(const TrackPtr& t, double begin, double end)
    {
        auto media = std::make_shared<CAudioInfo>();
        media->fullPath = QStringLiteral("/m/song.mp3");
        media->state = MediaState::Decoded;
        media->SetDuration(100);
        return Place(CElementFactory::CreateMediaElement(doc, t, media), t, begin, end);
    }
    ElementPtr AddText(const TrackPtr& t, double begin, double end)
    {
        return Place(CElementFactory::CreateTextElement(doc, t, nullptr), t, begin, end);
    }

    // The codes of the last step, in order.
    Codes codes() const { return recorder.codes; }
    // The record of a code the last step sent; fails the test when none.
    CObserverNotificationData record(int code) const
    {
        const CObserverNotificationData* r = recorder.Find(code);
        EXPECT_NE(r, nullptr) << "no notification " << code;
        return r ? *r : CObserverNotificationData(0);
    }
    int rowHeight() const { return CDpiHelper::ScaleYStep(17); }
};
