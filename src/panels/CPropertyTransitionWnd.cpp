/*
 * Lets the user see and change the kind of the selected transition, or remove it by closing the
 * panel. One static table drives both the category menu and the caption lookup. A kind travels
 * through the menu as FirstCommand plus its number and is turned back by subtraction in
 * OnTypeCommand, which runs an undoable command. The caption is not set there: it is read again
 * from the property when a document notification arrives. Selecting a run points the panel at its
 * first transition.
 */
#include "panels/CPropertyTransitionWnd.h"

#include "commands/CCommandHistory.h"
#include "commands/EditOperations.h"
#include "commands/TransitionCommands.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "model/properties/CTransitionProperty.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CSubMenuButton.h"

#include <QMenu>

namespace {
const QString kPropertyTransitionSection = QStringLiteral("LibraryTransition");
} // namespace

const std::vector<TransitionCategory>& TransitionCategories()
{
    // Each kind gives its number, its language key, the default menu text and an optional default
    // caption, null when the menu text serves for both. The numbers 0 to 31 each appear once,
    // grouped by category rather than in order. They are the values GetKind is compared with and
    // that the change command receives, so renumbering an entry changes which transition it
    // selects.
    static const std::vector<TransitionCategory> table = {
        {"IDS_LIBRARY_TRANSITION_CATEGORY_FADE", "Fades",
         {{10, "IDS_LIBRARY_TRANSITION_FADE", "Fade", nullptr},
          {13, "IDS_LIBRARY_TRANSITION_FADE_THROUGH_BLACK", "Fade to Black", nullptr},
          {25, "IDS_LIBRARY_TRANSITION_FADE_THROUGH_WHITE", "Fade to White", nullptr}}},
        {"IDS_LIBRARY_TRANSITION_CATEGORY_MOVEMENT", "Movement",
         {{0, "IDS_LIBRARY_TRANSITION_SLIDE_LEFT", "Slide Left", nullptr},
          {1, "IDS_LIBRARY_TRANSITION_SLIDE_RIGHT", "Slide Right", nullptr},
          {3, "IDS_LIBRARY_TRANSITION_INSERT", "Insert", nullptr},
          {8, "IDS_LIBRARY_TRANSITION_FOLD", "Fold", nullptr},
          {18, "IDS_LIBRARY_TRANSITION_SLIDE_TOP", "Slide Top", nullptr},
          {19, "IDS_LIBRARY_TRANSITION_SLIDE_BOTTOM", "Slide Bottom", nullptr},
          {20, "IDS_LIBRARY_TRANSITION_PUZZLE_IN", "Puzzle In", nullptr},
          {21, "IDS_LIBRARY_TRANSITION_PUZZLE_OUT", "Puzzle Out", nullptr},
          {22, "IDS_LIBRARY_TRANSITION_STRETCH", "Stretch", nullptr},
          {23, "IDS_LIBRARY_TRANSITION_SPIRAL", "Spiral", nullptr},
          {24, "IDS_LIBRARY_TRANSITION_FLIP", "Flip", nullptr},
          {26, "IDS_LIBRARY_TRANSITION_RIPPLE", "Ripple", nullptr},
          {27, "IDS_LIBRARY_TRANSITION_CIRCLE_STRETCH", "Circle Stretch", nullptr}}},
        {"IDS_LIBRARY_TRANSITION_CATEGORY_OBJECT", "Objects", {{28, "IDS_LIBRARY_TRANSITION_CUBE", "Cube Rotate", nullptr}}},
        {"IDS_LIBRARY_TRANSITION_CATEGORY_STYLE", "Stylized",
         {{12, "IDS_LIBRARY_TRANSITION_PIXELATE", "Pixelate", nullptr},
          {30, "IDS_LIBRARY_TRANSITION_RANDOM_DISSOLVE", "Dissolve", "Random dissolve"},
          {31, "IDS_LIBRARY_TRANSITION_RANDOM_BARS", "Random Bars", "Random bars"}}},
        {"IDS_LIBRARY_TRANSITION_CATEGORY_WIPE", "Wipes",
         {{2, "IDS_LIBRARY_TRANSITION_BARN", "Barn", nullptr},
          {4, "IDS_LIBRARY_TRANSITION_DEPOSIT_UP", "Deposit Up", nullptr},
          {5, "IDS_LIBRARY_TRANSITION_BLINDS", "Blinds", nullptr},
          {6, "IDS_LIBRARY_TRANSITION_CHECKERBOARD", "Checkerboard", nullptr},
          {7, "IDS_LIBRARY_TRANSITION_SKEW", "Skew", nullptr},
          {9, "IDS_LIBRARY_TRANSITION_ROUND_ZOOM", "Round Zoom", nullptr},
          {11, "IDS_LIBRARY_TRANSITION_ZIG_ZAG", "Zig Zag", nullptr},
          {14, "IDS_LIBRARY_TRANSITION_IRIS", "Iris", nullptr},
          {15, "IDS_LIBRARY_TRANSITION_RADIAL_WIPE", "Radial Wipe", nullptr},
          {16, "IDS_LIBRARY_TRANSITION_WHEEL", "Wheel", nullptr},
          {17, "IDS_LIBRARY_TRANSITION_STRIPS", "Strips", nullptr},
          {29, "IDS_LIBRARY_TRANSITION_GRADIENT_WIPE", "Gradient Wipe", nullptr}}},
    };
    return table;
}

