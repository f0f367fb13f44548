#pragma once

#include "uicontrols/CMoSlider.h"

// The preview toolbar's seek bar: the played and the remaining parts are
// the skin's channel pictures stretched between their 4-pixel end caps to
// whatever width the bar has, with the thumb centred on the position.
class CPreviewProgress : public CMoProgress {
    Q_OBJECT
public:
    using CMoProgress::CMoProgress;

    // The channel from half a thumb in from each end.
    QRect ChannelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
