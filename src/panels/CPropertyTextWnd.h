#pragma once

#include "panels/CPropertyImageWnd.h"

// The transform panel of a text element.  A text keeps its transform in its
// text value too, so every edit keeps a copy of that as well and the end of
// an edit records the text value.
class CPropertyTextWnd : public CPropertyImageBaseWnd {
    Q_OBJECT
public:
    enum : int { ControlId = 34172 };

    CPropertyTextWnd(CPropertyWnd* owner, QWidget* parent);

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnReset() override;

    ImagePropertyPtr GetCurrentImageProperty() const override;
    TextPropertyPtr GetCurrentTextProperty() const override;
    void PreviewImageProperty(const ImagePropertyPtr& property) override;
    void CommitImageProperty(const ImagePropertyPtr& property, CCommandUpdateImageProperty::RotationFlags flags) override;
    void OnBlendModeChanged() override;

    const TextPropertyPtr& selectedText() const { return selected_; }

private:
    TextPropertyPtr selected_;
};
