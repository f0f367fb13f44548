#include "core/CMultiLanguage.h"

#include "platform/IniProfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <mutex>

namespace {
std::mutex g_instanceMutex; // guards g_multiLanguageInstance
std::shared_ptr<CMultiLanguage> g_multiLanguageInstance;
} // namespace

CMultiLanguage::CMultiLanguage()
    : languageCode_(QStringLiteral("en")), fileName_(QStringLiteral("1English.ini"))
{
}

bool CMultiLanguage::InitLanguageFolder()
{
    return InitLanguageFolder(QCoreApplication::applicationFilePath());
}

bool CMultiLanguage::InitLanguageFolder(const QString& programPath)
{
    const qsizetype slash = programPath.lastIndexOf(u'/');
    if (slash <= 0)
        return false;
    languageFolder_ = programPath.left(slash) + QStringLiteral("/Languages");
    filePath_ = languageFolder_ + u'/' + fileName_;
    return true;
}

void CMultiLanguage::FinishStartup(const QString& fileName)
{
    languageCode_ = QStringLiteral("en");
    fileName_ = fileName;
    filePath_ = languageFolder_ + u'/' + fileName_;
}

QString CMultiLanguage::GetString(const QString& section, const QString& key, const QString& defaultText) const
{
    return platform::IniProfile::getString(filePath_, section, key, defaultText);
}

std::shared_ptr<CMultiLanguage> CMultiLanguage::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_multiLanguageInstance;
}

void CMultiLanguage::SetInstance(std::shared_ptr<CMultiLanguage> instance)
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_multiLanguageInstance = std::move(instance);
}

QString LoadLangString(const QString& section, const QString& key, const QString& defaultText)
{
    if (auto lang = CMultiLanguage::Instance())
        return lang->GetString(section, key, defaultText);
    return platform::truncateText(defaultText, platform::IniProfile::kDefaultBufferChars - 1);
}

QString FillRangeText(QString text, const QString& low, const QString& high)
{
    if (text.contains(QStringLiteral("%1")))
        return text.arg(low, high);
    for (const QString& value : {low, high}) {
        static const QRegularExpression place(QStringLiteral("%[-+ #0-9.]*l?[dfi]"));
        const QRegularExpressionMatch m = place.match(text);
        if (m.hasMatch())
            text.replace(m.capturedStart(), m.capturedLength(), value);
    }
    return text;
}
