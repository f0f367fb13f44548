#pragma once

#include "core/CObservable.h"
#include "model/properties/CPropertyBase.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class CMoButton;
class CPropertyWnd;

using PropertyList = std::vector<PropertyPtr>;

// One sub-panel of the property pane: a title strip with optional close and
// reset buttons over the controls of one property type, and the run of
// selected properties of that type that the pane hands it.
class CPropertySubWnd : public QWidget {
    Q_OBJECT
public:
    enum : int { CloseButtonId = 315, ResetButtonId = 34041 };

    CPropertySubWnd(CPropertyWnd* owner, int typeId, QWidget* parent);
    ~CPropertySubWnd() override;

    // The window is made: the title buttons its flags ask for, and the
    // height taken from the creation size.
    void Create(int controlId, int height);

    virtual void OnClose() {}
    virtual bool IsDefault() const { return false; }
    virtual void OnReset() {}
    // Takes the run of properties (empty to empty the panel); false when
    // the list is empty.
    virtual bool SetSelection(const PropertyList& list);
    virtual void OnDocumentNotify(const CObserverNotificationData& data);
    // Paints the whole panel: background, title strip and title.
    virtual void DrawTitleBar(QPainter& painter);
    // Panels with preset lists read them again (content packs installed).
    virtual void ReloadStyleLists() {}

    // Shows the reset button exactly while the values differ from the
    // defaults.
    void UpdateResetButton();

    int GetTypeId() const { return typeId_; }
    int GetPanelHeight() const { return height_; }
    bool HasSelection() const { return hasSelection_; }
    const PropertyList& GetSelection() const { return selection_; }
    QString GetTitle() const { return title_; }
    void SetTitle(const QString& title);
    CMoButton* closeButton() const { return closeButton_; }
    CMoButton* resetButton() const { return resetButton_; }
    int controlId() const { return controlId_; }
    CPropertyWnd* owner() const { return owner_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setPanelHeight(int h) { height_ = h; }
    // An input's tip in the main window's tip window, its right end
    // `offset` pixels left of the edit's left, at the edit's top; hidden
    // when `show` is false. Nothing without a tip window. The tip goes
    // when the edit loses the focus or the panel is hidden: it names a
    // field the user has left.
    void ShowInputTip(QWidget* edit, const QString& text, int offset, bool show);

    PropertyList selection_;
    int typeId_;
    int height_ = 0;
    bool hasCloseButton_ = false;
    bool hasResetButton_ = false;
    bool hasSelection_ = false;

private:
    void layoutButtons();
    void HideInputTip();

    CMoButton* closeButton_ = nullptr;
    CMoButton* resetButton_ = nullptr;
    CPropertyWnd* owner_;
    QString title_;
    int controlId_ = 0;
    QPointer<QWidget> tipEdit_;
};
