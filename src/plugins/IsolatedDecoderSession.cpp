/*
 * Starts a helper process on one end of a socket pair and turns each decoder call into a request
 * and a reply over the other end. The public calls take mutex_ and the private ones rely on it
 * being held. Requests go through exchange(), which logs the lines that precede a reply and hands
 * a dead, late or nonsensical helper to fail(). That sets failed_ for good, reaps the process and
 * closes the socket, so later requests return kFailed at once. Reply records are length-checked,
 * and the pointers handed to callers lead to this session's members or to a page mapped here.
 */
#include "plugins/IsolatedDecoderSession.h"

#include "plugins/IsolatedDecoderProtocol.h"
#include "plugins/MappedPageBlocks.h"
#include "platform/Trace.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace isolation;

namespace {

// The largest page a helper may hand back: the biggest picture the host
// takes, at 64 bits, with a header and a colour table.
constexpr std::uint64_t kMaxPageBytes = std::uint64_t(kMaxPicturePixels) * 8 + 40 + 1024;
// How long a helper that was asked to end, or that closed its socket, is
// given to do so before it is killed.
constexpr int kEndingMs = 2000;
// The helper's exit code for a plug-in entry that threw.
constexpr int kHelperThrew = 4;

// Closes whatever descriptor it holds when the scope ends, so early returns need no cleanup; -1
// stands for none.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The signals a process gets from its own faults; any other one came from
// outside (a kill, a logout, the out-of-memory killer).
bool isFaultSignal(int sig)
{
    switch (sig) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
        return true;
    default:
        return false;
    }
}

bool stoppedFromOutside(int status)
{
    return WIFSIGNALED(status) && !isFaultSignal(WTERMSIG(status));
}

// The order of the tests matters: signals from outside are taken out first, so the second test
// sees fault signals only, and the exit code of a throwing plug-in is named before the general
// exit text.
QString statusText(int status)
{
    if (stoppedFromOutside(status))
        return QStringLiteral("the decoder's helper was stopped from outside (%1)")
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    if (WIFSIGNALED(status))
        return QStringLiteral("the decoder crashed (%1)").arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    if (WIFEXITED(status) && WEXITSTATUS(status) == kHelperThrew)
        return QStringLiteral("the decoder failed with an exception");
    if (WIFEXITED(status))
        return QStringLiteral("the decoder's helper ended unexpectedly (exit code %1)").arg(WEXITSTATUS(status));
    return QStringLiteral("the decoder's helper ended unexpectedly");
}

// pwrite takes its offset from done and leaves the descriptor's file position alone. A single
// write is offered at most 1 GiB, so 2.5 GiB takes at least three.
bool writeAll(int fd, const std::uint8_t* bytes, std::uint64_t size)
{
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, std::size_t(std::min<std::uint64_t>(size - done, 1 << 30)),
                                   off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::uint64_t(n);
    }
    return true;
}

// Lays out the optional ask, the request, a 32-bit count of UTF-16 units and the units themselves.
// The settings pointer is cleared in the copy because it means nothing in another process.
// Settings of "ab" add a count of 2 and 4 bytes; null settings add a count of 0.
std::vector<std::uint8_t> requestPayload(const PageDecodeRequest* request, const PageDecodeAsk* ask = nullptr)
{
    PageDecodeRequest copy = *request;
    copy.settings = nullptr;
    std::u16string settings;
    if (request->settings)
        settings = request->settings;
    std::vector<std::uint8_t> payload;
    if (ask)
        AppendRecord(&payload, *ask);
    AppendRecord(&payload, copy);
    AppendRecord(&payload, std::uint32_t(settings.size()));
    Append(&payload, settings.data(), settings.size() * 2);
    return payload;
}

void logHelperLine(std::int32_t level, const std::vector<std::uint8_t>& text)
{
    // The cut is made on this side too, whatever length the helper sent.
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char*>(text.data()), qsizetype(std::min(text.size(), kMaxLogLine)));
    if (level == kPlugInLogFailure)
        platform::traceFailure(line);
    else
        platform::traceWarning(line);
}

} // namespace

