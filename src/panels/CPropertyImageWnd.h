#pragma once

#include "commands/ImagePropertyCommands.h"
#include "model/properties/BlendModeNames.h"
#include "model/properties/CImageProperty.h"
#include "model/properties/CTextProperty.h"
#include "panels/CPropertySubWnd.h"

#include <array>
#include <functional>
#include <optional>
#include <memory>

class CMoAngleControl;
class CTDocument;
class CMoComboBox;
class CMoNumberEdit;
class CMoStatic;
class CPixaltoFancySlider;


// The transform panel of an element: blend mode, opacity, rotation about
// three axes and position of the element at the playhead, and its size on
// the canvas.  Drags and typing preview; the end of an edit is one command.
class CPropertyImageBaseWnd : public CPropertySubWnd {
    Q_OBJECT
public:
    struct Groups {
        bool blend = true, opacity = true, rotation = true, position = true, size = true;
    };
    CPropertyImageBaseWnd(CPropertyWnd* owner, int typeId, Groups groups, QWidget* parent);
    ~CPropertyImageBaseWnd() override;

    bool IsDefault() const override;
    int GetContentHeight() const;
    void DrawTitleBar(QPainter& painter) override;

    virtual ImagePropertyPtr GetCurrentImageProperty() const = 0;
    virtual void PreviewImageProperty(const ImagePropertyPtr& property) = 0;
    virtual void CommitImageProperty(const ImagePropertyPtr& property, CCommandUpdateImageProperty::RotationFlags flags) = 0;
    virtual void OnBlendModeChanged() = 0;
    // The text value at the playhead, for panels whose element keeps its
    // transform in a text property; null for the others.
    virtual TextPropertyPtr GetCurrentTextProperty() const { return nullptr; }

    void LoadValues();

    CMoComboBox* blendBox() const { return blend_; }
    CPixaltoFancySlider* opacitySlider() const { return opacity_.get(); }
    // Rows in the order Z, Y, X.
    CMoAngleControl* angleControl(int row) const { return rows_[size_t(row)].dial; }
    CMoNumberEdit* rotationEdit(int row) const { return rows_[size_t(row)].edit; }
    CMoNumberEdit* positionEdit(int axis) const { return axis == 0 ? xEdit_ : yEdit_; }
    CMoStatic* positionLabel(int axis) const { return axis == 0 ? xLabel_ : yLabel_; }
    QString sizeText() const;
    // The up and down arrows of a rotation row.
    QWidget* rotationArrow(int row, bool up) const { return up ? rows_[size_t(row)].up : rows_[size_t(row)].down; }
    // The title of the size band: the crop area's while the crop tool is on.
    QString sizeTitle() const;
    // Range tips beside an edit, in the main window's tip window.
    void ShowIntRangeTip(QWidget* edit, bool show);
    void ShowFloatRangeTip(QWidget* edit, bool show);
    void UpdateSizeGroup();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Steps 1 and 2 of every edit: the value at the playhead, with the edit
    // copy of the values before the edit kept by the controller.
    ImagePropertyPtr BeginEdit();
    // The element of the selected property, or null.
    ElementPtr SelectedElement() const;
    double PlayheadTime() const;
    void ReloadLater();
    // The values at the playhead take the property, as a preview: notified
    // as a new blend for annotations, as a new image for the others.
    void PreviewAtPlayhead(const ImagePropertyPtr& property);
    // Bands below the base's own, laid out from top.
    virtual void LayoutExtraBands(int top) { (void)top; }
    // A titled band of the given 96-DPI height at top, which moves below it.
    QRect AddBand(int& top, int height, const QString& title);
    // A reload of the shown values.
    virtual void ReloadValues();
    // The run is shown: its values, the reset button, the title.
    void ShowRun(const PropertyList& list);
    // The value at the playhead of the element a selected property is of.
    ImagePropertyPtr ImagePropertyAtPlayhead(const PropertyPtr& selected) const;
    // Where an edit of the property goes; empty when it cannot.
    struct EditTarget {
        CPropertyController* controller;
        ElementPtr element;
        std::shared_ptr<CTDocument> document;
        double time;
    };
    std::optional<EditTarget> TargetOf(const ImagePropertyPtr& property) const;
    // The values stored at the playhead and recorded as one step from the
    // edit copies (the text pair for elements that keep one).
    void StoreAndRecord(const EditTarget& target, const ImagePropertyPtr& property,
                        CCommandUpdateImageProperty::RotationFlags flags, const CTextProperty* textBefore = nullptr,
                        const std::function<TextPropertyPtr()>& textAfter = {});

    Groups groups_;

private:
    struct RotationRow {
        CMoAngleControl* dial = nullptr;
        CMoStatic* label = nullptr;
        CMoNumberEdit* edit = nullptr;
        QWidget* up = nullptr;
        QWidget* down = nullptr;
        QRect picture;
    };
    void createControls();
    void layoutControls();
    float* rotationOf(CImageProperty& p, int row) const;
    void onOpacity(bool commit);
    void onDial(int row, bool commit);
    void onRotationTyped(int row);
    void onRotationCommitted(int row);
    void onRotationStep(int row, int direction);
    void onPositionTyped(int axis);
    void onPositionCommitted(int axis);

    CMoComboBox* blend_ = nullptr;
    std::shared_ptr<CPixaltoFancySlider> opacity_;
    std::array<RotationRow, 3> rows_;
    CMoStatic* xLabel_ = nullptr;
    CMoStatic* yLabel_ = nullptr;
    CMoNumberEdit* xEdit_ = nullptr;
    CMoNumberEdit* yEdit_ = nullptr;
    std::array<CMoStatic*, 4> sizeStatics_{};
    std::vector<std::pair<QRect, QString>> bands_;
    bool valuesLoaded_ = true;
    bool cropSize_ = false;
    bool reloadPosted_ = false;
};

// The panel of an image, video or overlay element's transform.
class CPropertyImageWnd : public CPropertyImageBaseWnd {
    Q_OBJECT
public:
    CPropertyImageWnd(CPropertyWnd* owner, QWidget* parent);

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnReset() override;

    ImagePropertyPtr GetCurrentImageProperty() const override;
    void PreviewImageProperty(const ImagePropertyPtr& property) override;
    void CommitImageProperty(const ImagePropertyPtr& property, CCommandUpdateImageProperty::RotationFlags flags) override;
    void OnBlendModeChanged() override;

private:
    ImagePropertyPtr selected_;
};
