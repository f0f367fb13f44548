// The picture decoder helper: runs one decoder plug-in for the editor, on
// one image after another, answering its requests one by one
// (IsolatedDecoderProtocol.h).  Whatever the plug-in does to this process
// ends here: the editor sees the socket close, or its time bound pass, and
// refuses the file it was working on.
#include "plugins/IsolatedDecoderProtocol.h"
#include "outside/PlainTrace.h"
#include "plugins/PlugInHostCheck.h"
#include "plugins/RawInfoBlock.h"
#include "platform/LargeBlockMemory.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace isolation;

namespace {

// A plug-in's entry that threw: not a crash of this process, but as bad.
constexpr std::int32_t kThrew = -1000;
// The longest develop settings text taken from a plug-in, in UTF-16 units.
constexpr std::size_t kMaxSettingsUnits = std::size_t(1) << 20;

struct Entries {
    PlugInInitFn init = nullptr;
    IDP_OpenImageWFn openWide = nullptr;
    IDP_OpenImageFn openNarrow = nullptr;
    IDP_CloseImageFn close = nullptr;
    IDP_GetImageInfoFn imageInfo = nullptr;
    IDP_GetPageInfoFn pageInfo = nullptr;
    IDP_IsAutoRotatedFn autoRotated = nullptr;
    IDP_PageDecodeFn pageDecode = nullptr;
    IDP_PageDecodeStartFn decodeStart = nullptr;
    IDP_PageDecodeStepFn decodeStep = nullptr;
    IDP_PageDecodeStopFn decodeStop = nullptr;
    IDP_GetPageIccProfileFn colourProfile = nullptr;
};

struct State {
    Entries entries;
    PlugInInitBlock block{};
    std::uint64_t handle = 0;
    const std::uint8_t* data = nullptr; // the file's bytes, mapped while the image is open
    std::size_t mapped = 0;
    std::u16string name;
    std::string narrowName;
    std::u16string settings;  // of the request under way
    DecodeStreamInfo stream{}; // of the stream under way
    void* sentPage = nullptr;  // the plug-in's block of the page just shared
};

State gState;

// Blocks of shared memory our plug-ins take for large pages (KplSupport
// looks these entries up), so that a page is handed over without a copy.
struct PageBlock {
    void* at;
    std::size_t bytes;
    int fd;
};
std::mutex gBlocksMutex; // guards gBlocks and gSpare
std::vector<PageBlock> gBlocks;
// The block of the last page shared, once the editor has let go of it: the
// next page of its size or smaller that is written whole goes into it.  A
// fresh block of shared memory costs several times more to fill than one
// written again, and as much again to free; so a run of pictures pays that
// once, not once a picture.
PageBlock gSpare{nullptr, 0, -1};

void freeBlock(const PageBlock& b)
{
    ::munmap(b.at, b.bytes);
    ::close(b.fd);
}

// The descriptor of the shared block the page lies in, or -1.
int pageBlockFd(const void* block, std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(gBlocksMutex);
    for (const PageBlock& b : gBlocks)
        if (b.at == block && bytes <= b.bytes)
            return b.fd;
    return -1;
}

// The warnings and failures of the plug-in and of this process, kept for
// the editor's log until the reply they go ahead of: every frame goes from
// the thread that answers, whichever thread the line came from.
std::mutex gLogMutex; // guards gLogLines and gLogLinesLeftOut
std::vector<std::pair<std::int32_t, std::string>> gLogLines;
std::size_t gLogLinesLeftOut = 0;

void keepLogLine(std::int32_t level, const char* text)
{
    if (!text)
        return;
    try {
        std::lock_guard<std::mutex> lock(gLogMutex);
        if (gLogLines.size() < kMaxLogLinesPerReply)
            gLogLines.emplace_back(level, std::string(text, ::strnlen(text, kMaxLogLine)));
        else
            ++gLogLinesLeftOut;
    } catch (...) {
        // Short of memory: the line is lost, the reply is not.
    }
}

// False when the editor is gone.
bool sendLogLines(int socket)
{
    std::vector<std::pair<std::int32_t, std::string>> lines;
    std::size_t leftOut = 0;
    {
        std::lock_guard<std::mutex> lock(gLogMutex);
        lines.swap(gLogLines);
        std::swap(leftOut, gLogLinesLeftOut);
    }
    if (leftOut)
        lines.emplace_back(kPlugInLogWarning, "picture decoder helper: " + std::to_string(leftOut) +
                                                  " more warnings and failures left out");
    for (const auto& [level, text] : lines)
        if (!SendFrame(socket, Op::Log, level, text.data(), text.size()))
            return false;
    return true;
}

std::uint32_t hostCheck(const char* text)
{
    return HostCheckAnswer(gState.block.makerName, text);
}

template <typename T>
T entry(void* module, const char* name)
{
    return reinterpret_cast<T>(::dlsym(module, name));
}

bool load(const char* path)
{
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        char line[kMaxLogLine];
        std::snprintf(line, sizeof line, "picture decoder helper: the plug-in does not load: %s", why ? why : path);
        outside::plainLog(outside::PlainLogFailure, line);
        return false;
    }
    Entries& e = gState.entries;
    e.init = entry<PlugInInitFn>(module, "IDP_Init");
    e.openWide = entry<IDP_OpenImageWFn>(module, "IDP_OpenImageW");
    e.openNarrow = entry<IDP_OpenImageFn>(module, "IDP_OpenImage");
    e.close = entry<IDP_CloseImageFn>(module, "IDP_CloseImage");
    e.imageInfo = entry<IDP_GetImageInfoFn>(module, "IDP_GetImageInfo");
    e.pageInfo = entry<IDP_GetPageInfoFn>(module, "IDP_GetPageInfo");
    e.autoRotated = entry<IDP_IsAutoRotatedFn>(module, "IDP_IsAutoRotated");
    e.pageDecode = entry<IDP_PageDecodeFn>(module, "IDP_PageDecode");
    e.decodeStart = entry<IDP_PageDecodeStartFn>(module, "IDP_PageDecodeStart");
    e.decodeStep = entry<IDP_PageDecodeStepFn>(module, "IDP_PageDecodeStep");
    e.decodeStop = entry<IDP_PageDecodeStopFn>(module, "IDP_PageDecodeStop");
    e.colourProfile = entry<IDP_GetPageIccProfileFn>(module, "IDP_GetPageIccProfile");
    if (auto setLogHook = entry<PlugInSetLogHookFn>(module, "KPL_SetLogHook"))
        setLogHook(&keepLogLine);
    return e.init && (e.openWide || e.openNarrow) && e.close && e.imageInfo && e.pageInfo && e.pageDecode;
}

