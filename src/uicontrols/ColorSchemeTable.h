#pragma once

// The colour roles of the theme record: accessor name, entry number and the
// dark theme's value (0x00BBGGRR).  Expanded by CColorScheme.
#define VELMORA_THEME_COLORS(X) \
    X(TitleText, 0, 0xFFFFFF) \
    X(FrameAccentLine, 1, 0xD78318) \
    X(WindowBorder, 2, 0x393939) \
    X(CaptionBarBack, 3, 0x2B251E) \
    X(CaptionAccentButtonHoverBack, 5, 0xE5732D) \
    X(CaptionAccentButtonPressedBack, 6, 0xC06011) \
    X(CloseButtonHoverBack, 7, 0x2427B5) \
    X(CaptionButtonHoverBack, 8, 0x493F31) \
    X(CloseButtonPressedBack, 9, 0x0E1095) \
    X(CaptionButtonPressedBack, 10, 0x211F1C) \
    X(CaptionMenuText, 11, 0xFFFFFF) \
    X(CaptionMenuHoverBack, 12, 0x3E3528) \
    X(CaptionButtonText, 13, 0xFFFFFF) \
    X(CheckButtonHoverBack, 15, 0xE67314) \
    X(CheckButtonCheckedBack, 16, 0xE67314) \
    X(CheckButtonCheckedBorder, 17, 0x2B251E) \
    X(LibraryPaneBack, 20, 0x2B251E) \
    X(CanvasBack, 21, 0x272017) \
    X(PreviewAreaBack, 22, 0x1A1613) \
    X(PreviewAreaFill, 24, 0x393023) \
    X(MainWindowBack, 25, 0x2B251E) \
    X(EditToolbarBack, 26, 0x322C23) \
    X(PaneSeparator, 27, 0x100D09) \
    X(TabTitleBack, 29, 0x3A332A) \
    X(TabItemBack, 30, 0x3A332A) \
    X(TabItemHoverBack, 31, 0x655C4F) \
    X(TabItemSelectedBack, 32, 0x29241E) \
    X(TabItemSelectedHoverBack, 33, 0x29241E) \
    X(TabItemSeparator, 34, 0x1E1B19) \
    X(TabItemDefaultMarker, 35, 0x00FF00) \
    X(ItemLabelText, 36, 0xFFFFFF) \
    X(TabPageContainerBack, 38, 0x322B22) \
    X(TabPageItemBack, 39, 0x272017) \
    X(LibraryGridBack, 40, 0x2B251E) \
    X(TabPageItemHeaderBack, 41, 0x2B251E) \
    X(MediaBinBack, 42, 0x322C23) \
    X(MediaItemBack, 43, 0x3F3629) \
    X(ItemHighlightFrame, 44, 0x00FFFF) \
    X(ThumbnailBack, 46, 0x433C33) \
    X(ThumbnailHoverBack, 47, 0x655C4F) \
    X(ButtonBack, 48, 0x2B251E) \
    X(ButtonHoverBack, 49, 0x29241A) \
    X(ButtonPressedBack, 50, 0x242018) \
    X(ButtonCheckedBack, 51, 0x211F1C) \
    X(ButtonBorder, 52, 0x3D362D) \
    X(EditToolbarGroupBack, 53, 0x1D1A12) \
    X(PageBack, 54, 0x2B251E) \
    X(TrackViewerBack, 55, 0x181511) \
    X(TrackAccessoryBack, 56, 0x322C23) \
    X(TrackBack, 57, 0x181511) \
    X(TrackTitleCellBack, 58, 0x322C23) \
    X(TrackTitleBack, 59, 0x2B251E) \
    X(TrackSeparator, 60, 0x000000) \
    X(TrackDisabledBack, 61, 0x0D0C09) \
    X(OffscreenBack, 62, 0x29251F) \
    X(TrackViewerHeaderBack, 63, 0x221E19) \
    X(TrackViewerHeaderBand, 64, 0x322C23) \
    X(RulerTick, 65, 0x776755) \
    X(RulerText, 66, 0xDCC6B3) \
    X(LibraryItemHoverBack, 67, 0x40382A) \
    X(LibraryItemText, 68, 0xCBC4BA) \
    X(SelectionStartMarker, 69, 0x20C010) \
    X(SelectionEndMarker, 70, 0x20C010) \
    X(PlayheadLine, 71, 0xEC8623) \
    X(TimelineAccent, 72, 0xE67314) \
    X(AudioRecorderBack, 73, 0x2B251E) \
    X(AudioRecorderText, 75, 0xCCC6BB) \
    X(ElementSelectedFrame, 76, 0x00FFFF) \
    X(ElementBack, 77, 0x41372B) \
    X(ElementDisabledBack, 78, 0x3A332A) \
    X(PreviewToolbarSeparator, 79, 0x1C1711) \
    X(PopupBorder, 80, 0x946536) \
    X(ToolbarText, 81, 0xCBC4BA) \
    X(ToolbarDimText, 82, 0x6B645A) \
    X(TextPaneBack, 83, 0x2B251E) \
    X(DialogBorder, 84, 0x946536) \
    X(DialogFrameBack, 85, 0x171411) \
    X(DialogBack, 86, 0x2B251E) \
    X(GroupBoxBack, 87, 0x1C100E) \
    X(GroupBoxText, 88, 0xFFFFFF) \
    X(DialogText, 89, 0xFFFFFF) \
    X(PropertyDimText, 90, 0x6C665F) \
    X(PropertyLabelText, 91, 0xCFC9C2) \
    X(CaptionEditPopupBack, 92, 0x2B251E) \
    X(CaptionEditPopupText, 93, 0xCBC4BA) \
    X(PropertyPaneBack, 94, 0x2B251E) \
    X(PropertyTitleBack, 95, 0x3A332A) \
    X(CaptionListTimeText, 96, 0xFFFFFF) \
    X(CaptionListTimeBack, 97, 0x433B30) \
    X(CaptionListItemBack, 98, 0x2B251E) \
    X(CaptionItemText, 99, 0xCBC4BA) \
    X(CaptionListTimeSelectedBack, 100, 0x383127) \
    X(CaptionListItemSelectedBack, 101, 0x2F291F) \
    X(CaptionListTimeSelectedText, 102, 0x69655F) \
    X(CaptionItemDimText, 103, 0x5F5A54) \
    X(CaptionElementBack, 104, 0xA86868) \
    X(CaptionCharInactive, 105, 0x4C4C4C) \
    X(CaptionCharInactiveFill, 106, 0x726551) \
    X(WaveformBody, 107, 0x99836C) \
    X(WaveformOverlay, 108, 0x00FFF0) \
    X(VolumeEnvelopeLine, 109, 0x10E8DB) \
    X(VolumeKeyPoint, 110, 0x93F9F3) \
    X(VolumeKeyPointSelected, 111, 0xC7A203) \
    X(VolumePopupBack, 112, 0x1F1A15) \
    X(VolumePopupBorder, 113, 0x26201A) \
    X(ToolTipBack, 115, 0x322B21) \
    X(ToolTipBorder, 116, 0x514435) \
    X(ToolTipText, 117, 0xCBC5BB) \
    X(HintText, 118, 0x575147) \
    X(TimelinePropertyBar, 119, 0x332B23) \
    X(TimelinePropertyStrip, 120, 0x615344) \
    X(LibraryMediaAccent, 121, 0xDE7E21) \
    X(LibraryTextAccent, 122, 0x47AED4) \
    X(LibraryCaptionAccent, 124, 0xCBA61D) \
    X(LibraryAudioRecorderAccent, 125, 0x3333C8) \
    X(LibraryTransitionAccent, 126, 0xBFC04A) \
    X(LibraryAudioEffectAccent, 127, 0xC04A76) \
    X(LibraryAnimationAccent, 128, 0x82AE08) \
    X(LibraryFilterAccent, 129, 0x5075B9) \
    X(FilterItemAccent, 130, 0x507DDE) \
    X(LibraryOverlayAccent, 131, 0xA6825E) \
    X(LibraryAdvancedAccent, 132, 0xAE6376) \
    X(LibraryBehaviorAccent, 133, 0x69C57B) \
    X(FilterBar, 134, 0xC5681A) \
    X(LayerBarSelected, 135, 0x2EC8FF) \
    X(ClipSpeedBar, 136, 0x452509) \
    X(ClipSpeedBarSelected, 137, 0x2EC8FF) \
    X(ClipSpeedMarker, 138, 0x885D2F) \
    X(ColorLutBar, 139, 0x854612) \
    X(RemoveColorDefault, 140, 0x00FF00) \
    X(ColorWellFrame, 141, 0x6B6862) \
    X(ColorPassDefault, 142, 0x0000FF) \
    X(TimeStampBarArrow, 143, 0xDAA609) \
    X(TimeStampBarArrowSelected, 144, 0x2EC8FF) \
    X(TimeStampBarKnob, 145, 0xB4B4B4) \
    X(TimeStampBarKnobActive, 146, 0x3A38F5) \
    X(CustomTooltipBack, 147, 0x1A1309) \
    X(CustomTooltipBorder, 148, 0x21D5FE) \
    X(CustomTooltipTitleText, 149, 0x21D5FE) \
    X(CustomTooltipText, 150, 0xFFFFFF) \
    X(FreezeFrameBarEdgeDark, 152, 0x3B342D) \
    X(FreezeFrameBarEdgeLight, 153, 0x63584E) \
    X(DropCandidateFrame, 154, 0xFF1DC2) \
    X(DropTargetFrame, 155, 0x41DB70) \
    X(ColorPickerBack, 158, 0x2B251E) \
    X(ColorPickerBorder, 159, 0xD38A36) \
    X(EffectTreeBack, 160, 0x2B251E) \
    X(EffectTreeHoverBack, 161, 0x433C33) \
    X(EffectTreeSelectedBack, 162, 0xD36A13) \
    X(EffectTreeText, 163, 0xFFFFFF) \
    X(TextPaneDivider, 164, 0x6C665F) \
    X(TextLibraryItemText, 166, 0xCBC4BA) \
    X(ModeButtonHoverBack, 167, 0x524739) \

// Entries no window reads; the record keeps their values all the same.
#define VELMORA_THEME_SPARE_COLORS(X) \
    X(4, 0x100D09) \
    X(14, 0xEC8623) \
    X(18, 0x0000DC) \
    X(19, 0x0000FF) \
    X(23, 0x000000) \
    X(37, 0xFFFFFF) \
    X(45, 0x00FFFF) \
    X(74, 0xA0998F) \
    X(114, 0x695A49) \
    X(123, 0x4C4232) \
    X(151, 0x755B3B) \
    X(156, 0x4C4334) \
    X(157, 0x685F4F) \
    X(165, 0xFFFFFF) \