std::unique_ptr<IsolatedDecoderSession> IsolatedDecoderSession::Launch(const QString& helperPath,
                                                                       const QString& plugInPath,
                                                                       const PlugInInitBlock& block, int timeoutMs,
                                                                       QString* reason)
{
    auto failWith = [&](const QString& why) {
        if (reason)
            *reason = why;
        return nullptr;
    };
    int pair[2];
    // Close-on-exec on both ends leaves the helper only the duplicate made for kHelperSocket. If
    // it inherited this side's end as well, it would hold its own connection open and never read
    // the end of its input.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return failWith(QStringLiteral("no socket for the decoder's helper: %1").arg(QString::fromLocal8Bit(::strerror(errno))));
    int childEnd = pair[1];
    if (childEnd == kHelperSocket) {
        // dup2 onto itself would keep the close-on-exec flag.
        childEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperSocket + 1);
        ::close(pair[1]);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, childEnd, kHelperSocket);
    ::posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited across a spawn, so the helper gets an empty mask
    // and default actions, whatever the editor has set for itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own: the terminal's Ctrl+C and a signal to the
    // editor's group stop the editor, which then ends its helpers; they are
    // never the decoder's fault.
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    QByteArray helper = QFile::encodeName(helperPath);
    QByteArray plugIn = QFile::encodeName(plugInPath);
    char* argv[] = {helper.data(), plugIn.data(), nullptr};
    pid_t pid = -1;
    // childEnd is negative when the duplication above failed. EBADF then stands in for the spawn
    // error, so that both failures share the cleanup below.
    const int spawned = childEnd < 0 ? EBADF : ::posix_spawn(&pid, helper.constData(), &actions, &attributes, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    // With this copy left open, the end of the helper would not show up as the end of the stream.
    if (childEnd >= 0)
        ::close(childEnd);
    if (spawned != 0) {
        ::close(pair[0]);
        return failWith(QStringLiteral("the decoder's helper %1 cannot be started: %2")
                            .arg(helperPath, QString::fromLocal8Bit(::strerror(spawned))));
    }
    // From here on the session owns the process and the socket, and its destructor ends both on
    // the early returns below.
    std::unique_ptr<IsolatedDecoderSession> session(new IsolatedDecoderSession(pid, pair[0], timeoutMs, helperPath));
    std::vector<std::uint8_t> payload;
    AppendRecord(&payload, block);
    std::vector<std::uint8_t> reply;
    std::int32_t started;
    {
        // exchange() needs the mutex held, but Failed() and FailureReason() take it themselves.
        // The scope has to end before they are called, or this thread would deadlock.
        std::lock_guard<std::mutex> lock(session->mutex_);
        started = session->exchange(std::uint32_t(Op::Start), payload, -1, &reply, nullptr);
    }
    if (session->Failed())
        return failWith(session->FailureReason());
    // The helper itself answered properly here, so the session has not failed; it is dropped
    // because its plug-in refused to start.
    if (started != 0)
        return failWith(QStringLiteral("the decoder plug-in %1 did not start in its helper (%2)").arg(plugInPath).arg(started));
    return session;
}

IsolatedDecoderSession::IsolatedDecoderSession(pid_t pid, int socket, int timeoutMs, const QString& helperPath)
    : pid_(pid), socket_(socket), timeoutMs_(std::max(1, timeoutMs)), helperPath_(helperPath)
{
}

IsolatedDecoderSession::~IsolatedDecoderSession()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (inputFd_ >= 0)
        ::close(inputFd_);
    if (socket_ >= 0)
        ::close(socket_); // the helper reads the end of its input and ends
    socket_ = -1;
    // After a failure reap() has already collected the process and set pid_ to -1, so nothing is
    // left to wait for.
    if (pid_ <= 0)
        return;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_)
        return;
    // A helper still freeing a large picture is not waited for here; a
    // thread of its own reaps it, killing it when it takes too long.
    const pid_t pid = pid_;
    // The thread takes the process id by value because the session is gone by the time it runs.
    // Any result of waitpid other than 0 ends it: the helper was reaped or there is no such child.
    std::thread([pid] {
        const std::int64_t until = MonotonicMs() + kEndingMs;
        int s = 0;
        while (MonotonicMs() < until) {
            if (::waitpid(pid, &s, WNOHANG) != 0)
                return;
            ::usleep(2000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &s, 0);
    }).detach();
}

