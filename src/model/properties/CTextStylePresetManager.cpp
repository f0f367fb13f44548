#include "model/properties/CTextStylePresetManager.h"

#include "core/CMultiLanguage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>

namespace {

// A preset file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxPresetFileSize = 4 * 1024 * 1024;

bool parseFile(const QString& path, Json::Value* root)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPresetFileSize)
        return false;
    const QByteArray bytes = file.readAll();
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(bytes.constData(), bytes.constData() + bytes.size(), root, &errors) && root->isObject();
}

// The shell's logical order: runs of digits by their value, the rest
// without regard to case.
int compareLogically(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype i2 = i, j2 = j;
            while (i2 < a.size() && a[i2] == u'0')
                ++i2;
            while (j2 < b.size() && b[j2] == u'0')
                ++j2;
            qsizetype ie = i2, je = j2;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            if (ie - i2 != je - j2)
                return ie - i2 < je - j2 ? -1 : 1;
            if (const int c = QStringView(a).mid(i2, ie - i2).compare(QStringView(b).mid(j2, je - j2)))
                return c;
            i = ie;
            j = je;
            continue;
        }
        const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    return (i < a.size()) - (j < b.size());
}

} // namespace

QString PresetPicturePath(const QFileInfo& presetFile)
{
    const QDir dir = presetFile.absoluteDir();
    const QString base = presetFile.completeBaseName();
    const QString upper = dir.filePath(base + QStringLiteral(".PNG"));
    if (QFileInfo::exists(upper))
        return upper;
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(base + QStringLiteral(".png"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return upper;
}

QString CTextItem::GetDisplayName() const
{
    if (!style || style->nameKey.isEmpty())
        return style ? style->name : QString();
    return LoadLangString(QStringLiteral("LibraryText"), style->nameKey, style->name);
}

CTextStylePresetManager& CTextStylePresetManager::Instance()
{
    static CTextStylePresetManager manager;
    return manager;
}

QString CTextStylePresetManager::GetFolder(int kind)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QString();
    const char* leaf = kind == TextStyleKind::Install ? "Install" : kind == TextStyleKind::Custom ? "Custom" : "Default";
    return QDir(data).filePath(QStringLiteral("Kerbo Systems/Pixalto Velmora/DefaultContents/TextStyle/")
                               + QString::fromLatin1(leaf));
}

void CTextStylePresetManager::LoadAll()
{
    shown_.clear();
    for (int kind : {TextStyleKind::Default, TextStyleKind::Install, TextStyleKind::Custom})
        ListFolder(GetFolder(kind), kind);
    sortShown();
}

void CTextStylePresetManager::ListFolder(const QString& folder, int kind)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files)
        if (f.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0)
            LoadFile(f.filePath(), kind);
}

TextItemPtr CTextStylePresetManager::readItem(const QString& path, QString* name) const
{
    Json::Value root;
    if (!parseFile(path, &root)) {
        qWarning("Skipped the text style preset %s: not a readable JSON object", qUtf8Printable(path));
        return nullptr;
    }
    auto item = std::make_shared<CTextItem>();
    try {
        item->style->ReadJson(root);
    } catch (const std::exception& e) {
        // One damaged preset must not end the start-up.
        qWarning("Skipped the text style preset %s: %s", qUtf8Printable(path), e.what());
        return nullptr;
    }
    if (name && root["textStyleName"].isString())
        *name = QString::fromStdString(root["textStyleName"].asString());
    if (root["id"].isInt())
        item->style->presetId = root["id"].asInt();
    return item;
}

void CTextStylePresetManager::addItem(const TextItemPtr& item, bool toShown)
{
    if (toShown && (category_ == TextStyleKind::All || category_ == item->style->textStyleDefault))
        shown_.push_back(item);
    all_.push_back(item);
}

bool CTextStylePresetManager::LoadFile(const QString& path, int kind)
{
    TextItemPtr item = readItem(path, nullptr);
    if (!item)
        return false;
    // The file's own "id" is read for pack presets only.
    item->style->presetId = 0;
    if (kind == TextStyleKind::Default || kind == TextStyleKind::Install || kind == TextStyleKind::Custom) {
        const QFileInfo file(path);
        item->folderKind = kind;
        item->style->textStyleDefault = kind;
        item->style->filePath = file.absoluteFilePath();
        item->style->imagePath = PresetPicturePath(file);
    }
    addItem(item, true);
    return true;
}

bool CTextStylePresetManager::LoadPackFile(const QString& path, int packId)
{
    QString name;
    TextItemPtr item = readItem(path, &name);
    if (!item)
        return false;
    CTextStyleData& s = *item->style;
    s.textStyleDefault = packId;
    s.nameKey.clear();
    s.name = name;
    // Paths in a pack are written from the pack's own folder ("./").
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    auto resolve = [&](QString p) {
        p.replace(u'\\', u'/');
        if (p.startsWith(QStringLiteral("./")))
            p = folder + p.mid(2);
        return p;
    };
    s.imagePath = resolve(s.imagePath);
    s.filePath = resolve(s.filePath);
    addItem(item, false);
    return true;
}

void CTextStylePresetManager::SetCategory(int kind)
{
    category_ = kind;
    shown_.clear();
    for (const TextItemPtr& item : all_)
        if (kind == TextStyleKind::All || item->style->textStyleDefault == kind)
            shown_.push_back(item);
    sortShown();
}

int CTextStylePresetManager::CountByKind(int kind) const
{
    return int(std::count_if(all_.begin(), all_.end(), [kind](const TextItemPtr& i) {
        return kind == TextStyleKind::All || i->style->textStyleDefault == kind;
    }));
}

bool CTextStylePresetManager::IsNameFree(const QString& name) const
{
    return std::none_of(all_.begin(), all_.end(), [&](const TextItemPtr& i) {
        return i->style->textStyleDefault != TextStyleKind::Custom
            && i->style->name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

TextItemPtr CTextStylePresetManager::GetShown(int index) const
{
    return index >= 0 && index < int(shown_.size()) ? shown_[size_t(index)] : nullptr;
}

void CTextStylePresetManager::Clear()
{
    all_.clear();
    shown_.clear();
    category_ = TextStyleKind::All;
}

void CTextStylePresetManager::sortShown()
{
    std::stable_sort(shown_.begin(), shown_.end(), [](const TextItemPtr& a, const TextItemPtr& b) {
        return compareLogically(a->GetDisplayName(), b->GetDisplayName()) < 0;
    });
}
