/*
 * Finds Qt's own translation files, maps them to numeric language ids and installs one of them
 * into the application. ScanLanguageLibraries fills libraries_ and LoadForLanguage looks there, so
 * a scan must come first; LoadLanguageLibrary takes a path directly and needs none. An object has
 * at most one translator installed at a time, owned by module_.
 */
#include "core/CCodejockLanguageManger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

struct LanguageRow {
    std::uint16_t language;
    int command;
};
const LanguageRow kTable[] = {{0x0804, 35202}, {0x0404, 35203}, {0x0409, 35208},
                              {0x040C, 35211}, {0x0407, 35212}, {0x0411, 35217}};

// Language ids of the locales Qt ships translations for; the first match
// of language and territory, else of the language alone.
struct LocaleRow {
    const char* name;
    std::uint16_t language;
};
const LocaleRow kLocales[] = {
    {"zh_CN", 0x0804}, {"zh_TW", 0x0404}, {"zh", 0x0804}, {"en_US", 0x0409}, {"en", 0x0409}, {"fr", 0x040C},
    {"de", 0x0407},    {"ja", 0x0411},    {"it", 0x0410}, {"es", 0x0C0A},    {"ko", 0x0412}, {"ru", 0x0419},
    {"pt_BR", 0x0416}, {"pl", 0x0415},    {"nl", 0x0413}, {"cs", 0x0405},    {"tr", 0x041F}, {"uk", 0x0422},
};

} // namespace

CCodejockLanguageManger::CCodejockLanguageManger() = default;

CCodejockLanguageManger::~CCodejockLanguageManger()
{
    // The application keeps only a plain pointer to the translator, so it is taken out before
    // module_ frees it. Once the application object is gone there is nothing to remove it from.
    if (module_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(module_.get());
    libraries_.clear();
}

int CCodejockLanguageManger::CommandForLanguage(LANGID language)
{
    for (const LanguageRow& r : kTable)
        if (r.language == language)
            return r.command;
    return 0;
}

CCodejockLanguageManger::LANGID CCodejockLanguageManger::LanguageForCommand(int command)
{
    for (const LanguageRow& r : kTable)
        if (r.command == command)
            return r.language;
    return 0;
}

CCodejockLanguageManger::LANGID CCodejockLanguageManger::LanguageIdOfLocale(const QString& name)
{
    // The whole name is tried first, then the part before "_": "fr-CA" becomes "fr_CA", finds no
    // row and ends at "fr", while "pt_PT" gives 0 because the only Portuguese row is "pt_BR".
    QString n = name;
    n.replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const LocaleRow& r : kLocales)
        if (n.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return r.language;
    const QString lang = n.section(QLatin1Char('_'), 0, 0);
    for (const LocaleRow& r : kLocales)
        if (lang.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return r.language;
    return 0;
}

CCodejockLanguageManger::LANGID CCodejockLanguageManger::GetLanguageIdOfModule(const QString& path)
{
    QTranslator t;
    if (!t.load(path))
        return 0;
    // The file's own language, or its name (qtbase_de.qm) when it has none.
    LANGID id = LanguageIdOfLocale(t.language());
    if (id == 0) {
        const QString base = QFileInfo(path).completeBaseName();
        // Everything after the first "_" is taken as the locale, so "qtbase_zh_TW" gives "zh_TW".
        id = LanguageIdOfLocale(base.section(QLatin1Char('_'), 1));
    }
    return id;
}

bool CCodejockLanguageManger::ScanLanguageLibraries(const QString& folder)
{
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    libraries_.clear();
    const QStringList files = QDir(dir).entryList({QStringLiteral("qtbase_*.qm")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        const QString path = QDir(dir).filePath(f);
        const LANGID id = GetLanguageIdOfModule(path);
        if (id == 0)
            continue;
        // A second file for the same language replaces the first. languageId_ changes here
        // although nothing has been loaded yet.
        libraries_[id] = {CommandForLanguage(id), path};
        languageId_ = id;
    }
    return true;
}

bool CCodejockLanguageManger::LoadLanguageLibrary(const QString& path)
{
    if (module_ && QCoreApplication::instance() != nullptr)
        QCoreApplication::removeTranslator(module_.get());
    // The old translator goes before the new file is tried, so a failed load leaves none installed
    // and the language at 0.
    module_.reset();
    auto t = std::make_unique<QTranslator>();
    if (!t->load(path)) {
        languageId_ = 0;
        return false;
    }
    languageId_ = GetLanguageIdOfModule(path);
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::installTranslator(t.get());
    module_ = std::move(t);
    return true;
}

bool CCodejockLanguageManger::LoadForLanguage(LANGID language)
{
    // A language outside the table gets command 0, which no row has, so it comes back as 0. Both
    // early returns leave an earlier translator in place.
    const LANGID known = LanguageForCommand(CommandForLanguage(language));
    if (known == 0)
        return false;
    const auto it = libraries_.find(known);
    if (it == libraries_.end())
        return false;
    return LoadLanguageLibrary(it->second.path);
}

bool CCodejockLanguageManger::isLoaded() const
{
    return module_ != nullptr;
}
