/*
 * Reads a colour table from the file a project names and carries it in the filter's settings.
 * ReadJson and ReadJsonV4 pass the path to loadTable, which builds a new settings object, notes
 * the outcome in lastRead_ and stores the object as both live and committed settings; the V4 form
 * first maps an old folder to the present one. CollectMissingLutFiles works from lastRead_ and the
 * stored path, so it gives its answer only after loading.
 */
#include "model/properties/CColorLUTProperty.h"
#include "model/ProjectFileKeys.h"

#include "model/CTDocument.h"
#include "model/TimelineSkin.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "platform/Folders.h"

#include <json/value.h>

namespace K = ProjectFileKeys;

pimage::CAdjustmentLayerSettingsPtr CColorLUTSettings::Clone() const
{
    return std::make_shared<CColorLUTSettings>(*this);
}

bool CColorLUTSettings::IsEqual(const pimage::CAdjustmentLayerSettings* other) const
{
    auto* o = dynamic_cast<const CColorLUTSettings*>(other);
    if (!o || !CFilterSettings::IsEqual(other))
        return false;
    // Clones share one table, so this test spares them the comparison of the data. Tables read
    // separately are still equal when their contents match.
    if (table_ == o->table_)
        return true;
    const LutTable& a = *table_;
    const LutTable& b = *o->table_;
    return a.size == b.size && a.title == b.title && a.data == b.data;
}

void CColorLUTSettings::SetTable(std::shared_ptr<const LutTable> table)
{
    // An empty table takes the place of null because IsEqual dereferences table_ without a test.
    table_ = table ? std::move(table) : std::make_shared<const LutTable>();
}

namespace {
const FilterKindInfo& kindOf(int typeId)
{
    return *FindFilterKind(typeId);
}

QColor advancedBarColor(const CFilterProperty& p)
{
    const TimelineSkin& skin = TimelineSkin::Of(p.GetOwnerElement());
    return p.IsSelected() ? skin.filterBarSelected : skin.advancedFilterBar;
}

// Splits a stored path at its last separator of either system.
int lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}
} // namespace

CColorLUTProperty::CColorLUTProperty(CPropertyController* owner)
    : CFilterPropertyKind(owner, kindOf(PropertyTypeId::ColorLUT))
{
    const auto* base = KindSettings();
    // The base constructor stored a plain CFilterSettings, for which LutSettings() would return
    // null. Its values are copied into the class that can hold a table.
    settings = std::make_shared<CColorLUTSettings>(*base);
    committedSettings = settings->Clone();
}

QColor CColorLUTProperty::GetBarColor() const
{
    return advancedBarColor(*this);
}

const CColorLUTSettings* CColorLUTProperty::LutSettings() const
{
    return dynamic_cast<const CColorLUTSettings*>(settings.get());
}

QString CColorLUTProperty::LutFolder()
{
    return platform::dataFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/LUTs");
}

QString CColorLUTProperty::MoveFromOldLutFolder(const QString& path)
{
    const int sep = lastSeparator(path);
    if (sep < 0 || sep + 1 >= path.size())
        return path;
    const QString name = path.mid(sep + 1);
    QString folder = path.left(sep + 1);
    folder.replace(u'\\', u'/');
    static const QString oldTail = QStringLiteral("/kerbo systems/pixalto montaro/40/luts/");
    // oldTail begins with a slash, so the match starts at a whole folder name; the second test
    // takes a relative path that begins right at that folder. A file film.cube in either place
    // becomes LutFolder() + "/film.cube".
    if (!folder.toLower().endsWith(oldTail) && folder.compare(oldTail.mid(1), Qt::CaseInsensitive) != 0)
        return path;
    // The name came from a file: only a single plain component is joined.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return path;
    return LutFolder() + u'/' + name;
}

void CColorLUTProperty::loadTable(const QString& path)
{
    const CColorLUTSettings* current = LutSettings();
    // A copy keeps the other parameters and spares whoever else holds the live object from seeing
    // the change.
    auto s = current ? std::make_shared<CColorLUTSettings>(*current)
                     : std::make_shared<CColorLUTSettings>(kindOf(PropertyTypeId::ColorLUT).typeId,
                                                           &kindOf(PropertyTypeId::ColorLUT).params);
    auto table = std::make_shared<LutTable>();
    CLUTFileReader::Read(path, *table, &lastRead_);
    if (lastRead_ == LutReadResult::Ok)
        s->SetTable(std::move(table));
    else
        s->SetTable(nullptr);
    // A table that could not be read keeps its path, so a project opened
    // while the file's drive is away does not lose the reference on save.
    s->SetPath(path);
    SetAdjustmentSettings(s, 1);
}

void CColorLUTProperty::ReadJson(const Json::Value& object)
{
    CLayerProperty::ReadJson(object);
    loadTable(QString::fromUtf8(object[K::kLutFile].asString()));
}

void CColorLUTProperty::ReadJsonV4(const Json::Value& object)
{
    CLayerProperty::ReadJsonV4(object);
    const QString path = QString::fromUtf8(object[K::kLutFile].asString());
    // An empty path, or one ending in a separator, names no file: nothing is read and lastRead_
    // stays as it was. A bare name such as film.cube goes on, as -1 + 1 is 0.
    if (path.isEmpty() || lastSeparator(path) + 1 >= path.size()) {
        committedSettings = settings ? settings->Clone() : nullptr;
        return;
    }
    const QString moved = MoveFromOldLutFolder(path);
    loadTable(moved);
    // Only a table found in the new folder takes the new path; otherwise
    // the project keeps the path it had.
    if (lastRead_ != LutReadResult::Ok && moved != path) {
        // LutSettings() is not null here, because loadTable has just stored such an object.
        // lastRead_ keeps the failed result, so a table reported as missing is listed under its
        // original path.
        auto s = std::make_shared<CColorLUTSettings>(*LutSettings());
        s->SetPath(path);
        SetAdjustmentSettings(s, 1);
    }
}

CColorPassProperty::CColorPassProperty(CPropertyController* owner)
    : CFilterPropertyKind(owner, kindOf(PropertyTypeId::ColorPass))
{
}

QColor CColorPassProperty::GetBarColor() const
{
    return advancedBarColor(*this);
}

QStringList CollectMissingLutFiles(const CTDocument& document)
{
    QStringList missing;
    ElementList elements;
    document.CollectElements(elements);
    for (const ElementPtr& element : elements) {
        CPropertyController* controller = element ? element->GetController() : nullptr;
        if (!controller)
            continue;
        std::vector<LayerPropertyPtr> filters;
        controller->CollectFilterProperties(filters);
        for (const LayerPropertyPtr& f : filters) {
            auto* lut = dynamic_cast<const CColorLUTProperty*>(f.get());
            // Only Unavailable counts; a read that ended in any other way is not listed.
            if (!lut || lut->GetLastReadResult() != LutReadResult::Unavailable)
                continue;
            const CColorLUTSettings* s = lut->LutSettings();
            const QString path = s ? s->GetPath() : QString();
            // The comparison is case-sensitive, so two spellings of one path make two entries.
            if (!path.isEmpty() && !missing.contains(path))
                missing.append(path);
        }
    }
    return missing;
}
