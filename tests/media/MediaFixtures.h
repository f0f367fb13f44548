#pragma once

#include "common/TempDir.h"
#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CPlugInManager;

// Generated media for one test program: made once with ffmpeg's lavfi
// sources, tiny and quick.
struct MediaSet {
    QString dir;
    QString videoWithSound, videoSilent, videoRotated, audioWav, audioMp3, soundOnlyMp4, png, jpg, bmp, gif,
        garbageMp4, textFile, folder, missing;
    bool ok = false;
};
const MediaSet& Media();
// The image plug-ins from the folder beside the program.
void UsePlugIns();

// Records the media messages posted to it.
class MessageSink : public QObject {
public:
    struct Message {
        unsigned id;
        std::intptr_t wParam, lParam;
    };
    std::vector<Message> messages;
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(e);
            messages.push_back({m->id(), m->wParam(), m->lParam()});
            return true;
        }
        return QObject::event(e);
    }
    int count(unsigned id) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.id == id;
        return n;
    }
};

// Runs the event loop until the condition holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int seconds = 30)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QCoreApplication::processEvents();
    return true;
}
