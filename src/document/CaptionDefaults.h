#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The default style of new captions as a project file carries it.  The
// loader reads into a record of its own; installing copies it into the
// application's.
struct CaptionDefaults {
    QString fontName = QStringLiteral("Arial");
    int fontSize = 14;
    int alignment = 2;
    int opacity = 100;
    int position = 0;
    std::uint32_t backgroundColor = 0;        // 0x00BBGGRR
    std::uint32_t textColor = 0x00FFFFFF;
    // The font families of this machine; empty when they are not known, and
    // then any name is taken.
    QStringList installedFonts;

    bool IsFontInstalled(const QString& name) const
    {
        return installedFonts.isEmpty() || installedFonts.contains(name, Qt::CaseInsensitive);
    }
    // Takes the values of another record; its font only when installed here.
    void CopyValuesFrom(const CaptionDefaults& other)
    {
        if (IsFontInstalled(other.fontName))
            fontName = other.fontName;
        fontSize = other.fontSize;
        alignment = other.alignment;
        position = other.position;
        opacity = other.opacity;
        backgroundColor = other.backgroundColor;
        textColor = other.textColor;
    }
};
