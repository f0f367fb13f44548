#pragma once

#include "model/CAudioInfo.h"
#include "model/properties/CAudioProperty.h"
#include "model/elements/CTMedia.h"

// Base of the elements that carry sound (audio and video): the library
// items they accept, the mouse on the volume envelope, the waveform job
// and the gain the engine applies.
class CTAudioStream : public CTMedia {
public:
    using CTMedia::CTMedia;

    virtual AudioInfoPtr GetAudioMediaInfo() const { return std::dynamic_pointer_cast<CAudioInfo>(media_); }
    virtual bool BeginEnvelopeDrag(int keys, QPoint point);
    virtual bool HitEnvelopeLine(QPoint point);
    virtual bool EndEnvelopeDrag(int keys);
    virtual bool HitControlPoint(QPoint point);
    virtual bool HasSelectedControlPointAt(QPoint point);
    virtual ControlPointPtr MakeControlPointAtClick();
    virtual void CopyAudioPropertyFrom(const CTElement& other);
    // One mouse move of an envelope drag begun by BeginEnvelopeDrag or
    // HitEnvelopeLine; false when no drag is under way.
    virtual bool DragEnvelope(int keys, QPoint point);

    bool CanAcceptAudioEffect() const override;
    bool HasAudio() const override { return true; }
    bool CanAcceptClipSpeed() const override;
    bool HasVolumeEnvelope() const override;
    bool OnRButtonUp(int, QPoint) override { return true; }
    bool IsInAppDocument() const override;
    void AfterResize(int flag) override;
    // Stores the time and refits the properties when it changed.
    void SetBeginTime(double t) override;
    void SetEndTime(double t) override;
    double MoveTo(double newBegin) override;

    // Pixels of the second zoom mode per pixel of the normal one.
    double GetWaveformScale() const;
    // The engine's gain callback: data is the element's gain slot.
    static float VolumeAtTime(double time, void* data);
    // Gives the cell the element's envelope as a copied snapshot.
    void FillGainCallback(KerboVE::KerboVECell* cell) const;

    CAudioProperty* GetAudioProperty() const;
    // "internalbegintimestamp" and "internalendtimestamp" (seconds); the
    // older generations hold frames at 30 per second and "internalduration".
    void WriteSourceTimes(Json::Value& object) const;
    void ReadSourceTimes(const Json::Value& object, int version);
    bool IsWaveformComplete() const;
    int clickX = 0;
};