// Calls a plug-in entry; a C++ exception out of it becomes kThrew.
template <typename F>
std::int32_t call(F f)
{
    try {
        return f();
    } catch (...) {
        outside::traceCaughtFailure("picture decoder helper: a plug-in call");
        return kThrew;
    }
}

// The request with its settings text (which follows it in the payload),
// from the offset on.
bool readRequest(const std::vector<std::uint8_t>& payload, std::size_t at, PageDecodeRequest* request)
{
    std::uint32_t units = 0;
    if (!ReadRecord(payload, at, request, sizeof *request) || !ReadRecord(payload, at + sizeof *request, &units, 4) ||
        payload.size() - at - sizeof *request - 4 < std::size_t(units) * 2)
        return false;
    gState.settings.assign(units, u'\0');
    if (units)
        std::memcpy(gState.settings.data(), payload.data() + at + sizeof *request + 4, std::size_t(units) * 2);
    request->settings = units ? gState.settings.c_str() : nullptr;
    return true;
}

void unmapData()
{
    if (gState.data)
        ::munmap(const_cast<std::uint8_t*>(gState.data), gState.mapped);
    gState.data = nullptr;
    gState.mapped = 0;
}

std::int32_t open(const std::vector<std::uint8_t>& payload, int fd, std::vector<std::uint8_t>* reply)
{
    OpenPayload p{};
    if (!ReadRecord(payload, 0, &p, sizeof p) ||
        payload.size() - sizeof p < std::size_t(p.nameUnits) * 2 + std::size_t(p.nameBytes) || gState.handle)
        return -1;
    gState.name.assign(p.nameUnits, u'\0');
    if (p.nameUnits)
        std::memcpy(gState.name.data(), payload.data() + sizeof p, std::size_t(p.nameUnits) * 2);
    gState.narrowName.assign(reinterpret_cast<const char*>(payload.data() + sizeof p + std::size_t(p.nameUnits) * 2),
                             p.nameBytes);
    if (p.dataSize > 0) {
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0 || std::uint64_t(st.st_size) < p.dataSize)
            return -1;
        void* at = ::mmap(nullptr, std::size_t(p.dataSize), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED)
            return -1;
        gState.data = static_cast<const std::uint8_t*>(at);
        gState.mapped = std::size_t(p.dataSize);
    }
    std::uint64_t handle = 0;
    const std::int32_t r = call([&] {
        if (gState.entries.openWide) {
            ImageOpenRecord request{};
            request.flags = p.flags;
            request.name = p.nameUnits ? gState.name.c_str() : nullptr;
            request.data = gState.data;
            request.dataSize = p.dataSize;
            return gState.entries.openWide(&request, &handle);
        }
        ImageOpenRecordA request{};
        request.flags = p.flags;
        request.name = p.nameUnits ? gState.narrowName.c_str() : nullptr;
        request.data = gState.data;
        request.dataSize = p.dataSize;
        return gState.entries.openNarrow(&request, &handle);
    });
    if (r == 0)
        gState.handle = handle;
    else
        unmapData();
    AppendRecord(reply, OpenReply{handle});
    return r;
}

