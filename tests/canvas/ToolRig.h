#pragma once

#include "CanvasFixtures.h"

#include "canvas/CMoMoveTool.h"
#include "commands/CCommand.h"
#include "document/DocumentQueries.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CImageProperty.h"

#include <cmath>
#include <functional>

// An 800 x 400 canvas shown whole at 100 % in a view of the same size, so
// view and canvas pixels coincide; one picture that fills the canvas
// before its own scale, and every finished edit kept for undo.
template <class Tool>
struct ToolRig {
    explicit ToolRig(QSize picture = {800, 400}, QSize canvas = {800, 400}) : stack(2, canvas)
    {
        CColorScheme::FillDarkTheme();
        project = MakeProject(canvas);
        parent.resize(canvas);
        view = new CMoLayerView(&parent);
        view->resize(canvas);
        LayerViewServices s;
        s.document = [doc = stack.doc.doc] { return doc; };
        s.project = [p = project] { return p; };
        view->SetServices(std::move(s));
        renderer = std::make_shared<CMoLayerRenderer>();
        view->SetRenderer(renderer);
        stack.services.recordEdit = [this](std::shared_ptr<CCommand> c) {
            c->Execute();
            edits.push_back(std::move(c));
        };
        clip = stack.Add(1, picture, Qt::red);
        auto t = std::make_unique<Tool>();
        tool = t.get();
        view->SetTool(std::move(t));
        parent.show();
        view->SetZoom(10000);
    }
    // Builds the stack with the clip's transform and selects it.
    void Build(const std::function<void(ImageTransform&)>& change = {})
    {
        if (change)
            change(Property()->transform);
        manager = stack.Build();
        renderer->SetLayerManager(manager);
        DocumentQueries::SelectOnly(*stack.doc.doc, clip);
        manager->SelectLayerByElement(clip.get());
        tool->Prepare();
    }
    std::shared_ptr<CImageProperty> Property() const { return clip->GetController()->GetImagePropertyAt(0); }
    QPoint ViewOf(const pimage::CQuadPoint& p) const
    {
        const QPointF v = view->CanvasToView(QPointF(p.x, p.y));
        return QPoint(int(std::lround(v.x())), int(std::lround(v.y())));
    }
    QPoint Corner(int i) const { return ViewOf(tool->Outline().corner[i]); }
    QPoint Centre() const { return (Corner(0) + Corner(2)) / 2; }
    // A button drag from one view point to another in the given steps.
    void Drag(int hit, QPoint from, QPoint to, int flags = 0, int steps = 1)
    {
        tool->SetHitKind(hit);
        tool->OnLButtonDown(int(Qt::LeftButton) | flags, from);
        for (int i = 1; i <= steps; ++i)
            tool->OnMouseMove(int(Qt::LeftButton) | flags, from + (to - from) * i / steps);
        tool->OnLButtonUp(flags, to);
    }
    float Width() const { return tool->Outline().Width(); }
    float Height() const { return tool->Outline().Height(); }

    PictureStack stack;
    std::shared_ptr<CProject> project;
    MessageParent parent;
    CMoLayerView* view = nullptr;
    std::shared_ptr<CMoLayerRenderer> renderer;
    LayerManagerPtr manager;
    std::shared_ptr<TestVideo> clip;
    Tool* tool = nullptr;
    std::vector<std::shared_ptr<CCommand>> edits;
};
