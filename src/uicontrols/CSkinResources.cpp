/*
 * Holds the pictures and interface fonts in one process-wide state and hands out pointers and
 * references into it. Two macro tables are expanded several times, into ids, data rows and
 * accessors, so one id indexes the row and the loaded object alike. Initialize picks the theme,
 * fills the colours, reads the pictures and makes the fonts, once; the theme folder has to be set
 * before it, since the picture paths are built from it. Fonts can also be asked for earlier, as
 * the first request makes them.
 */
#include "uicontrols/CSkinResources.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QStringList>

#include <array>
#include <cmath>
#include <map>

namespace {

struct PictureEntry {
    const char* file;
    int frameCount;
    bool framesHorizontal;
};

enum PictureId {
#define VELMORA_SKIN_ID(name, file, frames, horizontal) Picture##name,
    VELMORA_SKIN_PICTURES(VELMORA_SKIN_ID)
#undef VELMORA_SKIN_ID
    PictureIdCount
};

const PictureEntry kPictures[PictureIdCount] = {
#define VELMORA_SKIN_ENTRY(name, file, frames, horizontal) {file, frames, horizontal},
    VELMORA_SKIN_PICTURES(VELMORA_SKIN_ENTRY)
#undef VELMORA_SKIN_ENTRY
};

// Pictures larger than this are not ours; they are left unread.
constexpr int kMaxPictureSide = 4096;

struct SkinPictureSet {
    std::array<SkinPicture, PictureIdCount> pictures;
};

constexpr int kPictureThemeCount = 1;

enum FontId {
#define VELMORA_SKIN_FONT_ID(name, tahoma, height, italic) Id##name,
    VELMORA_SKIN_FONTS(VELMORA_SKIN_FONT_ID)
#undef VELMORA_SKIN_FONT_ID
    FontIdCount
};

struct SkinState {
    SkinPictureSet sets[kPictureThemeCount];
    std::array<QFont, FontIdCount> fonts;
    bool fontsMade = false;
    int theme = 0;
    QString themeFolder;
    bool initialized = false;
    SkinBlendFunction* blend = nullptr;
};

// The state is built on the first call, not at load time, and its arrays never move, so pointers
// into them last for the whole run.
SkinState& state()
{
    static SkinState s;
    return s;
}

// Does not check the id: PictureAt tests the range for outside indices, and the other callers pass
// ids from the enum or a bounded loop.
SkinPicture* picture(int id)
{
    SkinState& s = state();
    return &s.sets[s.theme].pictures[size_t(id)];
}

QImage readPicture(const QString& path)
{
    QImageReader reader(path);
    // The header's size lets an oversized picture be refused before it is decoded; a format that
    // reports no size gives an invalid one, so the decoded image is measured again.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return {};
    // PNG files keep their alpha, premultiplied; files with another ending become opaque 32-bit
    // images.
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        PremultiplyImageAlpha(image);
    else
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

struct FontSpec {
    bool tahoma;
    int height;
    bool italic;
};

const FontSpec kFonts[FontIdCount] = {
#define VELMORA_SKIN_FONT_SPEC(name, tahoma, height, italic) {tahoma, height, italic},
    VELMORA_SKIN_FONTS(VELMORA_SKIN_FONT_SPEC)
#undef VELMORA_SKIN_FONT_SPEC
};

// Debian ships free fonts with the metrics of the skins' faces; loading
// them by file keeps text sizes the same on every machine.
const char* const kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};
const char* const kArialFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
};
const char* const kFallbackFace = "DejaVu Sans";

struct Faces {
    QString tahoma;
    QString arial;
};

QString registerFace(const char* const* files, size_t count, const QString& wanted)
{
    QString family;
    // Every file present is registered, so the further styles of the family are there too, but the
    // first one that loads gives the name. With none, an installed face of the wanted name is
    // taken, then the fallback.
    for (size_t i = 0; i < count; ++i) {
        if (!QFile::exists(QString::fromLatin1(files[i])))
            continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(files[i]));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
            family = families.first();
    }
    if (family.isEmpty() && QFontDatabase::hasFamily(wanted))
        family = wanted;
    return family.isEmpty() ? QString::fromLatin1(kFallbackFace) : family;
}

const Faces& faces()
{
    static const Faces f{
        registerFace(kTahomaFiles, std::size(kTahomaFiles), QStringLiteral("Tahoma")),
        registerFace(kArialFiles, std::size(kArialFiles), QStringLiteral("Liberation Sans")),
    };
    return f;
}

const QFont& skinFont(FontId id)
{
    if (!state().fontsMade)
        CSkinResources::CreateFonts();
    return state().fonts[size_t(id)];
}

} // namespace

#define VELMORA_SKIN_FONT_DEFINE(name, tahoma, height, italic) \
    const QFont& CSkinResources::Font##name() { return skinFont(Id##name); }
VELMORA_SKIN_FONTS(VELMORA_SKIN_FONT_DEFINE)
#undef VELMORA_SKIN_FONT_DEFINE

