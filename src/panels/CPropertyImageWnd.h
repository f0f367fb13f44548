#pragma once

#include "commands/ImagePropertyCommands.h"
#include "model/properties/BlendModeNames.h"
#include "model/properties/CImageProperty.h"
#include "panels/CPropertySubWnd.h"

#include <array>
#include <memory>

class CMoAngleControl;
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

    void LoadValues();

    CMoComboBox* blendBox() const { return blend_; }
    CPixaltoFancySlider* opacitySlider() const { return opacity_.get(); }
    // Rows in the order Z, Y, X.
    CMoAngleControl* angleControl(int row) const { return rows_[size_t(row)].dial; }
    CMoNumberEdit* rotationEdit(int row) const { return rows_[size_t(row)].edit; }
    CMoNumberEdit* positionEdit(int axis) const { return axis == 0 ? xEdit_ : yEdit_; }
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
    void showRangeTip(QWidget* edit, const QString& text, int offset, bool show);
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
