#pragma once

#include "model/properties/CFilterProperty.h"
#include "model/properties/CLUTFileReader.h"

#include <QStringList>
#include <memory>

class CTDocument;

// The colour LUT parameters: the "lutfile" path of the kind's table entry
// plus the table read from it.  The table is never edited once read, so
// clones share it.
class CColorLUTSettings : public CFilterSettings {
public:
    using CFilterSettings::CFilterSettings;
    explicit CColorLUTSettings(const CFilterSettings& base) : CFilterSettings(base) {}

    pimage::CAdjustmentLayerSettingsPtr Clone() const override;
    bool IsEqual(const pimage::CAdjustmentLayerSettings* other) const override;

    QString GetPath() const { return QString::fromUtf8(GetString("lutfile")); }
    void SetPath(const QString& path) { SetString("lutfile", path.toStdString()); }
    // Never null; an empty table (size 0) when none was read.
    const std::shared_ptr<const LutTable>& GetTable() const { return table_; }
    void SetTable(std::shared_ptr<const LutTable> table);

private:
    std::shared_ptr<const LutTable> table_ = std::make_shared<const LutTable>();
};

// The colour LUT filter (type id 26).  The project keeps only the table's
// path; the table is read again from that file when the project is read.
class CColorLUTProperty final : public CFilterPropertyKind {
public:
    explicit CColorLUTProperty(CPropertyController* owner);

    QColor GetBarColor() const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value&) override {}

    const CColorLUTSettings* LutSettings() const;
    // How the last read of the table ended (Ok before any read).
    LutReadResult GetLastReadResult() const { return lastRead_; }

    // Where this program keeps its LUT files (under $XDG_DATA_HOME).
    static QString LutFolder();
    // A generation-4 path in the older product's LUT folder (any case, any
    // prefix, either separator) becomes the same file name in LutFolder();
    // any other path comes back as it was.
    static QString MoveFromOldLutFolder(const QString& path);

private:
    // Reads the table of path into new settings.  The path is kept even
    // when the file cannot be read, so saving never loses the reference.
    void loadTable(const QString& path);

    LutReadResult lastRead_ = LutReadResult::Ok;
};

// The colour pass filter (type id 32): the family's keys and behaviour,
// the advanced tools' bar colour and name.
class CColorPassProperty final : public CFilterPropertyKind {
public:
    explicit CColorPassProperty(CPropertyController* owner);
    QColor GetBarColor() const override;
};

// The LUT files a document names that could not be found when it was read,
// each once, in timeline order.  Read on the UI thread after a load to tell
// the user; the loader itself never shows anything.
QStringList CollectMissingLutFiles(const CTDocument& document);