#define VELMORA_SKIN_DEFINE(name, file, frames, horizontal) \
    SkinPicture* CSkinResources::name() { return picture(Picture##name); }
VELMORA_SKIN_PICTURES(VELMORA_SKIN_DEFINE)
#undef VELMORA_SKIN_DEFINE

void CSkinResources::SetThemeFolder(const QString& folder)
{
    state().themeFolder = folder;
}

QString CSkinResources::ThemeFolder()
{
    return state().themeFolder;
}

QString CSkinResources::PictureFolder()
{
    QString folder = state().themeFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Dark/%1/").arg(CDpiHelper::GetDpiClassPercent());
}

void CSkinResources::Initialize(int /*themeId*/)
{
    // The selections run on each call, the loading below just the first time; a later change of
    // theme folder needs LoadPictures itself.
    CColorScheme::SelectTheme();
    SelectTheme();
    if (state().initialized)
        return;
    CColorScheme::FillDarkTheme();
    LoadPictures();
    CreateFonts();
    state().initialized = true;
}

void CSkinResources::SelectTheme()
{
    state().theme = 0;
}

bool CSkinResources::IsInitialized()
{
    return state().initialized;
}

void CSkinResources::LoadPictures()
{
    const QString folder = PictureFolder();
    for (int id = 0; id < PictureIdCount; ++id) {
        SkinPicture* slot = picture(id);
        // The slot is refilled in place, so pointers held by controls see the new picture. A file
        // that cannot be read leaves a null bitmap of size 0 by 0 with the frame layout still set.
        slot->Release();
        slot->bitmap = readPicture(folder + QString::fromLatin1(kPictures[id].file));
        slot->SetSize(slot->bitmap.width(), slot->bitmap.height());
        slot->frameCount = kPictures[id].frameCount;
        slot->framesHorizontal = kPictures[id].framesHorizontal;
    }
}

QString CSkinResources::TahomaFace()
{
    return faces().tahoma;
}

QString CSkinResources::ArialFace()
{
    return faces().arial;
}

QFont CSkinResources::MakeFont(const QString& face, int cellHeight, bool italic, int weight)
{
    // The skins give cell heights (ascent plus descent); Qt sizes by em.
    static std::map<QString, double> cellPerEm;
    auto it = cellPerEm.find(face);
    if (it == cellPerEm.end()) {
        // Measured at 100 pixels and kept per face. If ascent plus descent come to 120, the ratio
        // is 1.2 and a cell height of 18 gives an em of 15 pixels.
        QFont probe(face);
        probe.setPixelSize(100);
        const QFontMetricsF m(probe);
        const double ratio = (m.ascent() + m.descent()) / 100.0;
        // A ratio outside 0.5 to 2 is taken as unusable metrics and replaced by 1, which also
        // keeps the division below from meeting zero.
        it = cellPerEm.emplace(face, ratio > 0.5 && ratio < 2.0 ? ratio : 1.0).first;
    }
    QFont font(face);
    font.setPixelSize(std::max(1, int(std::lround(cellHeight / it->second))));
    font.setItalic(italic);
    font.setWeight(QFont::Weight(weight));
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void CSkinResources::CreateFonts()
{
    SkinState& s = state();
    for (int id = 0; id < FontIdCount; ++id) {
        const FontSpec& spec = kFonts[id];
        const QString face = spec.tahoma ? TahomaFace() : ArialFace();
        // Assigned into the existing elements, so references given out by the Font accessors show
        // the new font.
        s.fonts[size_t(id)] = MakeFont(face, CDpiHelper::ScaleXStep(spec.height), spec.italic);
    }
    s.fontsMade = true;
}

SkinBlendFunction* CSkinResources::BlendFunction(int constantAlpha)
{
    SkinState& s = state();
    if (s.blend == nullptr)
        s.blend = new SkinBlendFunction;
    s.blend->sourceConstantAlpha = std::clamp(constantAlpha, 0, 255);
    return s.blend;
}

void CSkinResources::Release()
{
    SkinState& s = state();
    // Pointers from BlendFunction end here; its next call allocates afresh. Pictures and the
    // initialized flag stay, so Initialize does not reload after this.
    delete s.blend;
    s.blend = nullptr;
    // Whoever keeps a font keeps the one it had until the next use remakes them.
    s.fontsMade = false;
}

int CSkinResources::PictureCount()
{
    return PictureIdCount;
}

SkinPicture* CSkinResources::PictureAt(int index)
{
    if (index < 0 || index >= PictureIdCount)
        return nullptr;
    return picture(index);
}

QString CSkinResources::PictureFile(int index)
{
    if (index < 0 || index >= PictureIdCount)
        return {};
    return QString::fromLatin1(kPictures[index].file);
}

void CSkinResources::ResetForTesting()
{
    Release();
    SkinState& s = state();
    // The registered faces and the ratios in MakeFont are kept, as they depend on the fonts and
    // not on this state.
    for (auto& set : s.sets)
        for (SkinPicture& p : set.pictures)
            p = SkinPicture();
    s.theme = 0;
    s.themeFolder.clear();
    s.initialized = false;
}
