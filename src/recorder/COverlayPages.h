#pragma once

#include "recorder/COptionPageBase.h"

#include <QStringList>

class CMoNumberEdit;
class CMoStatic;
class QComboBox;
class CMoGroupBox;
class CMoSlider;

namespace recorder {

// Where the two text pages differ, in 96-DPI pixels below the page's top
// margin.
struct TextPageGeometry {
    int groupsTop, groupsHeight, gridTop;
    int fontTop, fontHeight, backTop, transparentTop;
    int previewTop, previewHeight;
};

// The part the time stamp and caption pages share: a text overlay's
// position, font and colours with a live preview.
class CTextOverlayPage : public COptionPageBase {
    Q_OBJECT
public:
    PositionGrid* positions() const { return positions_; }
    CThemedButton* fontButton() const { return fontButton_; }
    CThemedButton* backButton() const { return backButton_; }
    CThemedCheckBox* transparent() const { return transparent_; }
    CMoTextPosWnd* preview() const { return preview_; }

protected:
    CTextOverlayPage(RecorderPageContext context, QWidget* parent, const char* section, const char* prefix,
                     const char* groupKey, const char* groupText);
    void showValues(int position, const FontRecord& font, unsigned colour, unsigned back, bool transparent);
    virtual void storePosition(int code) = 0;
    void placeControls(const TextPageGeometry& geometry);

    FontRecord font_;
    unsigned colour_ = 0xFFFFFF;
    unsigned back_ = 0;

private:
    CMoGroupBox* outer_;
    CMoGroupBox* positionGroup_;
    CMoGroupBox* textGroup_;
    PositionGrid* positions_;
    CThemedButton* fontButton_;
    CThemedButton* backButton_;
    CThemedCheckBox* transparent_;
    CMoTextPosWnd* preview_;
};

// "System Time Stamp": where and how the date and time are drawn.
class CSystemTimeStampDlg : public CTextOverlayPage {
    Q_OBJECT
public:
    CSystemTimeStampDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void storePosition(int code) override;
};

// "Caption": the caption text with its recent list, and how it is drawn.
class CCaptionDlg : public CTextOverlayPage {
    Q_OBJECT
public:
    CCaptionDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    QComboBox* captionText() const { return text_; }
    CThemedCheckBox* promptBox() const { return prompt_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void storePosition(int code) override;

private:
    QComboBox* text_;
    CThemedCheckBox* prompt_;
    QStringList list_;
};

// Where the watermark's picture chooser opens: at the picture chosen last,
// or, while that is the program's own (in its skin folder, or that of
// another scale beside it) or its folder is gone, in the user's pictures
// folder (pictures empty: the system's).
QString WatermarkChooserStart(const QString& current, const QString& skinFolder, const QString& pictures = {});

// "Watermark": the picture, its position and opacity.
class CWatermarkDlg : public COptionPageBase {
    Q_OBJECT
public:
    CWatermarkDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    CMoNumberEdit* path() const { return path_; }
    CThemedButton* browseButton() const { return browse_; }
    PositionGrid* positions() const { return positions_; }
    CMoSlider* opacity() const { return opacity_; }
    CMoStatic* opacityText() const { return opacityText_; }
    CMoStatic* pathLabel() const { return label_; }
    CMoTextPosWnd* positionPreview() const { return positionPreview_; }
    CMoTextPosWnd* opacityPreview() const { return opacityPreview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPicture(const QString& path);

    CMoGroupBox* outer_;
    CMoGroupBox* positionGroup_;
    CMoGroupBox* opacityGroup_;
    CMoStatic* label_;
    CMoNumberEdit* path_;
    CThemedButton* browse_;
    PositionGrid* positions_;
    CMoSlider* opacity_;
    CMoStatic* opacityText_;
    CMoTextPosWnd* positionPreview_;
    CMoTextPosWnd* opacityPreview_;
};

// "Webcam Settings": where the camera picture sits and how wide it is.
class CWebcamDlg : public COptionPageBase {
    Q_OBJECT
public:
    CWebcamDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    PositionGrid* positions() const { return positions_; }
    CMoSlider* size() const { return size_; }
    CMoStatic* sizeText() const { return sizeText_; }
    CMoTextPosWnd* preview() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMoGroupBox* outer_;
    CMoGroupBox* positionGroup_;
    CMoGroupBox* sizeGroup_;
    PositionGrid* positions_;
    CMoSlider* size_;
    CMoStatic* sizeText_;
    CMoTextPosWnd* preview_;
};

} // namespace recorder
