#pragma once

#include "model/properties/CAnimationProperty.h"
#include "panels/CPropertySubWnd.h"

#include <memory>
#include <vector>

class CMoStatic;
class CSubMenuButton;
class QMenu;

// One entry of the easing menu: its command, language key and easing id.
struct EasingMenuEntry {
    int command;
    const char* key;
    const char* englishName;
    int easingId;
};
const std::vector<EasingMenuEntry>& EasingMenuEntries();

// The selected animations of one kind (image or text): their easing, chosen
// from a menu as one command, and the close button that removes them.
class CPropertyAnimationWnd : public CPropertySubWnd {
    Q_OBJECT
public:
    enum : int { FirstCommand = 2906, LastCommand = 2910 };
    CPropertyAnimationWnd(CPropertyWnd* owner, int typeId, QWidget* parent);
    ~CPropertyAnimationWnd() override;

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnClose() override;
    void OnEasingCommand(int commandId);

    CSubMenuButton* easingButton() const { return button_; }
    QMenu* menu() const { return menu_.get(); }
    const std::vector<AnimationPtr>& animations() const { return animations_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh();
    std::vector<AnimationPtr> animations_;
    CMoStatic* label_ = nullptr;
    CSubMenuButton* button_ = nullptr;
    std::unique_ptr<QMenu> menu_;
};
