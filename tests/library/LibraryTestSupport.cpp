/*
 * Prepares the process-wide state the library tests run against and takes it down again. The DPI,
 * skin, colours, options instance and language are globals, so the objects here install their own
 * on construction, and the destructors put back the earlier language, no options instance and 96
 * DPI.
 */
#include "LibraryTestSupport.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QDir>
#include <mutex>

LibraryFixture::LibraryFixture(int dpi)
{
    CDpiHelper::SetDpiForTesting(dpi, dpi);
    CSkinResources::ResetForTesting();
    CColorScheme::ResetForTesting();
    CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
    CSkinResources::Initialize(0);
    COptions::SetInstance(&options);
}

LibraryFixture::~LibraryFixture()
{
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while options still exists.
    COptions::SetInstance(nullptr);
    CDpiHelper::SetDpiForTesting(96, 96);
}

void LibraryFixture::SetShowTabpageContainer(int value)
{
    COptionsGroupLock<CGenericOptions> g(options.GetGenericOptions());
    g->showTabpageContainer = value;
}

void StartPictureReaders()
{
    static std::once_flag started;
    std::call_once(started, [] { StartImagePlugIns(CPlugInManager::Instance()); });
}

QImage SavePicture(QWidget& widget, const QString& name)
{
    QImage image = widget.grab().toImage();
    const QString folder = QStringLiteral(VELMORA_TEST_ARTIFACTS);
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

ScopedLanguageFile::ScopedLanguageFile(const QByteArray& text) : before_(CMultiLanguage::Instance())
{
    auto language = std::make_shared<CMultiLanguage>();
    // On failure ok_ stays false and the language instance is untouched; the destructor then
    // merely sets the same instance again.
    if (!language->InitLanguageFolder(home_.file(QStringLiteral("program/velmora-editor"))))
        return;
    language->FinishStartup(QStringLiteral("videoeditor.ini"));
    CMultiLanguage::SetInstance(language);
    ok_ = writeTestFile(language->filePath(), text);
}

ScopedLanguageFile::~ScopedLanguageFile()
{
    CMultiLanguage::SetInstance(before_);
}
