#pragma once

#include "model/properties/CBehaviorProperty.h"
#include "panels/CPropertySubWnd.h"

#include <QWidget>
#include <memory>
#include <vector>

class CModeSwitchBar;
class CMoComboBox;
class CMoNumberEdit;
class CMoStatic;
class CPixaltoFancySlider;
class CSubMenuButton;
class CTDocument;
class QCheckBox;
class QMenu;
class QToolButton;

// One movement of the behaviour pages' menu: its command, easing id and
// the language key and English text of its full name.
struct BehaviorMovementEntry {
    int command;
    int easing;
    QString key;
    QString english;
};
// The 30 movements in menu order: Bounce, Ease Both, Ease In and Ease Out
// with nine curves each, Linear, Spring.
const std::vector<BehaviorMovementEntry>& BehaviorMovementEntries();

// What every behaviour page has: the style list of one part kind (0 in,
// 1 during, 2 out) and the movement menu.  Each pick is one command.
class CPropertyBehaviorPage : public QWidget {
    Q_OBJECT
public:
    enum : int { FirstMovementCommand = 34084, LastMovementCommand = 34113 };

    CPropertyBehaviorPage(CPropertyWnd* pane, int kind, QWidget* parent);
    ~CPropertyBehaviorPage() override;

    // The presets of the page's kind read again; the position is kept.
    void ReloadStyleList();
    void OnStyleChanged();
    void OnMovementPicked(int command);

    int kind() const { return kind_; }
    CMoComboBox* styleList() const { return styles_; }
    CSubMenuButton* movementButton() const { return movement_; }
    QMenu* movementMenu() const { return menu_.get(); }
    // The preset ids of the style rows, "(None)" first.
    std::vector<int> styleIds() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The part the page shows: preset id (0 none) and easing (1 without).
    virtual int ShownPresetId() const = 0;
    virtual int ShownEasing() const = 0;
    virtual bool HasShownPart() const = 0;
    // The style row and movement caption of the part shown.
    void ShowStyleAndMovement();
    void LayoutCommonRows();
    std::shared_ptr<CTDocument> document() const;
    std::vector<BehaviorPropertyPtr> selectedBehaviors() const;
    CMoStatic* MakeLabel(const QString& key, const QString& english);

    CPropertyWnd* pane_;
    CMoStatic* movementLabel_ = nullptr;
    CSubMenuButton* movement_ = nullptr;

private:
    void BuildMovementMenu();

    int kind_;
    CMoStatic* styleLabel_ = nullptr;
    CMoComboBox* styles_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    std::vector<std::pair<int, QString>> styleRows_;
};

// The in and out pages: style, movement and speed.
class CPropertyBehaviorInOutWnd : public CPropertyBehaviorPage {
    Q_OBJECT
public:
    CPropertyBehaviorInOutWnd(CPropertyWnd* pane, int kind, QWidget* parent);

    void SetBehaviorData(const BehaviorDataPtr& data);
    // True when the page shows something else now.
    bool LoadBehaviorData(const BehaviorDataPtr& data);
    void UpdateControls();

    CPixaltoFancySlider* speedSlider() const { return speed_; }
    const BehaviorDataPtr& pageCopy() const { return copy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    int ShownPresetId() const override { return copy_ ? copy_->id : 0; }
    int ShownEasing() const override { return copy_ ? copy_->easing : 1; }
    bool HasShownPart() const override { return bool(copy_); }

private:
    void onSpeed(bool released);
    void updateVisibility();

    BehaviorDataPtr copy_;
    CMoStatic* speedLabel_ = nullptr;
    CPixaltoFancySlider* speed_ = nullptr;
    CMoStatic* unitLabel_ = nullptr;
    int committedSpeed_ = 80;
};

// The during page: style, movement and the loop values.
class CPropertyBehaviorDuringWnd : public CPropertyBehaviorPage {
    Q_OBJECT
public:
    CPropertyBehaviorDuringWnd(CPropertyWnd* pane, QWidget* parent);

    void SetBehaviorProperty(const BehaviorPropertyPtr& property);
    bool LoadBehaviorProperty(const BehaviorPropertyPtr& property);
    void UpdateControls();
    void CommitLoopTime();
    void OnLoopTimeSpin(int direction);

    CMoNumberEdit* loopTimeEdit() const { return loopTime_; }
    QToolButton* spinArrow(bool up) const { return up ? spinUp_ : spinDown_; }
    CPixaltoFancySlider* loopsSlider() const { return loops_; }
    QCheckBox* loopForeverBox() const { return forever_; }
    CMoStatic* loopsLabel() const { return loopsLabel_; }
    const BehaviorPropertyPtr& pageCopy() const { return copy_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    int ShownPresetId() const override;
    int ShownEasing() const override;
    bool HasShownPart() const override { return copy_ && copy_->GetDuringBehavior(); }

private:
    void showLoopControls(bool show);
    void updateLoopsEnabled();
    float typedLoopTime() const;
    void onLoopTimeTyped();
    void onLoops(bool released);
    void onLoopForever();
    // The loop values as they were, recorded as one step against the
    // values now on the elements.
    void record(std::int32_t endless, float loopTime, std::int32_t loops);

    BehaviorPropertyPtr copy_;
    bool updating_ = false;
    CMoStatic* loopTimeLabel_ = nullptr;
    CMoNumberEdit* loopTime_ = nullptr;
    QToolButton* spinUp_ = nullptr;
    QToolButton* spinDown_ = nullptr;
    CMoStatic* loopsLabel_ = nullptr;
    CPixaltoFancySlider* loops_ = nullptr;
    QCheckBox* forever_ = nullptr;
    int committedLoops_ = 1;
};

// The behaviour of the selected elements on three pages, In, During and
// Out, behind a tab bar; the page whose part changed comes forward.
class CPropertyBehaviorWnd : public CPropertySubWnd {
    Q_OBJECT
public:
    enum : int { ControlId = 33914 };

    CPropertyBehaviorWnd(CPropertyWnd* owner, QWidget* parent);

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnClose() override;
    void ReloadStyleLists() override;
    void DrawTitleBar(QPainter& painter) override;

    void LoadBehavior(const BehaviorPropertyPtr& property);
    void ShowPage(int id);
    void ResetPages(const BehaviorPropertyPtr& property);
    static int PanelHeight();

    CModeSwitchBar* tabs() const { return tabs_; }
    CPropertyBehaviorInOutWnd* inPage() const { return in_; }
    CPropertyBehaviorDuringWnd* duringPage() const { return during_; }
    CPropertyBehaviorInOutWnd* outPage() const { return out_; }
    // The page in front: 0 in, 1 during, 2 out.
    int shownPage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CModeSwitchBar* tabs_ = nullptr;
    CPropertyBehaviorInOutWnd* in_ = nullptr;
    CPropertyBehaviorDuringWnd* during_ = nullptr;
    CPropertyBehaviorInOutWnd* out_ = nullptr;
};
