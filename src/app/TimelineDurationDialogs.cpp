/*
 * Asks for a new length in a modal dialog and applies it through one command, for timeline
 * elements or for freeze frames. Both paths first settle which targets count and the limits of the
 * length, show no box when nothing is left, and change nothing unless the box ends with OK.
 */
#include "app/TimelineDurationDialogs.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/DurationCommands.h"
#include "commands/EditOperations.h"
#include "commands/TimelineMenus.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CDurationSettingDlg.h"
#include "model/properties/CFreezeFrameProperty.h"

namespace TimelineDurationDialogs {

void EditElementDuration(QWidget* owner, const DocumentPtr& doc, const ElementPtr& clicked, double fps)
{
    if (!doc || !clicked)
        return;
    const TimelineMenuCommands::ElementDurationChoice choice =
        TimelineMenuCommands::GetElementDurationChoice(*doc, clicked, fps);
    if (choice.kept.empty())
        return;
    CDurationSettingDlg dialog(choice.mixed, choice.initial, choice.minimum, choice.maximum, owner);
    dialog.title = LoadLangString(QStringLiteral("DurationSettingDlg"), QStringLiteral("IDS_DURATION_SETTING_TITLE"),
                                  QStringLiteral("Duration"));
    // The clicked element is looked up again after the box closes: if it has left the document
    // meanwhile, the choice made before is stale and no command runs.
    if (dialog.DoModal() != dialogresult::IDOK || !doc->FindById(clicked->GetId()))
        return;
    RunNewCommand<CCommandAdjustDuration>(doc, choice.kept, dialog.value(), dialog.ripple);
}

void EditFreezeFrameDuration(QWidget* owner, const DocumentPtr& doc, const std::vector<FreezeFramePtr>& frames)
{
    if (!doc || frames.empty())
        return;
    FreezeFrameEntries entries;
    // A null frame, one without an owner, or one whose owner is not in this document is left out;
    // the entry holds the document's own pointer to the element.
    for (const FreezeFramePtr& frame : frames) {
        CTElement* owned = frame ? frame->GetOwnerElement() : nullptr;
        if (ElementPtr element = owned ? doc->FindById(owned->GetId()) : nullptr)
            entries.push_back({element, frame});
    }
    if (entries.empty())
        return;
    const EditOperations::FreezeFrameDurationLimits limits = EditOperations::GetFreezeFrameDurationLimits(*doc, frames);
    CDurationSettingDlg dialog(limits.differ != 0, limits.duration, limits.frameLength, limits.maximum, owner);
    dialog.title = LoadLangString(QStringLiteral("PropertyFreezeFrame"), QStringLiteral("IDS_PROPERTY_FREEZE_FRAME"),
                                  QStringLiteral("Freeze Frame"));
    // The freeze frame command takes no ripple flag, so the option is hidden and kept off.
    dialog.rippleHidden = true;
    dialog.ripple = false;
    if (dialog.DoModal() != dialogresult::IDOK)
        return;
    RunAdjustFreezeFrameDurationCommand(doc, std::move(entries), dialog.value());
}

} // namespace TimelineDurationDialogs
