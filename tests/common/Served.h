#pragma once

#include <QCoreApplication>

#include <chrono>
#include <future>

// Runs f on a thread of its own while this thread serves its events (the
// sockets a listener in the test answers on); f's result.
template <typename F> auto served(F f)
{
    auto result = std::async(std::launch::async, f);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return result.get();
}