bool IsolatedDecoderSession::InputChanged() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat now{};
    // With a copied block inputFd_ is -1 and the answer is false. The check goes through the open
    // descriptor, so it notices a file rewritten or truncated in place, but not another file put
    // under the same name.
    return inputFd_ >= 0 && (::fstat(inputFd_, &now) != 0 || now.st_size != inputStat_.st_size ||
                             now.st_mtim.tv_sec != inputStat_.st_mtim.tv_sec ||
                             now.st_mtim.tv_nsec != inputStat_.st_mtim.tv_nsec);
}

bool IsolatedDecoderSession::Failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

bool IsolatedDecoderSession::FileAtFault() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_ && atFault_;
}

bool IsolatedDecoderSession::IsReusable()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || imageOpen_ || pid_ <= 0 || socket_ < 0)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != 0) {
        pid_ = -1; // gone, and reaped here: its id may be another's soon
        return false;
    }
    // An idle helper says nothing: bytes or a hang-up mean it is ending.
    pollfd p{socket_, POLLIN, 0};
    // A zero timeout makes this a mere look at the socket. A hang-up counts as an event even
    // though only POLLIN is asked for, so a result of 0 means quiet and still connected.
    return ::poll(&p, 1, 0) == 0;
}

QString IsolatedDecoderSession::FailureReason() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
}

// Polls for the helper's end for up to waitMs, then kills it and waits without a bound. The caller
// holds mutex_ and has set reason_, atFault_ and killedHere_, which are read or adjusted here.
void IsolatedDecoderSession::reap(int waitMs)
{
    if (pid_ <= 0)
        return;
    int status = 0;
    const std::int64_t until = MonotonicMs() + waitMs;
    pid_t r;
    while ((r = ::waitpid(pid_, &status, WNOHANG)) == 0 && MonotonicMs() < until)
        ::usleep(1000);
    if (r == 0) {
        ::kill(pid_, SIGKILL);
        // Without this mark the SIGKILL just sent would look like a signal from outside and clear
        // the file's blame.
        killedHere_ = true;
        r = ::waitpid(pid_, &status, 0);
    }
    if (r == pid_) {
        // A reason given by fail() stands; only an empty one, as for a closed socket, is filled
        // from the exit status. A SIGSEGV then reads as a crash and keeps atFault_, while a
        // logout's SIGTERM clears it.
        if (reason_.isEmpty())
            reason_ = statusText(status);
        // Killed by us at the time bound, it is the file's; killed by
        // someone else meanwhile, it is not.
        if (stoppedFromOutside(status) && !killedHere_)
            atFault_ = false;
    }
    // The id may be reused once the child is reaped, so it must not be signalled or waited for
    // again.
    pid_ = -1;
}

