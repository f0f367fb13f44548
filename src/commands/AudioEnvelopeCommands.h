#pragma once

#include "commands/CommandSupport.h"
#include "model/properties/CAudioProperty.h"

// The end of a drag of one envelope point: the drag has moved the point
// already, so Execute only announces it; Undo puts the point's time and
// volume back, Redo the dragged ones.
class CCommandAudioUpdateControlPoint : public CDocumentCommand {
public:
    CCommandAudioUpdateControlPoint(DocumentPtr document, ElementPtr element, ControlPointPtr point, double oldTime,
                                    double newTime, std::int32_t oldPercent, std::int32_t newPercent);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: UPDATE_AUDIO_CONTROL_POINT"); }

private:
    void apply(double time, std::int32_t percent);

    const ElementPtr element_; // keeps the audio property and its points alive
    const ControlPointPtr point_;
    const double oldTime_, newTime_;
    const std::int32_t oldPercent_, newPercent_;
};

// The end of a drag of the line between two points: only the volumes of
// its left and (when there is one) right point changed.
class CCommandAudioUpdateControlLine : public CDocumentCommand {
public:
    CCommandAudioUpdateControlLine(DocumentPtr document, ElementPtr element, ControlPointPtr left,
                                   ControlPointPtr right, std::int32_t leftBefore, std::int32_t rightBefore,
                                   std::int32_t leftAfter, std::int32_t rightAfter);
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND: UPDATE_AUDIO_CONTROL_LINE"); }

private:
    void apply(std::int32_t left, std::int32_t right);

    const ElementPtr element_;
    const ControlPointPtr left_, right_;
    const std::int32_t leftBefore_, rightBefore_, leftAfter_, rightAfter_;
};
