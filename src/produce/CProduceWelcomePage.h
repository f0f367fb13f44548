#pragma once

#include "document/CProfileManager.h"
#include "uicontrols/CMoComboBox.h"

#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

class COptions;
class IProduceDialogs;
class CMoStatic;
class CTipWindow;
class QDialog;
class QPushButton;
class QLineEdit;

// The wizard's first page: the output type and format from the profile
// library, the frame size (one of the profile's or a custom one) and a
// summary of what will be produced.
class CProduceWelcomePage : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        COptions* options = nullptr;
        IProduceDialogs* dialogs = nullptr;
        QString profilesFolder; // empty: beside the program
        int dpi = 96;
        QSize canvas{1920, 1080};
        double frameRate = 30;
        // The output types the program can finish; empty: every type.
        QStringList offeredTypes;
        // Runs a modal dialog of the page (the tests answer it); empty: exec.
        std::function<int(QDialog&)> runDialog;
        // The main window's tip window, for the size edits' range.
        CTipWindow* tipWindow = nullptr;
        // Signs in to the upload's service before its page is filled; true
        // once its tokens are stored.  Empty: no upload can be finished.
        std::function<bool(int uploadKind, QWidget* owner)> signIn;
        // The produced file's first name: the saved project's; empty for
        // "Untitled".
        QString outputName;
    };
    explicit CProduceWelcomePage(Setup setup, QWidget* parent = nullptr);

    // Accepts the choices and writes them to the options; false keeps the
    // wizard on the page.
    bool CommitChoices();

    const ProduceFormatLists& FormatLists() const { return lists_; }
    ProduceFormatLists& FormatLists() { return lists_; }
    QString CategoryId() const { return categoryId_; }
    QString FormatName() const { return formatName_; }

    CMoComboBox* TypeCombo() const { return type_; }
    CMoComboBox* FormatCombo() const { return format_; }
    CMoComboBox* SizeCombo() const { return size_; }
    QLineEdit* WidthEdit() const { return width_; }
    QLineEdit* HeightEdit() const { return height_; }
    bool CustomSizeShown() const;
    // The summary's four values: format, video bitrate, video codec, audio codec.
    QStringList SummaryValues() const;

    void OnTypeChanged(int index);
    void OnFormatChanged(int index);
    void OnSizeChanged(int index);
    // The detailed or the GIF settings of the chosen format.
    void OnDetailedSettings();
    QPushButton* DetailButton() const { return detail_; }
    // The custom size as the edits hold it, clamped to 52..4096.
    QSize CustomSize() const;
    // The width at which the lists show their longest names in full beside
    // the labels; never narrower than the page's usual 420 units.
    int PreferredWidth() const;

signals:
    void wizardKey(int key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillTypes();
    void fillFormats();
    void loadProfile();
    void applySavedChoices();
    void updateSummary();
    void writeProjectDefaults();
    QString canvasText() const;
    // The output size the page's choices give, as "WxH" or the list's text.
    QString chosenSizeText() const;
    int comboColumnWidth() const;
    int comboColumnLeftLimit() const;

    Setup setup_;
    CProfileManager library_;
    ProduceFormatLists lists_;
    QStringList categoryIds_;
    std::vector<ProfileEntry> profiles_;
    int typeIndex_ = 0;
    QString categoryId_;
    QString formatName_;
    QString profileId_;
    bool filling_ = false;
    // The output size the user last said to go on with at the warning: it
    // is not asked about again.
    QString confirmedSize_;

    CMoStatic* title_ = nullptr;
    std::vector<CMoStatic*> labels_;
    std::vector<CMoStatic*> values_;
    CMoComboBox* type_ = nullptr;
    CMoComboBox* format_ = nullptr;
    CMoComboBox* size_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    CMoStatic* times_ = nullptr;
    QPushButton* detail_ = nullptr;
};

// The produce options' frame rate text: whole numbers without decimals.
QString ProduceFrameRateText(double fps);
