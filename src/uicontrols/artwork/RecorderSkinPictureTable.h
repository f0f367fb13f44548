#pragma once

// The screen recorder's own pictures, which the editor's skin table lacks:
// accessor name, file (relative to the DPI class folder), frame count,
// frames side by side.  Painted by the artwork generator beside the shared
// pictures; the recorder reads the shared ones it needs from the same folder.
#define VELMORA_RECORDER_SKIN_PICTURES(X) \
    X(CameraView, "Screen Capture/Screen_Capture_Camera_View.png", 1, true) \
    X(WatermarkSliderLeft, "Screen Capture/Screen_Capture_Watermark_Slider_Left.png", 1, true) \
    X(WatermarkSliderRight, "Screen Capture/Screen_Capture_Watermark_Slider_Right.png", 1, true) \
    X(WatermarkSliderHead, "Screen Capture/Screen_Capture_Watermark_Slider_Head.png", 1, true) \
    X(Background, "Screen Capture/Screen_Capture_Background.png", 1, true) \
    X(LockButton, "Screen Capture/Screen_Capture_Lock.png", 4, true) \
    X(SaveButton, "Screen Capture/Screen_Capture_Save.png", 4, true) \
    X(DiscardButton, "Screen Capture/Screen_Capture_Discard.png", 4, true) \
    X(RecordButton, "Screen Capture/Screen_Capture_Record.png", 4, true) \
    X(StartButton, "Screen Capture/Screen_Capture_Start.png", 4, true) \
    X(PauseButton, "Screen Capture/Screen_Capture_Pause.png", 4, true) \
    X(ExtendButton, "Screen Capture/Screen_Capture_Extend.png", 4, true) \
    X(ShrinkButton, "Screen Capture/Screen_Capture_Shrink.png", 4, true) \
    X(VolumeLeft, "Screen Capture/Screen_Capture_Volume_Left.png", 1, true) \
    X(VolumeRight, "Screen Capture/Screen_Capture_Volume_Right.png", 1, true) \
    X(SwitchTrack, "Screen Capture/Screen_Capture_SwitchButton.png", 2, true) \
    X(SwitchActiveTrack, "Screen Capture/Screen_Capture_SwitchButton_Background.png", 1, true) \
    X(SwitchThumb, "Screen Capture/Screen_Capture_SwitchButton_Slider.png", 2, true) \
    X(TimeCount, "Screen Capture/Screen_Capture_Time_Count.png", 1, true) \
    X(RegionMoveHandle, "Screen Capture/Screen_Capture_Region_Move.png", 1, true) \
    X(RegionSizeHandle, "Screen Capture/Screen_Capture_Region_Size.png", 1, true) \
    X(ProgramIcon, "Screen Capture/Screen_Capture_Icon.png", 1, true) \
    X(AboutBanner, "Screen Capture/Screen_Capture_About_Banner.png", 1, true) \
    X(MenuChecked, "Menu_Checked.png", 1, true)
