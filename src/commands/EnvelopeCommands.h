#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CAudioProperty.h"

// A drag of volume-envelope points, recorded when the drag ends: the drag
// has moved the points already, so Execute only checks that something
// changed; Undo puts the points' times and volumes back, Redo the dragged
// ones.
class CCommandEditEnvelope : public CDocumentCommand {
public:
    CCommandEditEnvelope(DocumentPtr document, std::shared_ptr<CAudioProperty> property,
                         CAudioProperty::EnvelopeEdit edit);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: EDIT_AUDIO_ENVELOPE"); }

private:
    using Values = std::vector<std::pair<double, std::int32_t>>;
    void apply(const Values& values);

    const std::shared_ptr<CAudioProperty> property_; // keeps the points' owner alive
    const CAudioProperty::EnvelopeEdit edit_;
};

// The edit recorder the application hands to its documents: every envelope
// drag that changed a point becomes an undo entry (a point drag and a line
// drag each their own command).
CAudioProperty::EditRecorder MakeEnvelopeEditRecorder();
