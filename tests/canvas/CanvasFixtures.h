/*
 * Shared helpers for the canvas tests: doubles that count or store the input reaching them, a
 * project, a stack of solid pictures and a synthetic wheel turn. A test adds pictures to a
 * PictureStack, which creates the clip in its document and files the bitmap under the clip's
 * address. Build then turns the document into a layer stack and looks the bitmaps up by that
 * address. Clips must therefore be added before Build, and a later Add needs another Build to show
 * up.
 */
#pragma once

#include "canvas/CMoLayerView.h"
#include "composition/ComposedPictures.h"
#include "composition/CompositionFixtures.h"
#include "composition/EditableLayers.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CColorScheme.h"

#include <QCoreApplication>
#include <QWheelEvent>
#include <map>
#include <vector>

// A tool that records what reaches it and answers as told.
class RecordingTool : public CMoLayerViewTool {
public:
    explicit RecordingTool(int kind = 0) : CMoLayerViewTool(kind) {}
    int presses = 0, releases = 0, moves = 0, wheels = 0, keysDown = 0, keysUp = 0, prepares = 0, refreshes = 0;
    // Answers handed back to the caller. By default presses and wheel turns are counted but
    // declined with 0, while keys and moves are taken with 1; a test changes a field before
    // sending the input.
    int takePress = 0, takeWheel = 0, takeKeys = 1, takeMoves = 1;
    int OnLButtonDown(int, QPoint) override
    {
        ++presses;
        return takePress;
    }
    int OnLButtonUp(int, QPoint) override
    {
        ++releases;
        return 0;
    }
    int OnMouseMove(int, QPoint) override
    {
        ++moves;
        return takeMoves;
    }
    int OnMouseWheel(int, int, QPoint) override
    {
        ++wheels;
        return takeWheel;
    }
    int OnKeyDown(int, int, int) override
    {
        ++keysDown;
        return takeKeys;
    }
    int OnKeyUp(int, int, int) override
    {
        ++keysUp;
        return takeKeys;
    }
    void Prepare() override { ++prepares; }
    void Refresh(const void*) override { ++refreshes; }
};

// The parent of a layer view: keeps the window messages it gets.
class MessageParent : public QWidget {
public:
    struct Message {
        unsigned id;
        std::intptr_t wParam, lParam;
    };
    std::vector<Message> messages;
    int Count(unsigned id) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.id == id;
        return n;
    }
    // Platform messages are copied out and end here with true; other events keep the normal
    // QWidget handling. The stored values are plain numbers, so they can be read after the event
    // object is gone.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(e);
            messages.push_back({m->id(), m->wParam(), m->lParam()});
            return true;
        }
        return QWidget::event(e);
    }
};

// A project of the given canvas, in percentage mode at 100 %.
inline std::shared_ptr<CProject> MakeProject(QSize canvas)
{
    auto project = std::make_shared<CProject>();
    project->canvasWidth = canvas.width();
    project->canvasHeight = canvas.height();
    project->fitFlag = 0;
    project->SetScaleChoice(FindScaleChoice(8));
    project->backgroundColor = 0;
    return project;
}

// Still pictures of chosen sizes and colours on the tracks of a document,
// built into the canvas's editable stack.
struct PictureStack {
    explicit PictureStack(int tracks, QSize canvas) : doc(tracks), canvas(canvas) {}
    // The bitmap is keyed by the clip's raw address, which stays valid as long as the document
    // holds the clip.
    std::shared_ptr<TestVideo> Add(int track, QSize size, QColor colour, double begin = 0, double end = 10)
    {
        auto clip = doc.Clip(track, begin, end, ElementTypeCode::Image);
        pictures[clip.get()] = SolidPicture(size.width(), size.height(), colour);
        return clip;
    }
    LayerManagerPtr Build()
    {
        EditableLayerSources sources;
        sources.canvas = canvas;
        sources.services = services;
        // The requested size is ignored and the bitmap comes back as it was added. An element
        // without a bitmap gets a null reference. The lambda captures this, so the stack must stay
        // in place while the sources are in use.
        sources.stillPicture = [this](const CTElement& e, QSize) {
            auto found = pictures.find(&e);
            return found == pictures.end() ? pimage::CDIBRef() : found->second;
        };
        return BuildEditableLayers(*doc.doc, sources);
    }
    StackDocument doc;
    QSize canvas;
    std::map<const CTElement*, pimage::CDIBRef> pictures;
    // Handed to the stack: where finished canvas edits go, for instance.
    LayerManagerServices services;
};

// The turn happens at the widget's centre and is handled before the function returns. The pixel
// delta is null, so handlers have to read the angle delta, where 120 is one notch.
inline void SendWheel(QWidget* w, int delta, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
}
