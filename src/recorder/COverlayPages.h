#pragma once

#include "recorder/COptionPageBase.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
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
    QPushButton* fontButton() const { return fontButton_; }
    QPushButton* backButton() const { return backButton_; }
    QCheckBox* transparent() const { return transparent_; }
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
    QPushButton* fontButton_;
    QPushButton* backButton_;
    QCheckBox* transparent_;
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
    QCheckBox* promptBox() const { return prompt_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void storePosition(int code) override;

private:
    QComboBox* text_;
    QCheckBox* prompt_;
    QStringList list_;
};

// "Watermark": the picture, its position and opacity.
class CWatermarkDlg : public COptionPageBase {
    Q_OBJECT
public:
    CWatermarkDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    QLineEdit* path() const { return path_; }
    QPushButton* browseButton() const { return browse_; }
    PositionGrid* positions() const { return positions_; }
    CMoSlider* opacity() const { return opacity_; }
    QLabel* opacityText() const { return opacityText_; }
    CMoTextPosWnd* positionPreview() const { return positionPreview_; }
    CMoTextPosWnd* opacityPreview() const { return opacityPreview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPicture(const QString& path);

    CMoGroupBox* outer_;
    CMoGroupBox* positionGroup_;
    CMoGroupBox* opacityGroup_;
    QLabel* label_;
    QLineEdit* path_;
    QPushButton* browse_;
    PositionGrid* positions_;
    CMoSlider* opacity_;
    QLabel* opacityText_;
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
    QLabel* sizeText() const { return sizeText_; }
    CMoTextPosWnd* preview() const { return preview_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMoGroupBox* outer_;
    CMoGroupBox* positionGroup_;
    CMoGroupBox* sizeGroup_;
    PositionGrid* positions_;
    CMoSlider* size_;
    QLabel* sizeText_;
    CMoTextPosWnd* preview_;
};

} // namespace recorder
