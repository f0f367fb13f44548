#pragma once

#include "composition/CMoLayer.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class CCaptionInfo;

// The look every caption shares, from the caption options.
struct CaptionLayerStyle {
    QString fontName = QStringLiteral("Tahoma");
    int fontSize = 64; // pixels
    int alignmentPreset = 2; // 0 normal, 1 left, 2 centre, 3 right
    std::uint32_t backgroundColor = 0; // 0x00BBGGRR
    int opacity = 100;                 // of the background, percent
    std::uint32_t textColor = 0x00FFFFFF;
    bool operator==(const CaptionLayerStyle&) const = default;

    // The caption options' values, under their lock.
    static CaptionLayerStyle FromOptions();
};

// Where the lines of a caption went: the text area, the block, the lines.
struct CaptionLayerGeometry {
    int areaLeft = 0, areaRight = 0, heightLimit = 0;
    double blockLeft = 0, blockWidth = 0, blockHeight = 0;
    double italicWidth = 0; // of the first italic character, 0 without one
    struct Line {
        int paragraph = 0;
        int first = 0, last = -1; // character indexes in the paragraph
        double start = 0;         // left edge; 0 for the block's left edge
        double width = 0;
    };
    std::vector<Line> lines;
};

// A caption drawn as wide as the frame: its characters laid out one by
// one in the caption font inside the middle 80 % of the width, broken at
// spaces (or, in a word wider than the area, at the character that does
// not fit), on a rounded box; top-down with straight alpha.  The picture
// is kept until the caption, its style or the frame size changes.
class CMoCaptionLayer : public CMoLayer {
public:
    // style: read at every drawing; default, the caption options.
    explicit CMoCaptionLayer(std::function<CaptionLayerStyle()> style = {});

    int IsCaptionLayer() const override { return 1; }
    // Captions are drawn by their own pass, never among the pictures.
    int IsReady() const override { return 0; }
    gfx::BitmapPtr Render(const LayerDrawContext& context, float factor) override;
    std::shared_ptr<CCaptionInfo> GetCaptionInfo() const;

private:
    std::function<CaptionLayerStyle()> style_;
    // Set and read under the layer stack's lock.
    QString drawnKey_;
};

// The caption in a frame of the size: null when there is nothing to draw
// (no paragraphs, an empty first line, nothing that fits).
QImage DrawCaptionPicture(const CCaptionInfo& caption, const CaptionLayerStyle& style, QSize frame,
                          CaptionLayerGeometry* geometry = nullptr);
