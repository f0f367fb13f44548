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

// A new envelope point (made by the caller for the element's audio
// property); undo takes the same point object out again.
class CCommandAudioAddControlPoint : public CDocumentCommand {
public:
    CCommandAudioAddControlPoint(DocumentPtr document, ElementPtr element, ControlPointPtr point);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_AUDIO_CONTROL_POINT"); }

private:
    const ElementPtr element_;
    const ControlPointPtr point_;
};

// Envelope points taken away (one, or all of an element's).
class CCommandAudioRemoveControlPoints : public CDocumentCommand {
public:
    CCommandAudioRemoveControlPoints(DocumentPtr document, ElementPtr element, std::vector<ControlPointPtr> points);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_AUDIO_CONTROL_POINTS"); }

private:
    const ElementPtr element_;
    const std::vector<ControlPointPtr> points_;
};

// A fade from the audio-effect library dropped on elements (kind 0 fade
// in, 1 fade out; any other kind changes no point).  The points before and
// after are taken by the first run, one list for all elements: each audio
// property takes back only its own points from it.
class CCommandAudioEffectAdd : public CDocumentCommand {
public:
    CCommandAudioEffectAdd(DocumentPtr document, ElementList elements, int kind);
    bool Execute() override;
    void Undo() override { restore(before_); }
    void Redo() override { restore(after_); }

    // A point with the default flag it had then (a fade marks the first
    // point of the envelope as the default one in place).
    struct Taken {
        ControlPointPtr point;
        int isDefault;
    };
    QString GetName() const override { return QStringLiteral("COMMAND: ADD_AUDIO_EFFECT"); }

private:
    void restore(const std::vector<Taken>& points);
    const ElementList elements_;
    const int kind_;
    std::vector<Taken> before_, after_;
    bool executed_ = false;
};