// The fields are set before reap(), which depends on them. With kill the process is ended first,
// so a hung helper costs no further wait; without it the helper has kEndingMs to finish ending by
// itself.
void IsolatedDecoderSession::fail(const QString& why, bool kill, bool atFault)
{
    failed_ = true;
    atFault_ = atFault;
    killedHere_ = kill;
    reason_ = why;
    if (kill && pid_ > 0)
        ::kill(pid_, SIGKILL);
    reap(kEndingMs);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

std::int32_t IsolatedDecoderSession::malformed()
{
    // An answer that breaks the protocol is blamed on the image, and the helper is killed because
    // its stream can no longer be followed.
    fail(QStringLiteral("the decoder's helper answered with a malformed reply"), true, true);
    return kFailed;
}

// The caller holds mutex_. The return value is the helper's own result, or kFailed when the
// session has failed, and a descriptor that came with the reply goes to *replyFd or is closed.
std::int32_t IsolatedDecoderSession::exchange(std::uint32_t op, const std::vector<std::uint8_t>& payload, int fd,
                                              std::vector<std::uint8_t>* reply, int* replyFd)
{
    if (replyFd)
        *replyFd = -1;
    if (failed_)
        return kFailed;
    FrameHeader header{};
    int received = -1;
    // A send that fails leaves this value in place, so it is treated like a helper that ended
    // while its answer was awaited.
    ReadResult r = ReadResult::PeerGone;
    std::int64_t deadline = 0;
    if (SendFrame(socket_, Op(op), 0, payload, fd)) {
        // One deadline covers the log lines and the reply together, so a helper that keeps logging
        // cannot extend its time.
        deadline = MonotonicMs() + timeoutMs_;
        r = ReadFrame(socket_, &header, reply, &received, deadline);
    }
    // The helper's warnings and failures come ahead of its reply, the
    // plug-in's reason for a result too, and so they are logged also when
    // the helper ends without one.
    for (std::size_t lines = 0; r == ReadResult::Ok && header.op == std::uint32_t(Op::Log); ++lines) {
        if (received >= 0)
            ::close(received);
        received = -1;
        // lines counts from 0, so 33 log frames pass: 32 kept lines and the one that counts the
        // rest. The 34th arrives with lines at 33 and breaks the protocol.
        if (lines > kMaxLogLinesPerReply)
            return malformed();
        logHelperLine(header.result, *reply);
        r = ReadFrame(socket_, &header, reply, &received, deadline);
    }
    switch (r) {
    case ReadResult::Ok:
        break;
    case ReadResult::PeerGone:
        fail(QString(), false, true); // the helper's end tells why, and whose fault it is
        return kFailed;
    case ReadResult::TimedOut:
        fail(QStringLiteral("the decoder did not finish within %1 seconds").arg(double(timeoutMs_) / 1000.0), true,
             true);
        return kFailed;
    case ReadResult::Malformed:
        return malformed();
    }
    // A reply must name the operation it answers. Any other one means that the two sides are out
    // of step, and later replies could not be matched either.
    if (header.op != op) {
        if (received >= 0)
            ::close(received);
        fail(QStringLiteral("the decoder's helper answered another request"), true, true);
        return kFailed;
    }
    if (replyFd)
        *replyFd = received;
    else if (received >= 0)
        ::close(received);
    return header.result;
}

std::int32_t IsolatedDecoderSession::Open(const ImageOpenRecord& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t size = request.data ? request.dataSize : 0;
    // The size shrinks to what readBytes reports as available: with 1000 bytes stated and 600
    // available, only 600 are sent on.
    if (size && request.readBytes) {
        std::uint64_t available = 0;
        request.readBytes(request.source, size, &available, nullptr);
        size = std::min(size, available);
    }
    const QString name = request.name ? QString::fromUtf16(request.name) : QString();
    FdCloser data{-1};
    if (size && !(request.flags & kOpenNameIsNotFile) && name.contains(u'/')) {
        // The file itself, when it is what the bytes are: the helper maps it
        // rather than a copy of it.
        data.fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st{};
        // Only a regular file with exactly the expected size is passed on; otherwise the bytes are
        // copied into a shared block below.
        if (data.fd >= 0 && (::fstat(data.fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != size)) {
            ::close(data.fd);
            data.fd = -1;
        }
        if (data.fd >= 0) {
            // data closes its descriptor when Open returns, so InputChanged() needs a duplicate of
            // its own, with the stat taken now as the state to compare with.
            inputFd_ = ::fcntl(data.fd, F_DUPFD_CLOEXEC, 0);
            inputStat_ = st;
        }
    }
    if (size && data.fd < 0) {
        data.fd = CreateSharedBlock("velmora-picture", size);
        // Returning -1 here concerns this image only: nothing was sent, so the session has not
        // failed and the helper can still take another.
        if (data.fd < 0 || !writeAll(data.fd, request.data, size))
            return -1;
    }
    const QByteArray narrow = name.toUtf8();
    OpenPayload p{};
    p.flags = request.flags;
    // The two counts differ for names outside ASCII: "é.x" has 3 UTF-16 units but 4 UTF-8 bytes.
    // The units go first and the bytes after them.
    p.nameUnits = std::uint32_t(name.size());
    p.nameBytes = std::uint32_t(narrow.size());
    p.dataSize = size;
    std::vector<std::uint8_t> payload;
    AppendRecord(&payload, p);
    Append(&payload, name.utf16(), std::size_t(name.size()) * 2);
    Append(&payload, narrow.constData(), std::size_t(narrow.size()));
    std::vector<std::uint8_t> reply;
    const std::int32_t r = exchange(std::uint32_t(Op::Open), payload, data.fd, &reply, nullptr);
    // A refused image counts as not open, which keeps the helper reusable without a Close.
    imageOpen_ = r == 0 && !failed_;
    if (!imageOpen_)
        forgetInput();
    return r;
}

void IsolatedDecoderSession::forgetInput()
{
    if (inputFd_ >= 0)
        ::close(inputFd_);
    // Resetting it keeps the destructor from closing the number a second time, and InputChanged()
    // then answers false.
    inputFd_ = -1;
}

std::int32_t IsolatedDecoderSession::GetImageInfo(ImageInfoRecord* info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> payload, reply;
    ImageInfoRecord copy = *info;
    copy.hostBlock = nullptr;
    AppendRecord(&payload, copy);
    const std::int32_t r = exchange(std::uint32_t(Op::ImageInfo), payload, -1, &reply, nullptr);
    // failed_ is tested rather than r, because a helper's own result could equal kFailed.
    if (failed_)
        return kFailed;
    // The record has to be there even when the result is an error. *info is written only after
    // this check, so a failed call leaves it as it was.
    if (!ReadRecord(reply, 0, &copy, sizeof copy))
        return malformed();
    copy.hostBlock = nullptr; // nothing of the helper's memory is the host's
    *info = copy;
    return r;
}

std::int32_t IsolatedDecoderSession::GetPageInfo(std::uint32_t page, PageInfoRecord* info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> payload, reply;
    PageInfoRecord copy = *info;
    copy.hostBlock = nullptr;
    AppendRecord(&payload, page);
    // The page number goes ahead of the record in the request, but the reply holds the record
    // alone.
    AppendRecord(&payload, copy);
    const std::int32_t r = exchange(std::uint32_t(Op::PageInfo), payload, -1, &reply, nullptr);
    if (failed_)
        return kFailed;
    if (!ReadRecord(reply, 0, &copy, sizeof copy))
        return malformed();
    copy.hostBlock = nullptr;
    *info = copy;
    return r;
}

std::int32_t IsolatedDecoderSession::IsAutoRotated()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> reply;
    return exchange(std::uint32_t(Op::AutoRotated), {}, -1, &reply, nullptr);
}

std::int32_t IsolatedDecoderSession::GetPageIccProfile(std::uint32_t page, std::vector<std::uint8_t>* profile,
                                                      std::uint64_t* statedSize)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> payload, reply;
    AppendRecord(&payload, page);
    const std::int32_t r = exchange(std::uint32_t(Op::ColourProfile), payload, -1, &reply, nullptr);
    if (failed_)
        return kFailed;
    std::uint64_t stated = 0;
    // The subtraction is reached only once ReadRecord has shown that the 8 bytes are there. The
    // stated size is not compared with the bytes that follow, and the caller gets both.
    if (!ReadRecord(reply, 0, &stated, sizeof stated) || reply.size() - sizeof stated > kMaxColourProfileBytes)
        return malformed();
    *statedSize = stated;
    profile->assign(reply.begin() + std::ptrdiff_t(sizeof stated), reply.end());
    return r;
}

