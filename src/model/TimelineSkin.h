#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>

// A COLORREF value (0x00BBGGRR) as a colour.
QColor ColorFromColorRef(std::uint32_t colorref);

class CTElement;

inline QFont italicOf(QFont f)
{
    f.setItalic(true);
    return f;
}

// The colours, pictures and fonts the timeline model paints with.  The
// skin lives above the model, so the application fills this record from it
// and hands it to each document (DocumentServices); a document without one
// paints with the dark theme's values and no pictures (an empty picture is
// not drawn).
struct TimelineSkin {
    QColor elementBorder = ColorFromColorRef(0x41372B);
    QColor elementDisabled = ColorFromColorRef(0x3A332A);
    QColor selectionFrame = ColorFromColorRef(0x00FFFF);
    QColor propertyBar = ColorFromColorRef(0x332B23);
    QColor propertyStrip = ColorFromColorRef(0x615344);
    QColor dropTargetFrame = ColorFromColorRef(0x41DB70);
    QColor dropCandidateFrame = ColorFromColorRef(0xFF1DC2);
    QColor rowBack = ColorFromColorRef(0x181511);
    QColor trackDisabledBack = ColorFromColorRef(0x0D0C09);
    QColor trackSeparator = ColorFromColorRef(0x000000);
    QColor trackTitleActiveBack = ColorFromColorRef(0x322C23);
    QColor trackTitleBack = ColorFromColorRef(0x2B251E);
    QColor paneSeparator = ColorFromColorRef(0x100D09);
    QColor filterBar = ColorFromColorRef(0xC5681A);
    QColor filterBarSelected = ColorFromColorRef(0x2EC8FF);
    QColor advancedFilterBar = ColorFromColorRef(0x854612);
    // The colour a new remove-colour filter keys out (0x00BBGGRR).
    std::uint32_t removeColorDefault = 0x00FF00;
    QColor clipSpeedBar = ColorFromColorRef(0x452509);
    QColor clipSpeedBarSelected = ColorFromColorRef(0x2EC8FF);
    QColor propertyBarHandle = ColorFromColorRef(0x885D2F);
    QColor freezeFrameEdgeOuter = ColorFromColorRef(0x3B342D);
    QColor freezeFrameEdgeInner = ColorFromColorRef(0x63584E);
    QColor animationBar = ColorFromColorRef(0xC8C8C8);
    QColor animationBarSelected = ColorFromColorRef(0x2EC8FF);
    QColor animationHandle = ColorFromColorRef(0xFFFFFF);
    QColor animationHandleCurrent = ColorFromColorRef(0x00D7FF);
    QColor audioWaveform = ColorFromColorRef(0x99836C);
    QColor audioEnvelopeArea = ColorFromColorRef(0x00FFF0);
    QColor audioEnvelopeLine = ColorFromColorRef(0x10E8DB);
    QColor audioControlPointRing = ColorFromColorRef(0x93F9F3);
    QColor audioControlPointRingSelected = ColorFromColorRef(0xC7A203);

    QImage arrowUp;           // "Layer_Property_Arrow_Up.png": rows hidden
    QImage arrowDown;         // "Layer_Property_Arrow_Down.png": rows shown
    QImage missingMedia;      // "Missing_Media_Effect.png"
    QImage clipSpeedResize;   // "Clip_Speed_Resize.png": the clip speed's handles
    // Two frames side by side (normal, hot) unless only one fits.
    QImage trackEnable, trackDisable, trackLock, trackUnlock;
    QImage trackLockEffect;   // "Track_Lock_Effect.png"
    // The behaviour pictures by the groups set: in 1, during 2, out 4
    // ("Behaviors/Behaviors_None.png" at 0 to "..._In_During_Out.png" at 7).
    QImage behaviors[8];
    QImage overlayThumbnail;  // "Overlay Thumbnail.jpg": every overlay element's picture

    QImage textThumbnail;     // "Text_Thumbnail.jpg"; a plain "T" card when empty
    QColor captionEditBack = ColorFromColorRef(0x5A4A36);
    // The caption list's rows: the time code's band and text, the text
    // cell's ground, each with its locked form, the band of the caption
    // being edited (the captions' accent) and the caption text.
    QColor captionListTimeBack = ColorFromColorRef(0x433B30);
    QColor captionListTimeText = ColorFromColorRef(0xFFFFFF);
    QColor captionListItemBack = ColorFromColorRef(0x2B251E);
    QColor captionListLockedTimeBack = ColorFromColorRef(0x383127);
    QColor captionListLockedTimeText = ColorFromColorRef(0x69655F);
    QColor captionListLockedItemBack = ColorFromColorRef(0x2F291F);
    QColor captionListCurrentBack = ColorFromColorRef(0xCBA61D);
    QColor captionListText = ColorFromColorRef(0xCBC4BA);
    QColor captionListDimText = ColorFromColorRef(0x5F5A54);
    QColor labelText = ColorFromColorRef(0xC8C8C8);

    QFont labelFont;          // the UI font of index 3
    QFont placeholderFont = italicOf(QFont()); // the skin's italic UI font

    // The skin of the element's document, or the default one.
    static const TimelineSkin& Of(const CTElement* element);
};
