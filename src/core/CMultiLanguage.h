#pragma once

#include <QString>
#include <memory>

// Every user-visible text is looked up when it is shown, by section and key,
// with the English text of the call site as the default.
class CMultiLanguage {
public:
    CMultiLanguage();

    // Sets the language folder to "Languages" beside the program.  False
    // (and nothing changed) when the program's path has no folder part.
    bool InitLanguageFolder();
    bool InitLanguageFolder(const QString& programPath);
    // The rest of start-up: the language code and the editor's file name.
    void FinishStartup(const QString& fileName = QStringLiteral("videoeditor.ini"));

    QString GetString(const QString& section, const QString& key, const QString& defaultText) const;

    QString languageFolder() const { return languageFolder_; }
    QString languageCode() const { return languageCode_; }
    QString fileName() const { return fileName_; }
    QString filePath() const { return filePath_; }

    // The process-wide instance the application creates at start-up.
    static std::shared_ptr<CMultiLanguage> Instance();
    static void SetInstance(std::shared_ptr<CMultiLanguage> instance);

private:
    QString languageFolder_;
    QString languageCode_;
    QString fileName_;
    QString filePath_;
};

// Short form for call sites: the text from the application's language file.
QString LoadLangString(const QString& section, const QString& key, const QString& defaultText);
// The two limits into a range text: "%1"/"%2" as our language files write
// them, or the two printf places of older files, in order.
QString FillRangeText(QString text, const QString& low, const QString& high);
