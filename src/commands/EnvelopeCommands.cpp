/*
 * Turns finished drags of volume-envelope points into undo entries. The recorder checks that the
 * edit belongs to the property's own element, then picks a command by the edit's kind and point
 * count and runs it. The general command keeps the points with their values before and after, and
 * apply writes either set back into those same point objects.
 */
#include "commands/EnvelopeCommands.h"

#include "commands/AudioEnvelopeCommands.h"
#include "commands/CCommandHistory.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"

CCommandEditEnvelope::CCommandEditEnvelope(DocumentPtr document, std::shared_ptr<CAudioProperty> property,
                                           CAudioProperty::EnvelopeEdit edit)
    : CDocumentCommand(std::move(document)), property_(std::move(property)), edit_(std::move(edit))
{
}

bool CCommandEditEnvelope::Execute()
{
    // The three lists must match in length because apply pairs them by index. An edit whose values
    // did not change is refused.
    if (!Document() || !property_ || edit_.points.empty() || edit_.before.size() != edit_.points.size()
        || edit_.after.size() != edit_.points.size() || edit_.before == edit_.after)
        return false;
    MarkProjectModified();
    return true;
}

void CCommandEditEnvelope::Undo()
{
    apply(edit_.before);
}

void CCommandEditEnvelope::Redo()
{
    apply(edit_.after);
}

void CCommandEditEnvelope::apply(const Values& values)
{
    DocumentPtr doc = Document();
    if (!doc || !property_ || values.size() != edit_.points.size())
        return;
    for (size_t i = 0; i < values.size(); ++i) {
        edit_.points[i]->timestamp = values[i].first;
        edit_.points[i]->percent = values[i].second;
    }
    // These calls come after the loop, so the property and the waveform see the whole set of new
    // values, not a half-written one.
    property_->PointsChanged();
    property_->ApplyEnvelopeToWaveform(property_->GetEnvelopeScale());
    doc->NotifyElementsChanged();
    MarkProjectModified();
}

CAudioProperty::EditRecorder MakeEnvelopeEditRecorder()
{
    return [](CAudioProperty& property, const CAudioProperty::EnvelopeEdit& edit) {
        CPropertyController* controller = property.GetOwner();
        CTElement* element = property.GetOwnerElement();
        // The shared handle of the property, so the command keeps it.
        std::shared_ptr<CAudioProperty> shared = controller ? controller->GetAudioProperty() : nullptr;
        // Without a controller the handle is null and fails this test too.
        if (!element || shared.get() != &property)
            return;
        const size_t n = edit.points.size();
        if (n == 0 || edit.before.size() != n || edit.after.size() != n)
            return;
        if (edit.kind == CAudioProperty::EnvelopeEdit::Point && n == 1) {
            RunCommand(std::make_shared<CCommandAudioUpdateControlPoint>(
                element->GetDocument(), element->shared_from_this(), edit.points[0], edit.before[0].first,
                edit.after[0].first, edit.before[0].second, edit.after[0].second));
            return;
        }
        // With one point there is no right neighbour: right is null and its two percents are 0. A
        // line edit of three points falls through to the general command below.
        if (edit.kind == CAudioProperty::EnvelopeEdit::Line && n <= 2) {
            const ControlPointPtr right = n == 2 ? edit.points[1] : nullptr;
            RunCommand(std::make_shared<CCommandAudioUpdateControlLine>(
                element->GetDocument(), element->shared_from_this(), edit.points[0], right, edit.before[0].second,
                n == 2 ? edit.before[1].second : 0, edit.after[0].second, n == 2 ? edit.after[1].second : 0));
            return;
        }
        RunCommand(std::make_shared<CCommandEditEnvelope>(element->GetDocument(), std::move(shared), edit));
    };
}
