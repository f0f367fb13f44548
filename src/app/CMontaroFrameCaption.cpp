#include "app/CMontaroFrame.h"

#include "app/CCaptionBarManager.h"
#include "app/CMontaroFramePanes.h"
#include "canvas/CCanvasWnd.h"
#include "canvas/CMoEditablePreviewWnd.h"
#include "document/CProject.h"
#include "uicontrols/SystemMoveResize.h"

#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

void CMontaroFrame::createCaptionBar()
{
    if (captionBar_)
        return;
    // The window draws its own caption: the bar above the panes.
    setWindowFlag(Qt::FramelessWindowHint, true);

    menuBar_ = new QMenuBar;
    menuBar_->setObjectName(QStringLiteral("MainMenuBar"));
    menuBar_->setNativeMenuBar(false);

    displayMenu_ = new QMenu(this);
    displayMenu_->setObjectName(QStringLiteral("DisplaySettingsMenu"));
    for (int id = ID_DISPLAY_FIT; id <= ID_DISPLAY_300; ++id)
        displayMenu_->addAction(Action(id));
    displayMenu_->addSeparator();
    displayMenu_->addAction(Action(ID_DISPLAY_PROJECT_SETTINGS));
    displayMenu_->addAction(Action(ID_DETACH_CANVAS));
    connect(displayMenu_, &QMenu::aboutToShow, this, &CMontaroFrame::UpdateCommandStates);

    CaptionBarServices services;
    services.dimensions = [this] {
        const auto p = project();
        return p ? QStringLiteral("%1x%2").arg(p->canvasWidth).arg(p->canvasHeight) : QString();
    };
    services.propertyPaneShown = [this] {
        return panes_ && panes_->properties && !panes_->properties->isHidden();
    };
    services.togglePropertyPane = [this] { RunCommand(ID_PROPERTIES_PANE); };
    services.popupMenu = [this](int menu) {
        return menu == CCaptionComboboxButton::kDisplayMenu ? displayMenu_ : nullptr;
    };
    captionBar_ = new CCaptionBarManager(menuBar_, std::move(services), this);
    setMenuWidget(captionBar_);
    connect(this, &QWidget::windowTitleChanged, captionBar_, [this] { captionBar_->update(); });
}

void CMontaroFrame::SetSaveButtonState(bool saved)
{
    if (QAction* save = Action(ID_SAVE_PROJECT))
        save->setEnabled(!saved);
    if (!captionBar_)
        return;
    captionBar_->Button(CCaptionBarManager::Save)->SetVisible(!saved);
    captionBar_->Button(CCaptionBarManager::SaveDisable)->SetVisible(saved);
    captionBar_->update();
}

void CMontaroFrame::applyCanvasTool(int buttonType)
{
    if (!panes_ || !panes_->canvasWnd)
        return;
    CCanvasWnd* canvas = panes_->canvasWnd;
    if (buttonType == CCaptionBarManager::PanTool) {
        // The tool stays; the left button pans the display instead.
        if (CMoEditablePreviewWnd* view = canvas->GetPreviewWnd()) {
            view->SetPanMode(true);
            view->update();
        }
        return;
    }
    canvas->SetTool(buttonType == CCaptionBarManager::CropTool ? 1 : 0);
    if (CMoEditablePreviewWnd* view = canvas->GetPreviewWnd())
        view->SetPanMode(false);
}

void CMontaroFrame::followCanvasZoom()
{
    if (!captionBar_ || !panes_ || !panes_->canvasWnd)
        return;
    CCaptionButton* box = captionBar_->Button(CCaptionBarManager::ScaleBox);
    connect(panes_->canvasWnd, &CCanvasWnd::zoomLabelChanged, captionBar_,
            [box](const QString& label, bool) { box->SetText(label); });
    if (!panes_->canvasWnd->ZoomLabel().isEmpty())
        box->SetText(panes_->canvasWnd->ZoomLabel());
}

void CMontaroFrame::applyBorderMargins()
{
    if (!panes_ || !panes_->border || !panes_->border->layout())
        return;
    const int b = captionBar_ && !isMaximized() && !isFullScreen() ? CCaptionBarManager::Border() : 0;
    panes_->border->layout()->setContentsMargins(b, 0, b, b);
    panes_->border->update();
}

bool CMontaroFrame::startBorderResize(const QEvent* event)
{
    const auto* press = static_cast<const QMouseEvent*>(event);
    if (!captionBar_ || press->button() != Qt::LeftButton || isMaximized() || isFullScreen() || !windowHandle())
        return false;
    const QPoint at = press->position().toPoint();
    const int b = CCaptionBarManager::Border();
    Qt::Edges edges;
    if (at.x() < b)
        edges |= Qt::LeftEdge;
    if (at.x() >= width() - b)
        edges |= Qt::RightEdge;
    if (at.y() >= height() - b)
        edges |= Qt::BottomEdge;
    return edges && uicontrols::startSystemMoveResize(windowHandle(), press->globalPosition(), edges);
}
