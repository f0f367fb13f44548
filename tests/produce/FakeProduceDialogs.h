#pragma once

#include "produce/ProduceDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QStringList>
#include <QUrl>
#include <QWidget>

// Answers every question with the same word and keeps what was said.
struct FakeProduceDialogs : IProduceDialogs {
    bool answer = true;
    QString picked;
    QStringList warnings, questions, dimensions;
    void Warn(QWidget*, const QString& text) override { warnings << text; }
    bool AskYesNo(QWidget*, const QString& text) override
    {
        questions << text;
        return answer;
    }
    QString PickFolder(QWidget*, const QString&) override { return picked; }
    bool ConfirmDimensions(QWidget*, const QString& canvas, const QString& chosen) override
    {
        dimensions << canvas + QLatin1Char('|') + chosen;
        return answer;
    }
};

// Keeps a picture of the window under the build's test artifacts.
inline void KeepScreenshot(QWidget& w, const QString& name)
{
    QDir().mkpath(QStringLiteral(VELMORA_TEST_ARTIFACTS));
    w.grab().save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/%1.png").arg(name));
}

// Plays the desktop for one address scheme: keeps every address the
// program opens with it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString& scheme) : scheme_(scheme) { QDesktopServices::setUrlHandler(scheme_, this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QString scheme_;
};
