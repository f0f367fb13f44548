#pragma once

#include <QWidget>
#include <QRect>
#include <memory>

class CMoSlider;
class CRoundButton;
class CTDocument;
class CTipWindow;
struct SkinPicture;

// The box above the track headers: a slider that sets every track's height
// at once (index 0 the tallest, 30 the shortest) with its flag picture, and
// the Add Track button.
class CTrackViewerAccessory : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSliderId = 2020;
    static constexpr int kAddTrackId = 2021;
    static constexpr int kMaximumIndex = 30;

    CTrackViewerAccessory(std::shared_ptr<CTDocument> document, CTipWindow* tip, QWidget* parent = nullptr);

    // The main window's Increase and Decrease Track Heights: the index they
    // ask for, or -1 when they are disabled at the document's index.
    static int IncreasedIndex(int index);
    static int DecreasedIndex(int index);

    // Sets every track's height from the index (no undo step); the slider
    // follows when moveSlider is set (the keyboard commands), not while it
    // is the one being dragged.
    void OnTrackHeightIndex(int index, bool moveSlider);
    void OnAddTrack();

    CMoSlider* Slider() const { return slider_; }
    CRoundButton* AddButton() const { return add_; }
    QRect FlagRect() const { return flag_; }

signals:
    // Every track has its new height: the tracks and headers lay out.
    void trackHeightsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    std::shared_ptr<CTDocument> document_;
    CTipWindow* tip_;
    CMoSlider* slider_ = nullptr;
    CRoundButton* add_ = nullptr;
    const SkinPicture* flagPicture_ = nullptr;
    QRect flag_;
    int heightIndex_ = kMaximumIndex;
};
