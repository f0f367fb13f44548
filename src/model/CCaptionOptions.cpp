/*
 * Keeps the shared caption style and moves it between memory and the settings store. The
 * constructor sets the defaults, fetches the font list where it can, and loads when there is a
 * subkey. Load and Save walk the same table of numbers, with the font handled beside it as a
 * string. Font names from the store or from another record are tested by IsFontInstalled before
 * they are taken.
 */
#include "model/CCaptionOptions.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QThread>

namespace {

const QString kFallbackFont = QStringLiteral("Tahoma");

// A row sets either intField or colorField and leaves the other null. Load and Save test intField
// to choose, so a row with neither would go through a null member pointer.
struct NumberValue {
    const char* name;
    int CCaptionOptions::*intField;
    std::uint32_t CCaptionOptions::*colorField;
    std::uint32_t missing;
};

// In the order they are read; the font sits between them when written.
const NumberValue kNumbers[] = {
    {"CaptionAlignmentPreset", &CCaptionOptions::alignmentPreset, nullptr, 2},
    {"CaptionBkgColor", nullptr, &CCaptionOptions::backgroundColor, 0},
    {"CaptionFontSize", &CCaptionOptions::fontSize, nullptr, 36},
    {"CaptionTextColor", nullptr, &CCaptionOptions::textColor, 0x00FFFFFF},
    {"CaptionOpacity", &CCaptionOptions::opacity, nullptr, 100},
    {"CaptionPosition", &CCaptionOptions::position, nullptr, 0},
};
const QString kFontValue = QStringLiteral("CaptionFontType");

} // namespace

CCaptionOptions::CCaptionOptions(QString subkey) : COptionsGroup(std::move(subkey))
{
    SetDefaults();
    // The font list is the GUI's; elsewhere it stays empty and takes any name.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        installedFonts = QFontDatabase::families();
    // Has to follow the font list, because Load checks the stored font name against it.
    if (!GetSubKey().isEmpty())
        Load();
}

void CCaptionOptions::SetDefaults()
{
    alignmentPreset = 2;
    fontName = kFallbackFont;
    backgroundColor = 0;
    fontSize = 64;
    textColor = 0x00FFFFFF;
    opacity = 100;
    position = 0;
}

void CCaptionOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    for (const NumberValue& v : kNumbers) {
        const std::uint32_t stored = key.QueryDword(QString::fromLatin1(v.name), v.missing);
        if (v.intField)
            this->*v.intField = int(stored);
        else
            this->*v.colorField = stored;
    }
    const std::optional<QString> font = key.QueryString(kFontValue);
    // An absent, empty or not installed name gives the fallback; with an empty font list any
    // stored name that is not empty is kept.
    fontName = font && !font->isEmpty() && IsFontInstalled(*font) ? *font : kFallbackFont;
    key.Close();
}

bool CCaptionOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = 0;
    auto number = [&](const NumberValue& v) {
        // Result codes are or-ed together, so a failed write does not stop the later ones, and a
        // nonzero code from any of them or from Close makes Save return false.
        failed |= key.SetDword(QString::fromLatin1(v.name),
                               v.intField ? std::uint32_t(this->*v.intField) : this->*v.colorField);
    };
    number(kNumbers[0]);
    failed |= key.SetString(kFontValue, fontName);
    for (size_t i = 1; i < std::size(kNumbers); ++i)
        number(kNumbers[i]);
    failed |= key.Close();
    return failed == 0;
}

bool CCaptionOptions::IsFontInstalled(const QString& name) const
{
    return installedFonts.isEmpty() || installedFonts.contains(name, Qt::CaseInsensitive);
}

void CCaptionOptions::SetFontNameIfInstalled(const QString& name)
{
    if (IsFontInstalled(name))
        fontName = name;
}

void CCaptionOptions::CopyValuesFrom(const CCaptionOptions& other)
{
    // Judged by this record's own font list, which is not copied; a refused font leaves the old
    // name while the other values are still taken.
    SetFontNameIfInstalled(other.fontName);
    fontSize = other.fontSize;
    alignmentPreset = other.alignmentPreset;
    position = other.position;
    opacity = other.opacity;
    backgroundColor = other.backgroundColor;
    textColor = other.textColor;
}
