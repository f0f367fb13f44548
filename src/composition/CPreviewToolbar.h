#pragma once

#include "composition/CPreviewProgress.h"
#include "composition/CPreviewStatic.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QString>
#include <QWidget>

class CRoundButton;
class QGraphicsOpacityEffect;

// The bar along the bottom of a preview dialog: Play and Pause, the seek
// slider, the time and the duration, Full Screen and Exit Full Screen.  In
// full screen it is drawn half transparent over the picture and slides out
// downwards and back.  UI thread only.
class CPreviewToolbar : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        IdPlay = 2096,
        IdPause = 2097,
        IdFullScreen = 2098,
        IdSlider = 2099,
        IdExitFullScreen = 2101,
        IdTime = 2102,
    };
    static constexpr int kControlId = 2100;
    static constexpr int kHeight = 50;
    static constexpr int kFullScreenAlpha = 125;
    static constexpr int kSlideMs = 700;

    explicit CPreviewToolbar(double duration, QWidget* parent = nullptr);
    ~CPreviewToolbar() override;

    // "h:mm:ss" of whole seconds, as the time display and the duration show.
    static QString FormatTime(double seconds);
    void SetTimeText(double seconds);
    QString DurationText() const { return durationText_; }
    void EnableAll(bool enabled);
    bool IsAtEnd() const;
    void SetFullScreenLook(bool on);
    bool IsFullScreenLook() const { return fullScreenLook_; }
    // How far the bar is moved down (0 shown, 50 hidden), and the slide to
    // another offset.
    void SetSlideOffset(int pixels);
    void AnimateSlideTo(int pixels);
    QVariantAnimation* SlideAnimation() const { return slide_; }
    int SlideOffset() const { return offset_; }

    CRoundButton* Button(int id) const;
    CPreviewProgress* Slider() const { return slider_; }
    CPreviewStatic* TimeDisplay() const { return time_; }
    // Where the duration is drawn.
    QRect DurationRect() const;
    void OnCommand(int id);
    void LayoutControls();

signals:
    void playRequested();
    void pauseRequested();
    void seekRequested(int frame);
    void fullScreenRequested();     // queued
    void exitFullScreenRequested(); // queued

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CRoundButton* makeButton(int id, const struct SkinPicture* picture, const QString& name);
    void applySlide(int pixels);
    void setBacks(unsigned colour);
    // The width of the time and of the duration: 60 pixels, or what the
    // duration's text needs where that is more (ten hours or more).
    int fieldWidth() const;

    QString durationText_;
    double duration_ = 0;
    bool fullScreenLook_ = false;
    CRoundButton* play_ = nullptr;
    CRoundButton* pause_ = nullptr;
    CRoundButton* fullScreen_ = nullptr;
    CRoundButton* exitFullScreen_ = nullptr;
    CPreviewProgress* slider_ = nullptr;
    CPreviewStatic* time_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QPointer<QVariantAnimation> slide_;
    int offset_ = 0;
    int slideBottom_ = 0; // the bar's bottom edge in the parent while it slides
};
