/*
 * Builds play options from nested lists of cell specs, and runs a small HTTP server on the
 * loopback address that falls silent partway through a file. The server's constructor loads the
 * file, listens and starts an accept thread, which gives each connection a thread of its own.
 * Those threads send bytes up to the stall point, record the stall under the mutex and wake
 * whoever waits for it. They then hold their connection until the destructor raises the stop flag,
 * which the polling loops look at about every 50 ms.
 */
#include "PlayerFixtures.h"

#include "MediaFixtures.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

using namespace KerboVE;

namespace playerfixtures {

KerboVERef<KerboVELayerPlayOption> makeOption(const std::vector<std::vector<CellSpec>>& layers, double fps,
                                              float scale, double duration)
{
    auto option = KerboVERef<KerboVELayerPlayOption>::adopt(CreateLayerPlayOption());
    option->SetWidth(4096);
    option->SetHeight(4096);
    option->SetFrameRate(fps);
    option->SetPreviewScale(scale);
    option->SetDuration(duration);
    // The setters take bare pointers, so `keep` and `cellKeep` hold the references until SetLayers
    // and SetCells have been called.
    std::vector<KerboVERef<KerboVELayer>> keep;
    std::vector<KerboVELayer*> raw;
    for (const auto& cells : layers) {
        auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
        std::vector<KerboVERef<KerboVECell>> cellKeep;
        std::vector<KerboVECell*> cellRaw;
        for (const CellSpec& spec : cells) {
            // Shared by a cell and its mask, so both get the same begin, duration, source begin,
            // speed and freezes; rotation is set on the cell alone.
            auto make = [&](const QString& path, int32_t type) {
                auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
                media->SetMediaType(type);
                media->SetPath(fixtures::u16(path));
                media->SetSourceBegin(spec.sourceBegin);
                auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
                cell->SetBegin(spec.begin);
                cell->SetDuration(spec.duration);
                cell->SetSpeed(spec.speed);
                cell->SetCellMedia(media.get());
                cell->SetFreezeFrames(spec.freezes);
                return cell;
            };
            auto cell = make(spec.path, spec.type);
            cell->SetRotation(spec.rotation);
            if (!spec.maskPath.isEmpty()) {
                auto mask = make(spec.maskPath, CellMediaType::Picture);
                mask->SetMaskFlag(true);
                cell->SetMaskCell(mask.get());
            }
            cellRaw.push_back(cell.get());
            cellKeep.push_back(cell);
        }
        layer->SetCells(cellRaw);
        raw.push_back(layer.get());
        keep.push_back(layer);
    }
    option->SetLayers(raw);
    return option;
}

// Port 0 lets the kernel pick a free one, read back with getsockname. If listening fails, no
// thread starts and port_ stays 0.
StallingServer::StallingServer(QString path, int64_t stallAt) : stallAt_(stallAt)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        bytes_ = f.readAll();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0)
        return;
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
}

StallingServer::~StallingServer()
{
    // The accept thread is joined first, so no client can be added after the swap. Clients are
    // joined without the lock, since one reaching its stall point still needs it.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    std::vector<std::thread> clients;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clients.swap(clients_);
    }
    for (auto& t : clients)
        t.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

QString StallingServer::url() const { return QString("http://127.0.0.1:%1/clip.mp4").arg(port_); }

// False on timeout. stalled_ is never reset, so after the first stall later calls return at once.
bool StallingServer::waitForStall(int seconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return stalled_; });
}

void StallingServer::serve()
{
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.emplace_back([this, fd] { answer(fd); });
    }
}

void StallingServer::answer(int fd)
{
    std::string request;
    char buf[2048];
    while (request.find("\r\n\r\n") == std::string::npos && !stopping_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        request.append(buf, size_t(n));
    }
    int64_t from = 0;
    // Only the start of the range is used: "bytes=1000-1999" gives 1000, as strtoll stops at the
    // dash, and the reply runs to the file's end.
    const size_t range = request.find("Range: bytes=");
    if (range != std::string::npos)
        from = std::strtoll(request.c_str() + range + 13, nullptr, 10);
    const int64_t total = bytes_.size();
    from = std::clamp<int64_t>(from, 0, total);
    std::string head = from > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    head += "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\n";
    head += "Content-Length: " + std::to_string(total - from) + "\r\n";
    if (from > 0)
        head += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(total - 1) + "/" +
                std::to_string(total) + "\r\n";
    head += "Connection: close\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // With 1000 bytes and a stall at 600, a request from 0 gets 600 bytes and one from 800 gets
    // none, though Content-Length promises the rest. A stall point at or past the end lets the
    // whole file through.
    const int64_t until = std::max(from, std::min(total, stallAt_));
    int64_t at = from;
    while (at < until && !stopping_) {
        // MSG_NOSIGNAL turns a client's hang-up into an error return, where SIGPIPE would end the
        // test program.
        const ssize_t n = ::send(fd, bytes_.constData() + at, size_t(std::min<int64_t>(65536, until - at)), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        at += n;
    }
    if (at < total) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stalled_ = true;
        }
        changed_.notify_all();
        while (!stopping_) // silent, connection held open
            ::poll(nullptr, 0, 50);
    }
    ::close(fd);
}

} // namespace playerfixtures
