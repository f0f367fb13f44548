#pragma once

#include "model/properties/CFilterSettings.h"
#include "panels/CPropertySubWnd.h"

#include <memory>

class CPixaltoFancySlider;
class CTDocument;

// A new settings object of a filter type at the kind's defaults, in the
// form the filters keep and the project file stores; null for a type
// without a kind.
FilterSettingsPtr MakeFilterSettings(int typeId);
// The settings as a filter type's own, or null when they are of another
// kind (or empty).
const CFilterSettings* FilterSettingsOfType(const pimage::CAdjustmentLayerSettingsPtr& settings, int typeId);

// The base of the panels that edit filter layers.  A drag shows its values
// on every selected filter at once with no undo entry; the end of the edit
// makes one command for all of them; the command's notification skips the
// panel that made it, while undo and redo reload it.
class CPropertyAdjustmentLayerSettings : public CPropertySubWnd {
    Q_OBJECT
public:
    CPropertyAdjustmentLayerSettings(CPropertyWnd* owner, int typeId, QWidget* parent);

    bool IsDefault() const override { return defaultFlag_; }
    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    void OnClose() override;
    // The kind's defaults as one command with no originator, then shown.
    void OnReset() override;

    virtual void UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings) = 0;
    virtual void LoadSettings(const pimage::CAdjustmentLayerSettingsPtr&) {}
    virtual int GetContentHeight() const = 0;
    virtual void CreateControls() = 0;

    // Live preview: every selected filter takes the settings; the canvas
    // redraws.  No command.
    void ApplyLiveSettings(const pimage::CAdjustmentLayerSettingsPtr& settings);
    // The finished edit as one command for every selected filter, this
    // panel as its originator (null: none, so this panel reloads too).
    bool CommitSettings(const pimage::CAdjustmentLayerSettingsPtr& settings, const void* originator);

    // Row metrics, scaled once.
    struct Metrics {
        int topGap, sliderRow, choiceRow, frame, smallGap, buttonRow, extraRow;
        int panelWidth, titleHeight, leftMargin, rowGap, sliderWidth;
    };
    static Metrics RowMetrics();
    // How often a notification reloaded the controls.
    int reloadCount() const { return reloads_; }

protected:
    // One slider row at y; the y of the next row, or 0 when the holder
    // already has a slider.
    int CreateSlider(std::shared_ptr<CPixaltoFancySlider>& holder, int controlId, const QString& label, int minimum,
                     int maximum, int defaultValue, int y);
    // The same for the slider of a parameter row: its label, id, range
    // and first position.
    int CreateSlider(std::shared_ptr<CPixaltoFancySlider>& holder, const filterkinds::Param& row, int y);
    std::shared_ptr<CTDocument> document() const;

    bool defaultFlag_ = true;

private:
    int reloads_ = 0;
};
