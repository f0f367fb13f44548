/*
 * Carries frames over a stream socket: a fixed FrameHeader, then as many payload bytes as it
 * states, with at most one descriptor sent along with the header. SendFrame and ReadFrame both
 * carry on after short transfers, and the read side polls before each receive against one
 * monotonic deadline that covers header and payload together. A transfer that fails partway leaves
 * the stream in the middle of a frame, so the socket is of no use for further frames. The
 * remaining functions create and seal shared blocks and copy records into and out of payloads.
 */
#include "plugins/IsolatedDecoderProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace isolation {

namespace {

// A stream socket may take only part of the bytes, so the loop goes on from where the last send
// stopped. A length of 0 succeeds without a send, which is how an empty payload passes.
bool sendAll(int socket, const std::uint8_t* bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(socket, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        length -= std::size_t(n);
    }
    return true;
}

// Waits until the socket has bytes (or the peer is gone); false on timeout.
bool waitReadable(int socket, std::int64_t deadlineMs)
{
    for (;;) {
        int timeout = -1;
        if (deadlineMs >= 0) {
            const std::int64_t left = deadlineMs - MonotonicMs();
            if (left <= 0)
                return false;
            // The cap keeps the cast within an int. If poll gives up after a capped wait, the loop
            // works out the time left again.
            timeout = int(std::min<std::int64_t>(left, 1 << 30));
        }
        pollfd p{socket, POLLIN, 0};
        const int r = ::poll(&p, 1, timeout);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return true; // the read that follows reports it
    }
}

// Reads exactly length bytes; the first read may take a descriptor.
ReadResult readAll(int socket, std::uint8_t* bytes, std::size_t length, int* fd, std::int64_t deadlineMs)
{
    while (length > 0) {
        if (!waitReadable(socket, deadlineMs))
            return ReadResult::TimedOut;
        iovec io{bytes, length};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        if (fd) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
        }
        const ssize_t n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        // EAGAIN goes back to the wait, where the deadline is checked again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return ReadResult::PeerGone;
        if (fd) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int))) {
                    int received = -1;
                    std::memcpy(&received, CMSG_DATA(c), sizeof received);
                    // A later descriptor replaces an earlier one, which is closed here so that it
                    // does not leak.
                    if (*fd >= 0)
                        ::close(*fd);
                    *fd = received;
                }
            if (message.msg_flags & MSG_CTRUNC)
                return ReadResult::Malformed;
        }
        bytes += n;
        length -= std::size_t(n);
    }
    return ReadResult::Ok;
}

} // namespace

std::int64_t MonotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    // For example, 2 s and 345678901 ns give 2345.
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool SendFrame(int socket, Op op, std::int32_t result, const void* payload, std::size_t length, int fd)
{
    FrameHeader header{std::uint32_t(op), result, length};
    iovec io{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do
        n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    // The descriptor went with the first bytes; the rest follows plainly.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&header);
    // The header has 16 bytes: if sendmsg took 10, the first call sends the other 6 before the
    // payload follows.
    return sendAll(socket, bytes + n, sizeof header - std::size_t(n)) &&
           sendAll(socket, static_cast<const std::uint8_t*>(payload), length);
}

bool SendFrame(int socket, Op op, std::int32_t result, const std::vector<std::uint8_t>& payload, int fd)
{
    return SendFrame(socket, op, result, payload.data(), payload.size(), fd);
}

ReadResult ReadFrame(int socket, FrameHeader* header, std::vector<std::uint8_t>* payload, int* fd,
                     std::int64_t deadlineMs)
{
    if (fd)
        *fd = -1;
    payload->clear();
    const ReadResult r = readAll(socket, reinterpret_cast<std::uint8_t*>(header), sizeof *header, fd, deadlineMs);
    if (r != ReadResult::Ok)
        return r;
    // The peer chose this length, so it is checked before the payload is sized by it; exactly 64
    // MiB still passes.
    if (header->length > kMaxPayload)
        return ReadResult::Malformed;
    payload->resize(std::size_t(header->length));
    return readAll(socket, payload->data(), payload->size(), nullptr, deadlineMs);
}

int CreateSharedBlock(const char* name, std::uint64_t size)
{
    const int fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, off_t(size)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SealSize(int fd)
{
    // F_SEAL_SEAL also fixes the set of seals. The contents stay writable, since no write seal is
    // added.
    return ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0;
}

bool IsSizeSealed(int fd)
{
    const int seals = ::fcntl(fd, F_GET_SEALS);
    return seals >= 0 && (seals & F_SEAL_SHRINK);
}

void Append(std::vector<std::uint8_t>* out, const void* bytes, std::size_t length)
{
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    out->insert(out->end(), b, b + length);
}

bool ReadRecord(const std::vector<std::uint8_t>& payload, std::size_t offset, void* out, std::size_t length)
{
    // Comparing the offset first keeps the subtraction from wrapping. With 10 bytes, offset 8 and
    // length 4, only 2 are left and the read is refused.
    if (offset > payload.size() || payload.size() - offset < length)
        return false;
    std::memcpy(out, payload.data() + offset, length);
    return true;
}

} // namespace isolation
