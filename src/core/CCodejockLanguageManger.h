#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class QTranslator;

// The window toolkit's own texts (Qt's standard dialogs, buttons and
// shortcuts) in the program's language: Qt's translation files for the six
// languages of the table below, installed into the application.
class CCodejockLanguageManger {
public:
    using LANGID = std::uint16_t;
    struct LANGUAGE_DLL {
        int commandId = 0;   // from the table; 0 for a language not in it
        QString path;
    };

    CCodejockLanguageManger();
    ~CCodejockLanguageManger();

    // Records every "qtbase_*.qm" of the folder (Qt's translations folder
    // when empty) under its language; the last one found, in name order,
    // gives the current language.  Languages outside the table are
    // recorded with command 0 and never loaded.
    bool ScanLanguageLibraries(const QString& folder = QString());
    // Loads the file, installs it into the application and takes its language.
    bool LoadLanguageLibrary(const QString& path);
    // The start-up's step: the language through the table and back (so a
    // language outside it becomes 0), then its recorded file, if any.
    bool LoadForLanguage(LANGID language);

    LANGID languageId() const { return languageId_; }
    const std::map<LANGID, LANGUAGE_DLL>& libraries() const { return libraries_; }
    bool isLoaded() const;

    // The six-language table, first match in either direction; 0 when absent.
    static int CommandForLanguage(LANGID language);
    static LANGID LanguageForCommand(int command);
    // A locale name ("de", "zh_TW", "pt_BR") as a language id; 0 when unknown.
    static LANGID LanguageIdOfLocale(const QString& name);
    // The language a translation file is for; 0 when it cannot be read.
    static LANGID GetLanguageIdOfModule(const QString& path);

private:
    LANGID languageId_ = 0;
    std::unique_ptr<QTranslator> module_;
    std::map<LANGID, LANGUAGE_DLL> libraries_;
};