// The image is closed in the plug-in and all it held for it goes, so that
// the next image starts from what an image before it left of the process
// as little as possible.
std::int32_t closeImage()
{
    std::int32_t r = 0;
    if (gState.handle)
        r = call([] { return gState.entries.close(gState.handle); });
    gState.handle = 0;
    unmapData();
    gState.name.clear();
    gState.narrowName.clear();
    gState.settings.clear();
    gState.stream = DecodeStreamInfo{};
    return r;
}


// The page's block in shared memory (its own, when it lies in one); -1
// when it cannot be made.
int sharePage(const void* dib, std::uint64_t size)
{
    // A block shared before was sealed then (and sealing shut).
    if (const int own = pageBlockFd(dib, size); own >= 0)
        return IsSizeSealed(own) || SealSize(own) ? ::fcntl(own, F_DUPFD_CLOEXEC, 0) : -1;
    const int fd = CreateSharedBlock("velmora-page", size);
    if (fd < 0 || size == 0)
        return fd;
    void* at = ::mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        ::close(fd);
        return -1;
    }
    std::memcpy(at, dib, std::size_t(size));
    ::munmap(at, std::size_t(size));
    if (!SealSize(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::int32_t pageDecode(const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>* reply, int* pageFd)
{
    PageDecodeRequest request{};
    if (!readRequest(payload, sizeof(PageDecodeAsk), &request))
        return -1;
    PageDecodeResult result{};
    std::int32_t r = call([&] { return gState.entries.pageDecode(gState.handle, &request, &result); });
    DecodedPage page{};
    std::u16string settings;
    if (r == 0 && result.packedDib) {
        *pageFd = sharePage(result.packedDib, result.packedDibSize);
        if (*pageFd < 0)
            r = -1; // out of memory, as the plug-in's own allocation would have said
        page.dibSize = result.packedDibSize;
    }
    // Kept once the answer is on its way (see main).
    gState.sentPage = result.packedDib;
    page.resultFlags = result.flags;
    if (r == 0 && (result.flags & kResultRawInfo) && result.rawInfo) {
        const auto* block = static_cast<const RawInfoBlock*>(result.rawInfo);
        page.rawFlags = block->flags;
        std::memcpy(page.cameraValues, block->cameraValues, sizeof page.cameraValues);
        if ((block->flags & kRawInfoSensor) && block->sensor)
            page.sensor = *block->sensor;
        else
            page.rawFlags &= ~kRawInfoSensor;
        if ((block->flags & kRawInfoSettings) && block->developSettings) {
            std::size_t n = 0;
            while (n < kMaxSettingsUnits && block->developSettings[n])
                ++n;
            settings.assign(block->developSettings, n);
        }
        page.settingsUnits = std::uint32_t(settings.size());
    }
    AppendRecord(reply, page);
    Append(reply, settings.data(), settings.size() * 2);
    return r;
}

// The bytes of one step: a row (or a column) of the stream.
std::size_t stepBytes()
{
    const DecodeStreamInfo& s = gState.stream;
    const bool columns = s.flags & (kStreamColumnsLeftToRight | kStreamColumnsRightToLeft);
    const std::int64_t pixels = columns ? s.height : s.width;
    if (pixels <= 0 || s.bitsPerPixel <= 0 || s.bitsPerPixel > 64)
        return 0;
    return std::size_t((pixels * s.bitsPerPixel + 7) / 8);
}

std::int32_t serve(const FrameHeader& header, const std::vector<std::uint8_t>& payload, int fd,
                   std::vector<std::uint8_t>* reply, int* replyFd)
{
    const Entries& e = gState.entries;
    switch (Op(header.op)) {
    case Op::Open:
        return open(payload, fd, reply);
    case Op::ImageInfo: {
        ImageInfoRecord info{};
        if (!ReadRecord(payload, 0, &info, sizeof info))
            return -1;
        const std::int32_t r = call([&] { return e.imageInfo(gState.handle, &info); });
        if ((info.flags & kImageInfoHostBlock) && info.hostBlock)
            std::free(info.hostBlock);
        info.hostBlock = nullptr;
        AppendRecord(reply, info);
        return r;
    }
    case Op::PageInfo: {
        std::uint32_t n = 0;
        PageInfoRecord info{};
        if (!ReadRecord(payload, 0, &n, 4) || !ReadRecord(payload, 4, &info, sizeof info))
            return -1;
        const std::int32_t r = call([&] { return e.pageInfo(gState.handle, n, &info); });
        if ((info.flags & kPageHostBlock) && info.hostBlock)
            std::free(info.hostBlock);
        info.hostBlock = nullptr;
        AppendRecord(reply, info);
        return r;
    }
    case Op::AutoRotated:
        return e.autoRotated ? call([&] { return e.autoRotated(gState.handle); }) : -4;
    case Op::PageDecode:
        return pageDecode(payload, reply, replyFd);
    case Op::DecodeStart: {
        PageDecodeRequest request{};
        if (!readRequest(payload, 0, &request))
            return -1;
        gState.stream = DecodeStreamInfo{};
        const std::int32_t r =
            e.decodeStart ? call([&] { return e.decodeStart(gState.handle, &request, &gState.stream); }) : -4;
        AppendRecord(reply, gState.stream);
        return r;
    }
    case Op::DecodeStep: {
        DecodeStepRecord step{};
        if (!ReadRecord(payload, 0, &step, sizeof step))
            return -1;
        const std::int32_t r = e.decodeStep ? call([&] { return e.decodeStep(gState.handle, &step); }) : -4;
        const std::uint8_t* data = step.data;
        const std::uint64_t bytes = r == 0 && data ? stepBytes() : 0;
        step.data = nullptr;
        AppendRecord(reply, step);
        AppendRecord(reply, bytes);
        Append(reply, data, std::size_t(bytes));
        return r;
    }
    case Op::DecodeStop:
        return e.decodeStop ? call([&] { return e.decodeStop(gState.handle); }) : -4;
    case Op::Close:
        return closeImage();
    case Op::ColourProfile: {
        std::uint32_t page = 0;
        if (!ReadRecord(payload, 0, &page, sizeof page))
            return -1;
        void* bytes = nullptr;
        std::uint64_t size = 0;
        const std::int32_t r =
            e.colourProfile ? call([&] { return e.colourProfile(gState.handle, page, &bytes, &size); }) : -4;
        const bool copied = r == 0 && bytes && size <= kMaxColourProfileBytes;
        AppendRecord(reply, size);
        if (copied)
            Append(reply, bytes, std::size_t(size));
        std::free(bytes);
        return r == 0 && !copied && size > 0 ? kDecoderUnsupportedFeature : r;
    }
    default:
        return -1;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* VelmoraAllocatePageBlock(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    const int fd = CreateSharedBlock("velmora-page", bytes);
    if (fd < 0)
        return nullptr;
    void* at = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> lock(gBlocksMutex);
        gBlocks.push_back(PageBlock{at, bytes, fd});
    } catch (...) {
        outside::traceCaughtFailure("picture decoder helper: keeping a page block");
        ::munmap(at, bytes);
        ::close(fd);
        return nullptr;
    }
    return at;
}

// A block whose bytes the caller writes whole: the spare one when it is
// large enough.
extern "C" __attribute__((visibility("default"))) void* VelmoraAllocatePageBlockToOverwrite(std::size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(gBlocksMutex);
        if (gSpare.at && bytes > 0 && bytes <= gSpare.bytes) {
            try {
                gBlocks.push_back(gSpare);
                gSpare = PageBlock{nullptr, 0, -1};
                return gBlocks.back().at;
            } catch (...) {
                outside::traceCaughtFailure("picture decoder helper: taking the spare page block");
            }
        }
    }
    return VelmoraAllocatePageBlock(bytes);
}

extern "C" __attribute__((visibility("default"))) int VelmoraFreePageBlock(void* block)
{
    std::lock_guard<std::mutex> lock(gBlocksMutex);
    for (auto it = gBlocks.begin(); it != gBlocks.end(); ++it)
        if (it->at == block) {
            freeBlock(*it);
            gBlocks.erase(it);
            return 1;
        }
    return 0;
}

namespace {
void freePage(void* block)
{
    if (block && !VelmoraFreePageBlock(block))
        std::free(block);
}

// The page's block becomes the spare (the one before it, unused, goes);
// false when the page lies in no block of ours.
bool keepAsSpare(void* block)
{
    PageBlock old{nullptr, 0, -1};
    {
        std::lock_guard<std::mutex> lock(gBlocksMutex);
        const auto it = std::find_if(gBlocks.begin(), gBlocks.end(), [&](const PageBlock& b) { return b.at == block; });
        if (it == gBlocks.end())
            return false;
        old = gSpare;
        gSpare = *it;
        gBlocks.erase(it);
    }
    if (old.at)
        freeBlock(old);
    return true;
}

void dropSpare()
{
    PageBlock spare{nullptr, 0, -1};
    {
        std::lock_guard<std::mutex> lock(gBlocksMutex);
        std::swap(spare, gSpare);
    }
    if (spare.at)
        freeBlock(spare);
}

// A page shared with the editor, with the descriptor it went with.
struct KeptPage {
    void* block = nullptr;
    int fd = -1;
    void release()
    {
        freePage(block);
        if (fd >= 0)
            ::close(fd);
        *this = KeptPage{};
    }
};
} // namespace

namespace {
// How long the block of the last page waits for the next picture.
constexpr int kIdlePageMs = 2000;

bool hasSpare()
{
    std::lock_guard<std::mutex> lock(gBlocksMutex);
    return gSpare.at != nullptr;
}

// Whether a request (or the end of the socket) comes within the time.
bool requestWithin(int socket, int ms)
{
    const std::int64_t until = MonotonicMs() + ms;
    for (;;) {
        pollfd p{socket, POLLIN, 0};
        const int n = ::poll(&p, 1, int(std::max<std::int64_t>(0, until - MonotonicMs())));
        if (n != 0 && !(n < 0 && errno == EINTR))
            return true;
        if (n == 0)
            return false;
    }
}

pid_t gParent = 0;

// The parent's death signal comes when the thread that started this process
// ends, too: only a parent that is gone (this process handed to another)
// ends the helper.
extern "C" void onParentDeath(int)
{
    if (::getppid() != gParent)
        ::_exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    platform::ReturnLargeBlocksWhenFreed();
    if (argc != 2)
        return 2;
    // The helper never outlives the editor: idle, it reads the end of the
    // socket; busy in a plug-in stuck in a loop, the death signal ends it.
    gParent = ::getppid();
    struct sigaction death {};
    death.sa_handler = onParentDeath;
    sigemptyset(&death.sa_mask);
    death.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &death, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || ::getppid() != gParent)
        return 0;
    // A crash leaves no core.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGPIPE, SIG_IGN);
    // Nothing of the editor's but the socket.
    ::close_range(kHelperSocket + 1, ~0u, 0);
    const int socket = kHelperSocket;

    FrameHeader header{};
    std::vector<std::uint8_t> payload;
    int fd = -1;
    KeptPage kept;
    if (ReadFrame(socket, &header, &payload, &fd, -1) != ReadResult::Ok || Op(header.op) != Op::Start ||
        !ReadRecord(payload, 0, &gState.block, sizeof gState.block))
        return 3;
    gState.block.hostCheck = reinterpret_cast<std::uint64_t>(&hostCheck);
    outside::setPlainLogHook(&keepLogLine);
    // The plug-in's OpenMP workers (their library comes in with it) wait
    // for their next job asleep unless the user said otherwise: spinning,
    // as they would for a while after each job, they took the cores from
    // the editor developing the page just decoded.
    ::setenv("OMP_WAIT_POLICY", "PASSIVE", 0);
    const std::int32_t started =
        load(argv[1]) ? call([] { return gState.entries.init(&gState.block); }) : std::int32_t(-4);
    if (!sendLogLines(socket) || !SendFrame(socket, Op::Start, started, nullptr, 0) || started != 0)
        return started == kThrew ? 4 : 0;

    for (;;) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        // Between images the last page's block waits a while for the next
        // picture's page, then goes back to the system.
        if (!gState.handle && (kept.block || hasSpare()) && !requestWithin(socket, kIdlePageMs)) {
            kept.release();
            dropSpare();
            ::malloc_trim(0);
        }
        // The editor closed its end: the process's end frees what the
        // plug-in held.
        if (ReadFrame(socket, &header, &payload, &fd, -1) != ReadResult::Ok)
            break;
        const Op op = Op(header.op);
        PageDecodeAsk ask{};
        if (op == Op::PageDecode && ReadRecord(payload, 0, &ask, sizeof ask) && (ask.flags & kPagesLetGo) &&
            kept.block && keepAsSpare(kept.block))
            kept.block = nullptr; // what is left of it is the descriptor that went with it
        std::vector<std::uint8_t> reply;
        int replyFd = -1;
        const std::int32_t r = serve(header, payload, fd, &reply, &replyFd);
        const bool logged = sendLogLines(socket);
        // A plug-in that threw may have left anything behind: end here, as a
        // crash would, after what this process itself still holds (the last
        // page lives on across images, and a leak check at the end would
        // take it for the plug-in's).
        if (r == kThrew) {
            kept.release();
            dropSpare();
            return 4;
        }
        const bool sent = logged && SendFrame(socket, op, r, reply, replyFd);
        // The page just shared stays here until the next page is shared or
        // the helper has waited long enough for one: freeing a large block
        // of shared memory takes a while, and whoever lets go of it last
        // pays.  The editor drops its mapping of it long before, at little
        // cost, and this process frees the block while the editor goes on.
        // A spare block this page did not take is freed the same way.
        if (op == Op::PageDecode) {
            kept.release();
            kept = KeptPage{gState.sentPage, replyFd};
            replyFd = -1;
            dropSpare();
        } else {
            freePage(gState.sentPage);
        }
        gState.sentPage = nullptr;
        if (replyFd >= 0)
            ::close(replyFd);
        if (!sent)
            break;
        // What the closed image's decode freed goes back to the system
        // (the allocator keeps large blocks once it has seen them freed).
        if (op == Op::Close)
            ::malloc_trim(0);
    }
    // No destructors of the plug-in's statics: they may be what broke.
    ::_exit(0);
}
