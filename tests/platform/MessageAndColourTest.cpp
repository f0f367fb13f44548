/*
 * Checks the conversion between QColor and a packed colour integer that keeps red in its low byte,
 * and the delivery of numbered messages to a QObject as Qt events. A sent message runs the handler
 * before the call returns and hands back its result; a posted one waits in the receiver's queue.
 */
#include "platform/Colorref.h"
#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

struct Receiver : QObject {
    std::vector<unsigned> ids;
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(e);
            ids.push_back(m->id());
            // The sum comes back as the sender's return value, so 2 and 3 giving 5 shows both
            // parameters arrived.
            m->setResult(m->wParam() + m->lParam());
            return true;
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(Colorref, ConvertsBothWays)
{
    const platform::COLORREF border = 0x695A49; // blue 0x69, green 0x5A, red 0x49
    const QColor c = platform::colorFromColorref(border);
    EXPECT_EQ(c.red(), 0x49);
    EXPECT_EQ(c.green(), 0x5A);
    EXPECT_EQ(c.blue(), 0x69);
    EXPECT_EQ(platform::colorrefFromColor(c), border);
    EXPECT_EQ(platform::makeColorref(0xD3, 0x8A, 0x36), 0x368AD3u);
}

TEST(MessageEvent, SentIsImmediatePostedIsQueued)
{
    Receiver r;
    EXPECT_EQ(platform::sendMessage(&r, 1246, 2, 3), 5);
    EXPECT_EQ(r.ids, std::vector<unsigned>{1246});

    std::thread worker([&] { platform::postMessage(&r, 3024, 0, 0); });
    // Joining first means the post has finished, so an unchanged size can only mean the message is
    // still queued.
    worker.join();
    EXPECT_EQ(r.ids.size(), 1u); // not delivered until the receiver's loop runs
    QCoreApplication::sendPostedEvents(&r);
    EXPECT_EQ(r.ids, (std::vector<unsigned>{1246, 3024}));
    EXPECT_FALSE(platform::postMessage(nullptr, 1));
}
