/*
 * Loads, holds and saves the settings of the time stamp, caption and watermark overlays. Each font
 * is kept in two forms, the stored values and a font record; RecordOf and setFont keep them in
 * step. Setters change only the memory, and Save writes the values back under the names Load
 * reads, so both lists of names must agree.
 */
#include "recorder/CAnnotationOptions.h"

#include "core/CDpiHelper.h"

#include <QFileInfo>

namespace recorder {

namespace {
const QString kDefaultCaption = QStringLiteral("Pixalto Velmora Video Recorder");
const QString kDefaultFace = QStringLiteral("Arial");
} // namespace

// The object is filled as soon as it is made. services_ has to be set before Load, which may ask
// it for the default watermark. A virtual call from a constructor runs this class's own Load, even
// for a derived object.
CAnnotationOptions::CAnnotationOptions(QString subkey, std::shared_ptr<const RecorderServices> services)
    : COptionsGroup(std::move(subkey)), services_(std::move(services))
{
    Load();
}

QString CAnnotationOptions::GetDefaultWatermarkPath() const
{
    // The parts are joined without a separator, so skinFolder must end in one. Without services
    // the result is a bare file name.
    return (services_ ? services_->skinFolder : QString()) + QStringLiteral("Watermark_Opacity_Demo.png");
}

FontRecord CAnnotationOptions::RecordOf(const StoredFont& font)
{
    FontRecord r;
    // The record holds the size with its sign turned, so 24 becomes -24; setFont turns it back.
    r.height = -font.size;
    r.weight = FontWeightForStyle(font.style);
    r.italic = std::uint8_t(font.italic);
    r.underline = std::uint8_t(font.underline);
    r.strikeOut = std::uint8_t(font.strikeout);
    r.setFaceName(font.name);
    return r;
}

void CAnnotationOptions::setFont(const FontRecord& font, StoredFont* stored, FontRecord* record)
{
    *record = font;
    // A record that comes back with the cut form of a long stored name
    // keeps the whole name in the settings.
    const QString face = font.faceNameText();
    // Puts the old stored name through the same cut before comparing, so an unchanged face is
    // recognised even when shortened. This must happen while `stored` still has its old name.
    FontRecord cut;
    cut.setFaceName(stored->name);
    if (face != cut.faceNameText())
        stored->name = face;
    stored->italic = font.italic;
    // The settings keep a style, not the weight itself. The record holds the exact weight given
    // until the next Load rebuilds it from the style.
    stored->style = FontStyleForWeight(font.weight);
    stored->size = -font.height;
    stored->strikeout = font.strikeOut;
    stored->underline = font.underline;
}

void CAnnotationOptions::SetCaptionList(const QStringList& list)
{
    // The length is not limited here, but Save writes only the first three entries.
    if (!list.isEmpty())
        captionList_ = list;
}

QStringList CAnnotationOptions::WithCaptionFirst(QStringList list, const QString& text)
{
    // Removing before prepending moves a known text to the front: A, B, C with C gives C, A, B. A
    // new text D gives D, A, B, C, whose last entry Save leaves out.
    list.removeAll(text);
    list.prepend(text);
    return list;
}

void CAnnotationOptions::Load()
{
    RecorderValueIo io(*this);
    // Builds each value name from the prefix, so "Caption" reads "CaptionFontSize". Only the
    // default size is scaled for the display; a stored size is taken as it is.
    auto readFont = [&io](const char* prefix, int defaultSize) {
        const QByteArray p(prefix);
        StoredFont f;
        f.name = io.text((p + "FontName").constData(), kDefaultFace);
        f.italic = io.dword((p + "FontItalic").constData(), 0);
        f.style = io.dword((p + "FontStyle").constData(), 1);
        f.size = io.dword((p + "FontSize").constData(), CDpiHelper::ScaleY(defaultSize));
        f.strikeout = io.dword((p + "FontStrikeout").constData(), 0);
        f.underline = io.dword((p + "FontUnderline").constData(), 0);
        return f;
    };
    timeStampAdd_ = io.dword("TimeStampAdd", 0);
    timeStampPosition_ = io.dword("TimeStampPosition", 5);
    timeStampFont_ = readFont("TimeStamp", 24);
    timeStampColor_ = io.dword("TimeStampFontColor", 0xFFFFFF);
    timeStampBkColor_ = io.dword("TimeStampBkColor", 0);
    timeStampTransparent_ = io.dword("TimeStampBkTransparent", 0);
    // The record is derived from the stored font, so it has to be rebuilt after every read of it.
    timeStampRecord_ = RecordOf(timeStampFont_);

    captionAdd_ = io.dword("CaptionAdd", 0);
    // Without this a second Load would append the captions to the old ones.
    captionList_.clear();
    captionList_ << io.text("CaptionFirst", kDefaultCaption);
    for (const char* name : {"CaptionSecond", "CaptionThird"}) {
        const QString text = io.text(name);
        // Empty entries are left out and later ones move up: a first and third caption alone give
        // a list of two.
        if (!text.isEmpty())
            captionList_ << text;
    }
    captionPosition_ = io.dword("CaptionPosition", 5);
    captionFont_ = readFont("Caption", 21);
    captionColor_ = io.dword("CaptionFontColor", 0xFFFFFF);
    captionBkColor_ = io.dword("CaptionBkColor", 0);
    captionTransparent_ = io.dword("CaptionBkTransparent", 0);
    captionPrompt_ = io.dword("CaptionPrompt", 0);
    captionRecord_ = RecordOf(captionFont_);

    watermarkAdd_ = io.dword("WatermarkAdd", 0);
    watermarkPath_ = io.text("WatermarkPath");
    // A picture that has gone is replaced by the default path in memory, and the next Save writes
    // that path to the settings.
    if (watermarkPath_.isEmpty() || !QFileInfo::exists(watermarkPath_))
        watermarkPath_ = GetDefaultWatermarkPath();
    watermarkPosition_ = io.dword("WatermarkPosition", 5);
    watermarkOpacity_ = io.dword("WatermarkOpacity", 100);
    io.key.Close();
}

bool CAnnotationOptions::Save()
{
    RecorderValueIo io(*this);
    // The suffixes must match those in readFont. It takes the stored font and not the record, so a
    // long font name is saved whole.
    auto writeFont = [&io](const char* prefix, const StoredFont& f) {
        const QByteArray p(prefix);
        io.put((p + "FontName").constData(), f.name);
        io.put((p + "FontItalic").constData(), f.italic);
        io.put((p + "FontStyle").constData(), f.style);
        io.put((p + "FontSize").constData(), f.size);
        io.put((p + "FontStrikeout").constData(), f.strikeout);
        io.put((p + "FontUnderline").constData(), f.underline);
    };
    // The three "Add" switches belong to the main window's run only.
    io.put("TimeStampPosition", timeStampPosition_);
    writeFont("TimeStamp", timeStampFont_);
    io.put("TimeStampFontColor", timeStampColor_);
    io.put("TimeStampBkColor", timeStampBkColor_);
    io.put("TimeStampBkTransparent", timeStampTransparent_);
    const char* const captionNames[] = {"CaptionFirst", "CaptionSecond", "CaptionThird"};
    // The second test keeps at() inside a list of fewer than three captions.
    for (int i = 0; i < 3 && i < captionList_.size(); ++i)
        io.put(captionNames[i], captionList_.at(i));
    io.put("CaptionPosition", captionPosition_);
    writeFont("Caption", captionFont_);
    io.put("CaptionFontColor", captionColor_);
    io.put("CaptionBkColor", captionBkColor_);
    io.put("CaptionBkTransparent", captionTransparent_);
    io.put("CaptionPrompt", captionPrompt_);
    io.put("WatermarkPath", watermarkPath_);
    io.put("WatermarkPosition", watermarkPosition_);
    io.put("WatermarkOpacity", watermarkOpacity_);
    // The caller learns of success or failure only through the result of this close.
    return io.close();
}

} // namespace recorder
