#pragma once

// What the editor and the picture decoder helper (a child process that runs
// one decoder plug-in, on one image at a time) say to each other over a
// stream socket.
// Every request is one frame and gets one reply frame, which the helper's
// log lines may go ahead of (Op::Log); large blocks (the file's bytes, a
// decoded page) travel as shared memory whose descriptor rides with the
// frame.  Plain POSIX: the helper links no Qt.

#include "plugins/PlugInAbi.h"
#include "develop/dng/RawRecords.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace isolation {

// The helper's file name, beside the programs.
constexpr const char* kHelperFileName = "velmora-picture-decoder";
// The descriptor the helper finds its end of the socket on.
constexpr int kHelperSocket = 3;

enum class Op : std::uint32_t {
    Start = 1,   // payload: PlugInInitBlock; the plug-in's path is the helper's argument
    Open,        // payload: OpenPayload + the name's UTF-16 units; fd: the file's bytes
    ImageInfo,   // payload and reply: ImageInfoRecord
    PageInfo,    // payload: page number + PageInfoRecord; reply: PageInfoRecord
    AutoRotated, // reply: the result only
    PageDecode,  // payload: PageDecodeAsk + PageDecodeRequest + settings; reply: DecodedPage + settings; fd: the page
    DecodeStart, // payload: PageDecodeRequest + settings; reply: DecodeStreamInfo
    DecodeStep,  // payload and reply: DecodeStepRecord, the reply with the step's bytes after it
    DecodeStop,
    Close,       // the image is closed; the helper waits for the next Open (it ends with the socket)
    ColourProfile, // payload: page number; reply: the size the file states (64 bits) + the profile's bytes
    // From the helper only, ahead of a reply (or of its end): a warning or a
    // failure for the editor's log; result: its level (kPlugInLogWarning,
    // kPlugInLogFailure), payload: the line's UTF-8 text.
    Log,
};

// The longest line of the helper's log frames, and how many it keeps for
// one reply (the rest are counted in a last line).
constexpr std::size_t kMaxLogLine = 1024;
constexpr std::size_t kMaxLogLinesPerReply = 32;

// Both ends are built together, so the records keep their natural layout.
struct FrameHeader {
    std::uint32_t op;
    std::int32_t result;
    std::uint64_t length; // payload bytes after the header
};

struct OpenPayload {
    std::uint32_t flags;
    std::uint32_t nameUnits; // UTF-16 units after the record, 0: no name
    std::uint32_t nameBytes; // the name again in UTF-8, after the UTF-16 units (for narrow entries)
    std::uint32_t reserved;
    std::uint64_t dataSize;  // bytes of the shared block that belong to the file
};

struct OpenReply {
    std::uint64_t handle;
};

// What the editor says with a page decode.
struct PageDecodeAsk {
    std::uint32_t flags;
    std::uint32_t reserved;
};
// The editor maps none of the pages this helper shared: the block of the
// last one may be decoded into again.
constexpr std::uint32_t kPagesLetGo = 1;

struct DecodedPage {
    std::uint32_t resultFlags;
    std::uint32_t rawFlags; // of the raw information, 0 when there is none
    std::uint64_t dibSize;  // bytes of the shared block that belong to the page
    float cameraValues[4];
    develop::RawSensorInfo sensor;
    std::uint32_t settingsUnits; // UTF-16 units of the develop settings after the record
};

// The largest payload either side takes: one row or column of a stream,
// a settings document, a name.
constexpr std::uint64_t kMaxPayload = std::uint64_t(64) << 20;

// A frame, its payload and at most one descriptor; false when the peer is
// gone.  Never raises SIGPIPE.
bool SendFrame(int socket, Op op, std::int32_t result, const void* payload, std::size_t length, int fd = -1);
bool SendFrame(int socket, Op op, std::int32_t result, const std::vector<std::uint8_t>& payload, int fd = -1);

enum class ReadResult { Ok, PeerGone, TimedOut, Malformed };

// Reads one frame.  deadlineMs is on the monotonic clock (MonotonicMs); a
// negative one waits for ever.  A descriptor that came with it is stored in
// *fd (else -1) and is the caller's to close.
ReadResult ReadFrame(int socket, FrameHeader* header, std::vector<std::uint8_t>* payload, int* fd,
                     std::int64_t deadlineMs);

std::int64_t MonotonicMs();

// An anonymous shared block of the size, or -1.
int CreateSharedBlock(const char* name, std::uint64_t size);
// Seals a block's size, so that whoever maps it can rely on it; IsSizeSealed
// tells the receiver.  A block that shrank under a mapping would kill the
// reader on its next touch of a vanished page.
bool SealSize(int fd);
bool IsSizeSealed(int fd);

// Appends the bytes of a record or an array to a payload.
void Append(std::vector<std::uint8_t>* out, const void* bytes, std::size_t length);
template <typename T>
void AppendRecord(std::vector<std::uint8_t>* out, const T& record)
{
    Append(out, &record, sizeof record);
}

// Reads a record at an offset of a payload; false when it does not fit.
bool ReadRecord(const std::vector<std::uint8_t>& payload, std::size_t offset, void* out, std::size_t length);

} // namespace isolation
