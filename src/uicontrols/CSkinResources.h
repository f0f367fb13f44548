#pragma once

#include "uicontrols/SkinPicture.h"
#include "uicontrols/SkinPictureTable.h"

#include <QString>

class QFont;

// The shared interface fonts: name, Tahoma's stand-in (else Arial's), cell
// height at 96 dpi, italic.
#define VELMORA_SKIN_FONTS(X) \
    X(Tahoma10, true, 10, false) \
    X(Tahoma12, true, 12, false) \
    X(Tahoma13, true, 13, false) \
    X(Tahoma14, true, 14, false) \
    X(Tahoma15, true, 15, false) \
    X(Tahoma16, true, 16, false) \
    X(Tahoma18, true, 18, false) \
    X(TahomaItalic14, true, 14, true) \
    X(Arial10, false, 10, false) \
    X(Arial12, false, 12, false) \
    X(Arial13, false, 13, false) \
    X(Arial14, false, 14, false) \
    X(Arial15, false, 15, false) \
    X(Arial16, false, 16, false) \
    X(Arial17, false, 17, false) \
    X(Arial18, false, 18, false)

// The alpha-blend descriptor the controls share: source-over with per-pixel
// alpha and a constant alpha.
struct SkinBlendFunction {
    int blendOp = 0;              // source over
    int blendFlags = 0;
    int sourceConstantAlpha = 255;
    int alphaFormat = 1;          // per-pixel alpha
};

// The editor's skin: every picture its own windows draw, chosen by DPI
// class from the theme folder and read once, and the shared interface fonts.
// UI thread only.
class CSkinResources {
public:
    static void SetThemeFolder(const QString& folder);
    static QString ThemeFolder();
    // The folder the pictures are read from: theme folder, "Dark" and the
    // DPI class number, with a trailing "/".
    static QString PictureFolder();

    // There is one theme, so the number is not used.
    static void Initialize(int themeId);
    static void SelectTheme();
    static void LoadPictures();
    static void CreateFonts();
    static void Release();
    static bool IsInitialized();

#define VELMORA_SKIN_ACCESSOR(name, file, frames, horizontal) static SkinPicture* name();
    VELMORA_SKIN_PICTURES(VELMORA_SKIN_ACCESSOR)
#undef VELMORA_SKIN_ACCESSOR

    // The table of pictures, in the order of SkinPictureTable.h.
    static int PictureCount();
    static SkinPicture* PictureAt(int index);
    static QString PictureFile(int index);

    // Sets the shared descriptor's constant alpha and returns it; the
    // caller uses it at once (a later call changes what it sees).
    static SkinBlendFunction* BlendFunction(int constantAlpha);

    // The fonts, held by the skin: made at the current scale on first use
    // and again by CreateFonts (after Release, on the next use). A reference
    // stays valid for the whole run.
#define VELMORA_SKIN_FONT_ACCESSOR(name, tahoma, height, italic) static const QFont& Font##name();
    VELMORA_SKIN_FONTS(VELMORA_SKIN_FONT_ACCESSOR)
#undef VELMORA_SKIN_FONT_ACCESSOR

    // The installed faces that stand in for "Tahoma" and "Arial", the
    // faces the skins are laid out for; registers the fonts on the first call.
    static QString TahomaFace();
    static QString ArialFace();
    // A font of the face with the given cell height (ascent plus descent)
    // in device pixels, as the skin fonts are made.
    static QFont MakeFont(const QString& face, int cellHeight, bool italic = false, int weight = 400);

    // Tests: back to the state at program start.
    static void ResetForTesting();
};
