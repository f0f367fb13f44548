#pragma once

#include "canvas/CMoEditablePreviewWnd.h"
#include "composition/CMoEditablePreviewController.h"
#include "core/CObservable.h"
#include "uicontrols/CCustomWnd.h"

#include <functional>
#include <memory>

class CTDocument;
class CProject;

// What the canvas pane is made with.  The application fills it; a test
// fills what it needs.  Empty getters fall back to the application's
// document and project.
struct CanvasWndServices {
    std::function<std::shared_ptr<CTDocument>()> document;
    std::function<std::shared_ptr<CProject>()> project;
    // The services the pane's preview controller is made with (the engine
    // holder, the main window's hooks).  The pane adds its own repaint and
    // rebuild hooks and calls these after them, as the controller calls
    // them: on its threads, so they must only post.
    PreviewControllerServices controller;
    // Receives the controller once, when the pane has made it: the
    // application's current preview controller.
    std::function<void(const std::shared_ptr<CMoEditablePreviewController>&)> publishController;
    // The view tools by kind: 0 move, 1 crop.  Empty, or a null answer,
    // gives the move tool for kind 0, the crop tool for kind 1.
    std::function<std::unique_ptr<CMoLayerViewTool>(int kind)> makeTool;
    // The watermark option's enable flag; 0 when empty.
    std::function<int()> watermark;
};

// The display-area pane: it owns the editable preview window, which fills
// it, and the preview controller that plays the timeline into it.  It
// applies the display zoom (fit to the pane, or the project's zoom
// choice), switches the view tool, and turns document notifications into
// layer refreshes and repaints.  While the pane is shown full screen its
// clicks and wheel turns are swallowed.  UI thread only.
class CCanvasWnd : public CCustomWnd, public CObserver {
    Q_OBJECT
public:
    explicit CCanvasWnd(CanvasWndServices services, QWidget* parent = nullptr);
    ~CCanvasWnd() override;

    // Fit or the current zoom choice on the preview window; redraw 1 also
    // resets the pan and repaints at once.
    void ApplyZoom(int redraw);
    // After a project was loaded, made or had its settings changed.
    void ResetView();
    // 0 the move tool, 1 the crop tool, anything else no tool.
    void SetTool(int kind);
    std::shared_ptr<CMoEditablePreviewController> GetPreviewController() const { return controller_; }
    CMoEditablePreviewWnd* GetPreviewWnd() const { return view_; }

    // 0 while the full-screen window hosts the pane.
    void SetInputEnabled(int enabled) { inputEnabled_ = enabled; }
    int InputEnabled() const { return inputEnabled_; }
    // Entering or leaving full screen: input off or on, and the canvas
    // outline left out or drawn.  The caller applies the zoom with redraw
    // 1 afterwards.
    void SetShownFullScreen(bool on)
    {
        inputEnabled_ = on ? 0 : 1;
        if (view_)
            view_->SetShownFullScreen(on);
    }
    // Stops the controller's threads, sound and player and empties its
    // layers.  Run when the pane closes; the main window calls it at
    // shut-down.
    void Shutdown();

    // The zoom label ("51.0%", "200%") and whether "Fit" is checked, as
    // last announced.
    QString ZoomLabel() const { return label_; }
    bool FitChecked() const { return fitChecked_; }

    void OnDocumentNotify(CObservable* subject, CObserverNotificationData* data);
    void Notify(CObservable* subject, CObserverNotificationData* data) override { OnDocumentNotify(subject, data); }

signals:
    // For the caption bar's zoom box and the "Fit" menu check.
    void zoomLabelChanged(const QString& label, bool fitChecked);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<CProject> project() const;
    std::shared_ptr<CTDocument> document() const;
    LayerManagerPtr manager() const;
    void announceLabel(const QString& label, bool fit);
    QString fitLabel() const;
    void repaintAll();
    void updateLayerOutlines();
    void updateAlignmentTargets();
    void refreshElementLayer(const CTElement* element);
    // Clicks and wheel turns swallowed while input is off.
    bool swallows(const QEvent* event) const;

    CanvasWndServices services_;
    std::shared_ptr<CMoEditablePreviewController> controller_;
    CMoEditablePreviewWnd* view_ = nullptr; // a child; deleted before the controller goes
    // The view as the tools' alignment target; it does not own the view,
    // and only the view's own tool holds it.
    std::shared_ptr<CMoImageAlignee> viewTarget_;
    int inputEnabled_ = 1;
    QString label_;
    bool fitChecked_ = false;
};
