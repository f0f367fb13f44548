#include "commands/EnvelopeCommands.h"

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
        if (!element || shared.get() != &property)
            return;
        RunCommand(std::make_shared<CCommandEditEnvelope>(element->GetDocument(), std::move(shared), edit));
    };
}
