/*
 * Lays out two families of filter panel, one picking from a combo box and one from a pair of
 * buttons. A list panel is told apart by the Spec handed to its constructor, so its subclasses
 * need no overrides. A direction panel leaves the meaning of the choice to its subclass, which
 * turns it into filter settings through MakeSettings and reports it through IsHorizontalChoice.
 * Both families plug into the same base interface for loading settings, creating controls and
 * giving a height.
 */
#pragma once

#include "panels/CPropertyAdjustmentLayerSettings.h"

#include <memory>
#include <vector>

class CMoComboBox;
class CMoStatic;
class CPixaltoFancySlider;
class QRadioButton;

// A filter whose one value is chosen from a list: each choice is one
// command, with no live preview.
class CListChoicePanel : public CPropertyAdjustmentLayerSettings {
    Q_OBJECT
public:
    struct Spec {
        int typeId;
        const char* labelKey;
        const char* labelDefault;
        int labelWidth;
        int boxLeft;
        std::vector<int> entries;
        bool storesPosition; // the field holds the entry's position, not its number
        int defaultNumber;
        // This member and photoLooks have defaults and stand last, so a braced Spec may simply
        // leave them off.
        const char* field = "number";
        bool photoLooks = false; // the entries are the photo looks' names
    };
    CListChoicePanel(CPropertyWnd* owner, const Spec& spec, QWidget* parent);

    void UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    void LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    int GetContentHeight() const override;
    // The height function in PanelCatalogue.cpp runs this before every GetContentHeight, so a
    // repeated call has to keep the controls that are already there.
    void CreateControls() override;
    void OnNumberSelChange();

    CMoComboBox* box() const { return box_.get(); }
    CMoStatic* label() const { return label_; }

private:
    FilterSettingsPtr settingsFor(int number) const;
    int fieldOf(const CFilterSettings& s) const;
    // A reference, not a copy: the Spec given to the constructor must outlive the panel, so a
    // temporary will not do.
    const Spec& spec_;
    CMoStatic* label_ = nullptr;
    std::shared_ptr<CMoComboBox> box_;
};

// With no Q_OBJECT of its own, this class shares the meta-object of CListChoicePanel. Adding
// signals or slots here would need the macro.
class CPropertyAdjustmentLayerTVWallSettingsWnd : public CListChoicePanel {
public:
    CPropertyAdjustmentLayerTVWallSettingsWnd(CPropertyWnd* owner, QWidget* parent);
};
class CPropertyAdjustmentLayerVerticalDivideSettingsWnd : public CListChoicePanel {
public:
    CPropertyAdjustmentLayerVerticalDivideSettingsWnd(CPropertyWnd* owner, QWidget* parent);
};
// The photo look: one of the 21 looks of the photo effect table, by name.
class CPropertyAdjustmentLayerPhotoEffectSettingsWnd : public CListChoicePanel {
public:
    CPropertyAdjustmentLayerPhotoEffectSettingsWnd(CPropertyWnd* owner, QWidget* parent);
};

// A horizontal or vertical choice of two radio-style buttons; the mirror
// panel adds a slider for the axis.
class CDirectionChoicePanel : public CPropertyAdjustmentLayerSettings {
    Q_OBJECT
public:
    CDirectionChoicePanel(CPropertyWnd* owner, int typeId, int horizontalId, int verticalId, QWidget* parent);
    ~CDirectionChoicePanel() override;

    void CreateControls() override;
    void OnHorizontal();
    void OnVertical();

    QRadioButton* horizontalButton() const { return horizontal_; }
    QRadioButton* verticalButton() const { return vertical_; }

protected:
    // Pure virtual along with IsHorizontalChoice, so neither may be called from this class's
    // constructor or destructor, when the subclass part does not exist.
    virtual FilterSettingsPtr MakeSettings(bool horizontal) const = 0;
    virtual bool IsHorizontalChoice() const = 0;
    // The season panel overrides this because it holds the choice in a field of its own; the
    // mirror panel makes do with the version here.
    virtual void SetHorizontalChoice(bool horizontal);
    void press(bool horizontal);

    QRadioButton* horizontal_ = nullptr;
    QRadioButton* vertical_ = nullptr;

private:
    int horizontalId_, verticalId_;
};

class CPropertyAdjustmentLayerMirrorSettingsWnd : public CDirectionChoicePanel {
    Q_OBJECT
public:
    CPropertyAdjustmentLayerMirrorSettingsWnd(CPropertyWnd* owner, QWidget* parent);
    ~CPropertyAdjustmentLayerMirrorSettingsWnd() override;
    void UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    void LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    int GetContentHeight() const override;
    void CreateControls() override;
    void OnSliderTracking();
    void OnSliderReleased();
    CPixaltoFancySlider* axisSlider() const { return axis_.get(); }

protected:
    FilterSettingsPtr MakeSettings(bool horizontal) const override;
    bool IsHorizontalChoice() const override;

private:
    std::shared_ptr<CPixaltoFancySlider> axis_;
};

class CPropertyAdjustmentLayerSeasonSettingsWnd : public CDirectionChoicePanel {
    Q_OBJECT
public:
    CPropertyAdjustmentLayerSeasonSettingsWnd(CPropertyWnd* owner, QWidget* parent);
    void UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    void LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    int GetContentHeight() const override;

protected:
    FilterSettingsPtr MakeSettings(bool horizontal) const override;
    bool IsHorizontalChoice() const override { return horizontalChoice_; }
    void SetHorizontalChoice(bool horizontal) override;

private:
    // Starts as horizontal, so IsHorizontalChoice has a definite answer even before any settings
    // are loaded.
    bool horizontalChoice_ = true;
};
