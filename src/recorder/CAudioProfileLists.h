#pragma once

#include "core/COptions.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace recorder {

// The numbers of one audio property of the data file.
struct AudioNumbers {
    int channels = 0;
    int bitsPerSample = 0;
    int samplesPerSecond = 0;
    bool operator==(const AudioNumbers& o) const
    {
        return channels == o.channels && bitsPerSample == o.bitsPerSample && samplesPerSecond == o.samplesPerSecond;
    }
};

// The recorder's audio formats and properties, from "Profiles/Index_sc.xml"
// (names) and "Profiles/Data_sc.xml" (numbers) beside the program.
class CAudioProfileLists {
public:
    static QString IndexFile(const QString& programFolder);
    static QString DataFile(const QString& programFolder);

    // Reads the index file; false (and empty lists) when it cannot be read
    // or its root is not "Input".
    bool LoadIndex(const QString& indexFile);

    // "PCM" for every format entry of the index, in file order.
    const QStringList& FormatTexts() const { return formats_; }
    // The text of a stored format index; empty when it is past the list.
    QString FormatTextAt(int index) const;
    // The property keys of a format, in file order.
    QStringList PropertyKeys(const QString& formatText) const;

    // The numbers of a property key of a format in the data file; nothing
    // when the file, its block, the format or the key is missing.  Whether
    // the data file itself could be read is told apart for the apply.
    static std::optional<AudioNumbers> FindNumbers(const QString& dataFile, const QString& formatText,
                                                   const QString& key, bool* fileRead = nullptr);

private:
    QStringList formats_;
    // Property keys by the SubProperty's Name (the last one of a name wins).
    QList<std::pair<QString, QStringList>> properties_;
};

// What the input page hands over on OK.
struct InputSelection {
    int frameRateIndex = 0;
    int formatIndex = 0;
    QString formatText;
    int propertyIndex = -1;
    QStringList propertyKeys;
};

// Stores the page's choices in the input group: the frame rate always; the
// audio indexes when the data file could be read; the numbers when the
// selected property is found there.
void ApplyInputSelection(const OptionsHolderRef& input, const QString& dataFile, const InputSelection& selection);

} // namespace recorder
