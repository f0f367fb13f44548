#pragma once

#include "model/properties/CAnnotationProperty.h"
#include "panels/CPropertyImageWnd.h"

// The panel of a mosaic or blur region: blend mode, opacity and rotation of
// its own placement, and the mosaic degree.  The placement is not animated;
// the degree previews while dragged and is one command on release.
class CPropertyAnnotationWnd : public CPropertyImageBaseWnd {
    Q_OBJECT
public:
    enum : int { ControlId = 418, DegreeSliderId = 437, DefaultDegree = 15 };

    CPropertyAnnotationWnd(CPropertyWnd* owner, QWidget* parent);

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnReset() override;
    bool IsDefault() const override;
    // The base's height and the degree band.
    int GetPanelContentHeight() const;

    ImagePropertyPtr GetCurrentImageProperty() const override;
    void PreviewImageProperty(const ImagePropertyPtr& property) override;
    void CommitImageProperty(const ImagePropertyPtr& property, CCommandUpdateImageProperty::RotationFlags flags) override;
    void OnBlendModeChanged() override;

    CPixaltoFancySlider* degreeSlider() const { return degree_; }
    // The degree in effect before a drag: the one a release records as old.
    int committedDegree() const { return committedDegree_; }

protected:
    void LayoutExtraBands(int top) override;
    void ReloadValues() override;

private:
    void onDegree(bool released);
    void showDegree(int degree);

    AnnotationPropertyPtr selected_;
    CPixaltoFancySlider* degree_ = nullptr;
    int committedDegree_ = DefaultDegree;
};