std::int32_t IsolatedDecoderSession::PageDecode(const PageDecodeRequest* request, PageDecodeResult* result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> reply;
    FdCloser page{-1};
    PageDecodeAsk ask{};
    // While a page is still held here the count is above 0 and the flag stays clear, since the
    // helper would otherwise decode the next page over pixels in use.
    if (pagesMapped_->load() == 0)
        ask.flags |= kPagesLetGo;
    const std::int32_t r =
        exchange(std::uint32_t(Op::PageDecode), requestPayload(request, &ask), -1, &reply, &page.fd);
    if (failed_)
        return kFailed;
    DecodedPage decoded{};
    // The settings must fit behind the record: 5 units need at least 10 more bytes.
    if (!ReadRecord(reply, 0, &decoded, sizeof decoded) ||
        reply.size() - sizeof decoded < std::size_t(decoded.settingsUnits) * 2)
        return malformed();
    // The helper's word on raw information is dropped; the flag is set again below only together
    // with a valid rawInfo pointer.
    result->flags = decoded.resultFlags & ~kResultRawInfo;
    if (r != 0)
        return r;
    if (decoded.dibSize > 0) {
        struct stat st{};
        // The seal is tested before the size is read, so the size cannot shrink between this check
        // and the mapping's use.
        if (page.fd < 0 || decoded.dibSize > kMaxPageBytes || !IsSizeSealed(page.fd) || ::fstat(page.fd, &st) != 0 ||
            std::uint64_t(st.st_size) < decoded.dibSize)
            return malformed();
        // The page stays where the helper decoded it.  Until it is let go
        // of here, the helper leaves its block alone.
        void* block = MapPageBlock(page.fd, decoded.dibSize, [held = pagesMapped_] { --*held; });
        if (!block)
            return -1;
        // The count goes up before the caller gets the block. The release callback holds its own
        // reference to the counter, so it still works after the session is gone.
        ++*pagesMapped_;
        result->packedDib = block;
        result->packedDibSize = decoded.dibSize;
    }
    if (decoded.rawFlags) {
        sensor_ = decoded.sensor;
        // The units are copied into a member, whose c_str() supplies the terminating zero and
        // outlives the local reply. rawBlock_ and sensor_ are members for the same reason, so the
        // next decode with raw information overwrites them.
        rawSettings_.assign(reinterpret_cast<const char16_t*>(reply.data() + sizeof decoded), decoded.settingsUnits);
        rawBlock_ = RawInfoBlock{};
        rawBlock_.flags = decoded.rawFlags & (kRawInfoSettings | kRawInfoCameraValues | kRawInfoSensor);
        rawBlock_.developSettings = rawSettings_.c_str();
        std::memcpy(rawBlock_.cameraValues, decoded.cameraValues, sizeof rawBlock_.cameraValues);
        rawBlock_.sensor = &sensor_;
        result->flags |= kResultRawInfo;
        result->rawInfo = &rawBlock_;
    }
    return 0;
}

