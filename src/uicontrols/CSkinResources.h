#pragma once

#include "uicontrols/SkinPicture.h"
#include "uicontrols/SkinPictureTable.h"

#include <QString>

class QFont;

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

    // Null until CreateFonts, and again after Release.
    static QFont* FontTahoma10;
    static QFont* FontTahoma12;
    static QFont* FontTahoma13;
    static QFont* FontTahoma14;
    static QFont* FontTahoma15;
    static QFont* FontTahoma16;
    static QFont* FontTahoma18;
    static QFont* FontTahomaItalic14;
    static QFont* FontArial10;
    static QFont* FontArial12;
    static QFont* FontArial13;
    static QFont* FontArial14;
    static QFont* FontArial15;
    static QFont* FontArial16;
    static QFont* FontArial17;
    static QFont* FontArial18;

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
