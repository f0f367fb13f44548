#pragma once

#include "core/COptions.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The style every caption shares: a caption stores only its text and the
// bold, italic and underline flags of its characters.  The application
// keeps one group in the option store; a project file carries a copy,
// which a loader reads into a record of its own.
class CCaptionOptions : public COptionsGroup<CCaptionOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Caption;

    // With a subkey the group loads itself from the settings store; without
    // one it is a record with the defaults.
    explicit CCaptionOptions(QString subkey = QString());

    void Load() override;
    bool Save() override;
    void SetDefaults() override;
    bool LoadsItself() const override { return !GetSubKey().isEmpty(); }

    // Against the installed families, without regard to case; with no list
    // (fonts not known, as off the GUI thread) any name is taken.
    bool IsFontInstalled(const QString& name) const;
    void SetFontNameIfInstalled(const QString& name);
    // Takes the values of another record; its font only when installed here.
    void CopyValuesFrom(const CCaptionOptions& other);

    // The ranges the caption controls keep; values from elsewhere (a
    // project file) are brought into them.
    static constexpr int kMinFontSize = 8, kMaxFontSize = 254;
    static constexpr int kMinOpacity = 0, kMaxOpacity = 100;
    static constexpr int kMinAlignment = 0, kMaxAlignment = 3;
    static constexpr int kMinPosition = 0, kMaxPosition = 2;

    int alignmentPreset = 2; // 0 normal, 1 left, 2 centre, 3 right
    QString fontName = QStringLiteral("Tahoma");
    std::uint32_t backgroundColor = 0; // 0x00BBGGRR
    int fontSize = 64;                 // canvas pixels
    std::uint32_t textColor = 0x00FFFFFF;
    int opacity = 100;                 // background, percent
    int position = 0;                  // 0 bottom, 1 middle, 2 top
    QStringList installedFonts;
};