std::int32_t IsolatedDecoderSession::PageDecodeStart(const PageDecodeRequest* request, DecodeStreamInfo* stream)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> reply;
    const std::int32_t r = exchange(std::uint32_t(Op::DecodeStart), requestPayload(request), -1, &reply, nullptr);
    if (failed_)
        return kFailed;
    // Read straight into the caller's record, even when the result is an error.
    if (!ReadRecord(reply, 0, stream, sizeof *stream))
        return malformed();
    return r;
}

std::int32_t IsolatedDecoderSession::PageDecodeStep(DecodeStepRecord* step)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> payload, reply;
    DecodeStepRecord copy = *step;
    copy.data = nullptr;
    AppendRecord(&payload, copy);
    const std::int32_t r = exchange(std::uint32_t(Op::DecodeStep), payload, -1, &reply, nullptr);
    if (failed_)
        return kFailed;
    std::uint64_t bytes = 0;
    // The reply is the record, a 64-bit byte count and the bytes. Each test runs only if the one
    // before it passed, so the subtraction cannot wrap.
    if (!ReadRecord(reply, 0, &copy, sizeof copy) || !ReadRecord(reply, sizeof copy, &bytes, sizeof bytes) ||
        reply.size() - sizeof copy - sizeof bytes < bytes)
        return malformed();
    const std::uint8_t* from = reply.data() + sizeof copy + sizeof bytes;
    // A member holds the bytes because the caller's pointer must outlast reply; the next step or
    // Close ends its validity.
    stepBytes_.assign(from, from + bytes);
    copy.data = bytes ? stepBytes_.data() : nullptr;
    *step = copy;
    return r;
}

std::int32_t IsolatedDecoderSession::PageDecodeStop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> reply;
    return exchange(std::uint32_t(Op::DecodeStop), {}, -1, &reply, nullptr);
}

std::int32_t IsolatedDecoderSession::Close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint8_t> reply;
    const std::int32_t r = exchange(std::uint32_t(Op::Close), {}, -1, &reply, nullptr);
    // The image counts as closed whatever the result. After a failure the input is kept, so that
    // InputChanged() can still tell whether the file changed under the helper.
    imageOpen_ = false;
    if (!failed_)
        forgetInput();
    stepBytes_.clear();
    // clear() alone keeps the capacity, and an idle session would go on holding the memory of its
    // largest step.
    stepBytes_.shrink_to_fit();
    rawSettings_.clear();
    return r;
}
