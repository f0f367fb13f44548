/*
 * Shows the easing of the selected animations on a menu button and changes or removes those
 * animations through commands. SetSelection collects the animations into animations_, and the
 * command handlers and Refresh work from that list. The menu, the button text and the command
 * handler share the table from EasingMenuEntries, which ties a menu command to an easing id. A
 * pick does not touch the button itself: the new text appears when the document's notification
 * leads to Refresh.
 */
#include "panels/CPropertyAnimationWnd.h"

#include "commands/CommandRunHelpers.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CSubMenuButton.h"

#include <QMenu>

namespace {
QString menuText(const EasingMenuEntry& e)
{
    return LoadLangString(QStringLiteral("TrackElementMenu"), QString::fromLatin1(e.key),
                          QString::fromLatin1(e.englishName));
}
} // namespace

const std::vector<EasingMenuEntry>& EasingMenuEntries()
{
    // A new entry needs a command within FirstCommand and LastCommand, the range given to the
    // button, and an easing id of its own, since Refresh finds the text by that id. The list is
    // built once, on the first call.
    static const std::vector<EasingMenuEntry> entries = {
        {2906, "IDS_POPMENU_ANIMATION_EASING_AUTO", "Auto", 0},
        {2907, "IDS_POPMENU_ANIMATION_EASING_EXPONENTIAL", "Exponential In/Out", 19},
        {2908, "IDS_POPMENU_ANIMATION_EASING_LINEAR", "Linear", 1},
        {2909, "IDS_POPMENU_ANIMATION_EASING_SPRING", "Spring", 27},
        {2910, "IDS_POPMENU_ANIMATION_BOUNCE", "Bounce", 30},
    };
    return entries;
}

CPropertyAnimationWnd::CPropertyAnimationWnd(CPropertyWnd* owner, int typeId, QWidget* parent)
    : CPropertySubWnd(owner, typeId, parent)
{
    hasCloseButton_ = true;
    label_ = new CMoStatic(this);
    label_->SetText(LoadLangString(QStringLiteral("TrackElementMenu"), QStringLiteral("IDS_POPMENU_ANIMATION_ENABLE_EASING"),
                                   QStringLiteral("Animation Movement")) +
                    QStringLiteral(":"));
    label_->SetBackColor(CColorScheme::PropertyPaneBack());
    label_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    label_->SetFont(&CSkinResources::FontTahoma14());
    button_ = new CSubMenuButton(this);
    button_->setObjectName(QStringLiteral("EasingButton"));
    // The menu has no Qt parent, so the unique_ptr is its one owner and the button gets a plain
    // pointer. The entries sit in a nested popup, not in menu_ itself.
    menu_ = std::make_unique<QMenu>();
    QMenu* popup = menu_->addMenu(QStringLiteral("PopMenu"));
    for (const EasingMenuEntry& e : EasingMenuEntries())
        popup->addAction(menuText(e))->setData(e.command);
    button_->AttachMenu(menu_.get());
    button_->SetCommandRange(FirstCommand, LastCommand);
    connect(button_, &CSubMenuButton::submenuCommand, this, [this](int id) { OnEasingCommand(id); });
}

// Defined here because the header only declares QMenu, and unique_ptr needs the full type to
// delete it.
CPropertyAnimationWnd::~CPropertyAnimationWnd() = default;

void CPropertyAnimationWnd::resizeEvent(QResizeEvent* event)
{
    CPropertySubWnd::resizeEvent(event);
    const int y = CDpiHelper::ScaleY(40);
    label_->setGeometry(CDpiHelper::ScaleX(20), y, CDpiHelper::ScaleX(138), CDpiHelper::ScaleY(24));
    button_->setGeometry(CDpiHelper::ScaleX(163), y, CDpiHelper::ScaleX(127), CDpiHelper::ScaleY(24));
}

bool CPropertyAnimationWnd::SetSelection(const PropertyList& list)
{
    // Cleared before the base class decides, so that after a refused selection no command can
    // reach the former animations.
    animations_.clear();
    if (!CPropertySubWnd::SetSelection(list))
        return false;
    for (const PropertyPtr& p : list)
        if (auto a = std::dynamic_pointer_cast<CAnimationProperty>(p))
            animations_.push_back(a);
    Refresh();
    return true;
}

void CPropertyAnimationWnd::OnDocumentNotify(const CObserverNotificationData&)
{
    // The record names the elements whose animations changed, which may be
    // animations this panel does not show: it refreshes from its own
    // selection, the only animations it edits.
    if (!animations_.empty())
        Refresh();
}

void CPropertyAnimationWnd::Refresh()
{
    if (animations_.empty())
        return;
    QString text;
    // The easing comes from the last animation, the title below from the first. An id outside the
    // table leaves the text empty; id 27 shows "Spring".
    const int id = animations_.back()->GetEasingId();
    for (const EasingMenuEntry& e : EasingMenuEntries())
        if (e.easingId == id)
            text = menuText(e);
    button_->SetText(text);
    QString title = animations_.front()->GetDisplayName();
    if (animations_.size() > 1)
        title += QStringLiteral(" (%1)").arg(animations_.size());
    SetTitle(title);
    repaint();
}

void CPropertyAnimationWnd::OnEasingCommand(int commandId)
{
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    if (animations_.empty() || !doc)
        return;
    // Command 2909, for example, gives easing 27 to the whole list in one command. A command that
    // is not in the table does nothing.
    for (const EasingMenuEntry& e : EasingMenuEntries())
        if (e.command == commandId)
            RunAnimationChangeEasingCommand(doc, animations_, e.easingId);
}

void CPropertyAnimationWnd::OnClose()
{
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    // The command gets a copy, so animations_ stays intact until the next selection replaces it.
    if (!animations_.empty() && doc)
        RunAnimationRemoveCommand(doc, std::vector<AnimationPtr>(animations_));
}
