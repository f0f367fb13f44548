#pragma once

#include "core/CObservable.h"
#include "model/CTDocument.h"
#include "model/SelectedProperties.h"
#include "panels/CPropertySubWnd.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CMoScrollControl;
class CMoStatic;
class CTipWindow;
class ILutPanelDialogs;

// What the pane's panels reach besides the document: the main window's
// services, handed over when the pane is made.  Tests fill it with fakes.
struct PropertyPaneServices {
    std::function<DocumentPtr()> document; // the document shown, which a project load replaces
    // The main window's clip speed question: 1 on OK with the choice (1 push
    // back, 0 new track) in *choice, else 0.
    std::function<int(int* choice)> askClipSpeedQuestion;
    // True while that question is open.
    std::function<bool()> isClipSpeedQuestionOpen;
    // The main window's one tip window, or null.
    std::function<CTipWindow*()> tipWindow;
    // The canvas's active tool: 0 move, 1 crop.
    std::function<int()> canvasToolKind;
    // The preview's colour-pick mode (1 on, 0 off), which leaves out the
    // colour filters while the eyedropper samples the picture.
    std::function<void(int mode)> setColorPickMode;
    // The colour table panel's questions; null: the program's own dialogs.
    std::shared_ptr<ILutPanelDialogs> lutDialogs;
    // Whether a listed colour table file exists, asked on the panel's check
    // thread; null: the file system is asked.
    std::function<bool(const QString& path)> lutFileExists;
};

// The types of the panels a notification reaches, in the order they are
// told; {-1} for the codes that rebuild the pane from the selection.
std::vector<int> RoutedPanelTypes(int code, int settingsType);

// The editor's property pane: one panel per property type of the selected
// properties, stacked in a column that scrolls, or a hint when nothing is
// selected.  It makes every panel once and keeps it for its own life.
class CPropertyWnd : public QWidget, public CObserver {
    Q_OBJECT
public:
    enum : int { ScrollBarId = 2060, ControlId = 2112 };

    explicit CPropertyWnd(PropertyPaneServices services, QWidget* parent = nullptr);
    ~CPropertyWnd() override;

    void Notify(CObservable* subject, CObserverNotificationData* data) override;
    void OnDocumentNotify(const CObserverNotificationData& data);
    CPropertySubWnd* FindPanel(int typeId) const;
    // The behaviour panel's three style lists read the presets again.
    void ReloadBehaviorStyleLists();

    const PropertyPaneServices& services() const { return services_; }
    DocumentPtr document() const { return services_.document ? services_.document() : nullptr; }
    const std::vector<CPropertySubWnd*>& panels() const { return panels_; }
    const std::vector<CPropertySubWnd*>& shownPanels() const { return shown_; }
    const PropertyList& selection() const { return selection_; }
    int scrollPosition() const { return scrollPos_; }
    CMoScrollControl* scrollBar() const { return scrollBar_; }
    CMoStatic* hint() const { return hint_; }
    // A scroll request as the scroll bar sends it.
    void OnVScroll(int code, int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void CreatePanels();
    void RebuildForSelection(const CObserverNotificationData& data);
    void ClearPanels();
    void AssignPanels();
    void UpdateScrollRange();
    void LayoutPanels();
    bool scrollBarShown() const;

    PropertyPaneServices services_;
    int scrollPos_ = 0;
    CMoScrollControl* scrollBar_ = nullptr;
    CMoStatic* hint_ = nullptr;
    std::vector<CPropertySubWnd*> panels_;
    std::vector<CPropertySubWnd*> shown_;
    PropertyList selection_;
    const CTObject* selectedElement_ = nullptr; // compared only, never used
};