QString TransitionTypeCaption(int type)
{
    // A linear search through the categories. Type 30 has its own caption default, so it falls
    // back to "Random dissolve" here and to "Dissolve" in the menu, while type 10 uses "Fade" in
    // both. A number outside the table gives an empty string.
    for (const TransitionCategory& c : TransitionCategories())
        for (const TransitionKindEntry& k : c.kinds)
            if (k.type == type)
                return LoadLangString(kPropertyTransitionSection, QString::fromLatin1(k.key),
                                      QString::fromLatin1(k.captionDefault ? k.captionDefault : k.menuDefault));
    return QString();
}

CPropertyTransitionWnd::CPropertyTransitionWnd(CPropertyWnd* owner, QWidget* parent)
    : CPropertySubWnd(owner, PropertyTypeId::Transition, parent)
{
    // Set in the constructor so that Create finds it. The reset flag stays false, so this panel
    // has no reset button.
    hasCloseButton_ = true;
    typeLabel_ = new CMoStatic(this);
    typeLabel_->SetMarked(true);
    typeLabel_->SetText(LoadLangString(kPropertyTransitionSection, QStringLiteral("IDS_LIBRARY_TRANSITION_TYPE"), QStringLiteral("Type:")));
    typeLabel_->SetBackColor(CColorScheme::DialogBack());
    typeLabel_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    typeLabel_->SetAlignLeft(true);
    typeLabel_->SetFont(&CSkinResources::FontTahoma14());
    typeButton_ = new CSubMenuButton(this);
    typeButton_->setObjectName(QStringLiteral("TransitionTypeButton"));
    // The menu has to exist before AttachMenu receives its pointer; menu_ keeps ownership.
    BuildTransitionMenu();
    typeButton_->AttachMenu(menu_.get());
    // The range must cover FirstCommand plus the highest number in the table, and OnTypeCommand
    // checks against the same limits.
    typeButton_->SetCommandRange(FirstCommand, LastCommand);
    connect(typeButton_, &CSubMenuButton::submenuCommand, this, [this](int id) { OnTypeCommand(id); });
}

CPropertyTransitionWnd::~CPropertyTransitionWnd() = default;

void CPropertyTransitionWnd::BuildTransitionMenu()
{
    menu_ = std::make_unique<QMenu>();
    // The categories hang below a single submenu of the root, not on the root itself. Submenus and
    // actions are children of their menus, so they go when menu_ does.
    QMenu* top = menu_->addMenu(QStringLiteral("PopMenu"));
    for (const TransitionCategory& c : TransitionCategories()) {
        QMenu* category = top->addMenu(
            LoadLangString(kPropertyTransitionSection, QString::fromLatin1(c.key), QString::fromLatin1(c.englishName)));
        for (const TransitionKindEntry& k : c.kinds) {
            QAction* a = category->addAction(
                LoadLangString(kPropertyTransitionSection, QString::fromLatin1(k.key), QString::fromLatin1(k.menuDefault)));
            // The command id is carried as the action's data: Cube Rotate, kind 28, becomes
            // FirstCommand + 28, and OnTypeCommand subtracts FirstCommand to get 28 back.
            a->setData(FirstCommand + k.type);
        }
    }
}

void CPropertyTransitionWnd::resizeEvent(QResizeEvent* event)
{
    // The base call places the close button; without it the button would not follow a change of
    // width.
    CPropertySubWnd::resizeEvent(event);
    // The row starts 10 units below the title strip, which is 30 high: y is 40 at 96 DPI. The
    // label then spans 50 to 85 and, after a gap of 2, the button spans 87 to 287.
    const int y = CDpiHelper::ScaleX(10) + CDpiHelper::ScaleY(30);
    typeLabel_->setGeometry(CDpiHelper::ScaleX(50), y, CDpiHelper::ScaleX(35), CDpiHelper::ScaleX(24));
    typeButton_->setGeometry(CDpiHelper::ScaleX(50 + 35 + 2), y, CDpiHelper::ScaleX(200), CDpiHelper::ScaleY(24));
}

bool CPropertyTransitionWnd::SetSelection(const PropertyList& list)
{
    if (!CPropertySubWnd::SetSelection(list)) {
        current_.reset();
        return false;
    }
    // Only the first property of the run is shown and edited. If it is not a transition, current_
    // is null and type commands are ignored.
    current_ = std::dynamic_pointer_cast<CTransitionProperty>(list.front());
    UpdateTypeCaption();
    SetTitle(list.front()->GetDisplayName());
    repaint();
    return true;
}

void CPropertyTransitionWnd::UpdateTypeCaption()
{
    // With no transition the button keeps its previous text.
    if (current_)
        typeButton_->SetText(TransitionTypeCaption(current_->GetKind()));
}

void CPropertyTransitionWnd::OnDocumentNotify(const CObserverNotificationData&)
{
    // Refreshes on every notification, whatever its code, because the kind can change by other
    // routes than this panel's menu.
    UpdateTypeCaption();
}

void CPropertyTransitionWnd::OnTypeCommand(int commandId)
{
    // Choosing the kind already in use ends here, so it adds no empty step to the history.
    if (!current_ || commandId == FirstCommand + current_->GetKind())
        return;
    if (commandId < FirstCommand || commandId > LastCommand)
        return;
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    if (!doc)
        return;
    // Takes both the old and the new kind, which gives the command what it needs to go either way.
    RunNewCommand<CCommandTransitionChangeType>(doc, current_, current_->GetKind(), commandId - FirstCommand);
}

void CPropertyTransitionWnd::OnClose()
{
    // Reads the stored run instead of current_, and again takes just its first entry. The local
    // shared pointer keeps the transition alive while it is being removed, even if the selection
    // changes meanwhile.
    auto t = selection_.empty() ? nullptr : std::dynamic_pointer_cast<CTransitionProperty>(selection_.front());
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    if (t && doc)
        EditOperations::RemoveTransition(*doc, {t});
}
