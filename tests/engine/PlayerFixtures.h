#pragma once

#include "engine/KerboVECell.h"
#include "engine/KerboVEOptions.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Timelines and a stalling web server for the player tests.
namespace playerfixtures {

struct CellSpec {
    CellSpec(QString p = {}, double b = 0, double d = 1, double sb = 0, double sp = 1,
             int32_t t = KerboVE::CellMediaType::PictureAndSound, int32_t r = 0,
             std::vector<KerboVE::KerboVEFreezeFrame> f = {})
        : path(std::move(p)), begin(b), duration(d), sourceBegin(sb), speed(sp), type(t), rotation(r),
          freezes(std::move(f))
    {
    }
    QString path;
    double begin = 0;
    double duration = 1;
    double sourceBegin = 0;
    double speed = 1;
    int32_t type = KerboVE::CellMediaType::PictureAndSound;
    int32_t rotation = 0;
    std::vector<KerboVE::KerboVEFreezeFrame> freezes;
    QString maskPath; // a mask cell over the same stretch
};

// One engine layer per inner list.
KerboVE::KerboVERef<KerboVE::KerboVELayerPlayOption>
makeOption(const std::vector<std::vector<CellSpec>>& layers, double fps, float scale = 1.0f, double duration = 0);

// Serves one file over HTTP on 127.0.0.1 (ranges understood), but sends no
// byte at or past `stallAt`: the connection then stays open and silent,
// like a network share that stopped answering.
class StallingServer {
public:
    StallingServer(QString path, int64_t stallAt);
    ~StallingServer();
    QString url() const;
    // Blocks (bounded) until a request has reached the stall point.
    bool waitForStall(int seconds);

private:
    void serve();
    void answer(int fd);

    QByteArray bytes_;
    int64_t stallAt_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_; // guards stalled_, clients_
    std::condition_variable changed_;
    bool stalled_ = false;
    std::vector<std::thread> clients_;
    std::thread thread_;
};

} // namespace playerfixtures
