#pragma once

#include "document/CProfileManager.h"
#include "uicontrols/CCustomBaseDlg.h"

class COptions;
class IProduceDialogs;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class CTipWindow;
class QPushButton;
class QSpinBox;

// The "Detailed Settings" of one output format: the codecs, size, rates and
// channels the profile offers, and for an animated GIF its loops.  The
// choices go in and out through a copy of the welcome page's lists and are
// written to the produce options at OK.
class CDlgProduceDetailedSetting : public CCustomBaseDlg {
    Q_OBJECT
public:
    // The tip window (the main window's) shows the size edits' range.
    CDlgProduceDetailedSetting(const ProduceFormatLists& lists, COptions* options, IProduceDialogs* dialogs,
                               QSize canvas, QWidget* parent = nullptr, CTipWindow* tip = nullptr);
    ~CDlgProduceDetailedSetting() override;

    const ProduceFormatLists& Lists() const { return lists_; }
    bool IsGif() const { return gif_; }
    // False when the size check refused: nothing is written.
    bool OnOK();
    // Whether OK went through the output-size warning, answered Continue.
    bool SizeConfirmed() const { return sizeConfirmed_; }

    QComboBox* Combo(int which) const { return combos_[which]; }
    QLineEdit* WidthEdit() const { return width_; }
    QLineEdit* HeightEdit() const { return height_; }
    // The "x" between the custom size's sides.
    QWidget* TimesLabel() const { return times_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    QCheckBox* LoopForever() const { return forever_; }
    QSpinBox* Loops() const { return loops_; }
    bool VideoShown() const;
    bool CustomSizeShown() const;

    // The combos, in the order of the lists they show.
    enum Which { VideoCodec, Size, VideoBitrate, FrameRate, AudioCodec, SampleRate, Channels, AudioBitrate, kCombos };

protected:
    bool OnInitDialog() override;

private:
    void fill(Which which, const ProduceParameterList& list);
    static void fitToEntries(QComboBox* combo);
    void showCustom(bool on);

    ProduceFormatLists lists_;
    COptions* options_;
    IProduceDialogs* dialogs_;
    bool gif_ = false;
    bool sizeConfirmed_ = false;
    QComboBox* combos_[kCombos] = {};
    QGroupBox* video_ = nullptr;
    QGroupBox* audio_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QWidget* times_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QCheckBox* forever_ = nullptr;
    QSpinBox* loops_ = nullptr;
};

// The entry texts of the lists.
QString VideoBitrateEntryText(const QString& value);
QString FrameRateEntryText(const QString& value);
QString ChannelsEntryText(const QString& value);
// Digits only, bounded on leaving the edit: the custom size's sides.  While
// the typed side is empty or out of range the tip window says the range.
void MakeSideEdit(QLineEdit* edit, CTipWindow* tip = nullptr);
// Shows the range of a side at the edit's top-right corner, or hides it.
void ShowEditRangeWarning(CTipWindow* tip, QLineEdit* edit, bool show);
// "Please enter a number between %d and %d" with the two numbers; a text
// whose placeholders are not exactly two "%d" gives the English one.
QString RangeWarningText(int low, int high);
