#pragma once

#include "common/TempDir.h"
#include "core/CGenericOptions.h"
#include "core/CObservable.h"
#include "core/COptions.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <vector>
#include <QWidget>

// Skin, colours, 96 DPI and a settings store in a private home for one test.
class LibraryFixture {
public:
    explicit LibraryFixture(int dpi = 96);
    ~LibraryFixture();

    void SetShowTabpageContainer(int value);

    TempHome home;
    COptions options;
};

// The codes of every notification a document sends.
class NotificationLog final : public CObserver {
public:
    void Notify(CObservable*, CObserverNotificationData* data) override
    {
        if (data)
            codes.push_back(data->code);
    }
    int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

// Takes the URLs the desktop services would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.push_back(url); }

public:
    std::vector<QUrl> urls;
};

// The picture readers the editor starts with, started once per program.
void StartPictureReaders();

class CMultiLanguage;
// A language file of the given text in use while this lives; the language
// before it is put back after.
class ScopedLanguageFile {
public:
    explicit ScopedLanguageFile(const QByteArray& text);
    ~ScopedLanguageFile();
    ScopedLanguageFile(const ScopedLanguageFile&) = delete;
    ScopedLanguageFile& operator=(const ScopedLanguageFile&) = delete;
    bool ok() const { return ok_; }

private:
    TempHome home_;
    std::shared_ptr<CMultiLanguage> before_;
    bool ok_ = false;
};

// The widget as painted, written under the module's test artifacts.
QImage SavePicture(QWidget& widget, const QString& name);
