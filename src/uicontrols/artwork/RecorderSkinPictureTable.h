#pragma once

// The screen recorder's own pictures, which the editor's skin table lacks:
// accessor name, file (relative to the DPI class folder), frame count,
// frames side by side.  Painted by the artwork generator beside the shared
// pictures; the recorder reads the shared ones it needs from the same folder.
#define VELMORA_RECORDER_SKIN_PICTURES(X) \
    X(CameraView, "Screen Capture/Screen_Capture_Camera_View.png", 1, true) \
    X(WatermarkSliderLeft, "Screen Capture/Screen_Capture_Watermark_Slider_Left.png", 1, true) \
    X(WatermarkSliderRight, "Screen Capture/Screen_Capture_Watermark_Slider_Right.png", 1, true) \
    X(WatermarkSliderHead, "Screen Capture/Screen_Capture_Watermark_Slider_Head.png", 1, true)
