#pragma once

#include "panels/CPropertySubWnd.h"

#include <QString>
#include <memory>
#include <vector>

class CMoStatic;
class CSubMenuButton;
class CTransitionProperty;
class QMenu;

// One kind of transition as the type menu offers it.
struct TransitionKindEntry {
    int type;
    const char* key;
    const char* menuDefault;
    const char* captionDefault; // null: the menu's default
};
struct TransitionCategory {
    const char* key;
    const char* englishName;
    std::vector<TransitionKindEntry> kinds;
};
// The five categories of the type menu in their order, each with its kinds
// in menu order.
const std::vector<TransitionCategory>& TransitionCategories();
// The button's caption of a type (section "LibraryTransition"); empty for
// a type outside 0 to 31.
QString TransitionTypeCaption(int type);

// The panel of a transition between two clips: its kind, chosen from a
// menu; each choice is one command.
class CPropertyTransitionWnd : public CPropertySubWnd {
    Q_OBJECT
public:
    enum : int { FirstCommand = 34003, LastCommand = 34034 };

    CPropertyTransitionWnd(CPropertyWnd* owner, QWidget* parent);
    ~CPropertyTransitionWnd() override;

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnClose() override;
    // A kind picked from the menu (its command id).
    void OnTypeCommand(int commandId);

    QMenu* menu() const { return menu_.get(); }
    CSubMenuButton* typeButton() const { return typeButton_; }
    CMoStatic* typeLabel() const { return typeLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildTransitionMenu();
    void UpdateTypeCaption();

    std::shared_ptr<CTransitionProperty> current_;
    CMoStatic* typeLabel_ = nullptr;
    CSubMenuButton* typeButton_ = nullptr;
    std::unique_ptr<QMenu> menu_;
};
