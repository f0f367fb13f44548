#pragma once

#include "TimelineTestSupport.h"
#include "common/TempDir.h"

#include "core/CDpiHelper.h"
#include "core/COptions.h"
#include "model/CTDocument.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTTrack.h"
#include "timeline/CTrackViewer.h"
#include "uicontrols/CColorScheme.h"

#include <QAction>
#include <QMenu>
#include <memory>
#include <vector>

// A clip of free duration that paints its body.
class PlainClip : public CTElement {
public:
    PlainClip(const ContainerPtr& parent, const DocumentPtr& document) : CTElement(parent, document) {}
    bool HasFreeDuration() const override { return true; }
    void Draw(QPainter& dc, QPoint origin) override { DrawBody(dc, origin); }
};

// A document at 96 DPI shown in a window: the virtual track, the new
// document's track and extraTracks more.
struct TrackViewerFixture {
    explicit TrackViewerFixture(int extraTracks = 0, QSize size = QSize(800, 300))
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        CColorScheme::FillDarkTheme();
        doc = CTDocument::Create(nullptr);
        doc->InitNew();
        for (int i = 0; i < extraTracks; ++i)
            doc->AddChild(CTDocument::CreateTrack(doc, false));
        CTDocument::SetAppDocument(doc);
        MakeWindow(size);
    }
    ~TrackViewerFixture()
    {
        window.reset();
        CTDocument::SetAppDocument(nullptr);
    }
    void MakeWindow(QSize size)
    {
        TrackViewerServices s;
        s.options = &options;
        s.wheelStep = [this](int step, Qt::KeyboardModifiers) { wheel.push_back(step); };
        s.headersScrolled = [this] { ++headerRepaints; };
        s.drops = drops;
        clipboards = std::make_unique<TimelineClipboards>(doc);
        s.clipboards = clipboards.get();
        // A popup would wait for a click: the fixture keeps its entries,
        // and runs the one named in chooseMenuEntry.
        s.popupMenu = [this](QMenu& menu) {
            std::vector<int> ids;
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                QList<QAction*> all{action};
                if (action->menu())
                    all = action->menu()->actions();
                for (QAction* a : all)
                    if (!a->isSeparator()) {
                        ids.push_back(a->data().toInt());
                        if (a->data().toInt() == chooseMenuEntry && a->isEnabled())
                            chosen = a;
                    }
            }
            menus.push_back(ids);
            // The menu as it would be drawn: the ground beside its entries.
            menu.ensurePolished();
            menu.adjustSize();
            const QImage face = menu.grab().toImage();
            menuGrounds.push_back(face.pixelColor(face.width() - 3, face.height() / 2));
            if (chosen)
                chosen->trigger();
        };
        window.reset(); // frees the ruler's name for the new window
        window = std::make_unique<CTrackViewer>(doc, s);
        window->resize(size);
        window->show();
    }
    std::shared_ptr<PlainClip> AddClip(int trackIndex, double begin, double end)
    {
        TrackPtr track = doc->GetTrack(trackIndex);
        auto clip = std::make_shared<PlainClip>(track, doc);
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        track->AddChild(clip);
        return clip;
    }

    TempHome home;
    COptions options;
    DocumentPtr doc;
    std::unique_ptr<CTrackViewer> window;
    TimelineDropServices drops;
    std::unique_ptr<TimelineClipboards> clipboards;
    std::vector<std::vector<int>> menus; // the entries of each popup shown
    std::vector<QColor> menuGrounds;     // and the colour it is drawn on
    int chooseMenuEntry = 0;
    std::vector<int> wheel;
    int headerRepaints = 0;
};
