#pragma once

// The records and entry points shared by the host and the image plug-ins
// (ELF shared objects named *.kpl).  Everything here crosses the library
// boundary, so layouts are fixed: offsets in bytes, little-endian, pointers
// 64-bit.  Texts inside the records are UTF-8; paths handed to the "W"
// entries are UTF-16.  Blocks a plug-in hands to the host (packed DIBs,
// host-owned info blocks) come from malloc and are released with free by the
// host, once it has copied them.  Plug-in entries never throw.

#include <cstddef>
#include <cstdint>

extern "C" {

#pragma pack(push, 1)

// Handed to every plug-in's Init entry; kept by the host for the process.
struct PlugInInitBlock {
    std::uint32_t hostFlag;
    char makerName[40];
    char productName[16];
    std::uint64_t marker;
    std::uint64_t ownerValue;
    std::uint64_t hostCheck; // address of HostCheckCallback
    std::uint8_t handleExceptions;
    std::uint8_t ignoreFileExtension;
    std::uint8_t quiet;
    std::uint8_t alignment;
    std::int32_t quarantineWithoutAsking;
    std::int32_t showOwnFormat;
};

#pragma pack(pop)

static_assert(sizeof(PlugInInitBlock) == 96);
static_assert(offsetof(PlugInInitBlock, hostCheck) == 76);
static_assert(offsetof(PlugInInitBlock, quarantineWithoutAsking) == 88);

struct PlugInInfo {
    std::uint32_t valueA;
    std::uint32_t valueB;
    char name[40];
    std::uint32_t iconIndex;
    std::int32_t count;
    const void* entries;
};
static_assert(sizeof(PlugInInfo) == 64 && offsetof(PlugInInfo, entries) == 56);

struct PanePlugInInfo {
    std::uint32_t size; // 72
    std::uint32_t valueA;
    std::uint32_t valueB;
    char name[40];
    std::uint32_t iconIndex;
    std::int32_t count;
    std::uint32_t alignment;
    const void* const* blocks; // each block starts with its own 32-bit size
};
static_assert(sizeof(PanePlugInInfo) == 72 && offsetof(PanePlugInInfo, blocks) == 64);

// Entry flags a decoder may set on a format.
constexpr std::uint32_t kFormatReadable = 0x1;
constexpr std::uint32_t kFormatNotForImport4 = 0x4; // not offered to the picture loader
constexpr std::uint32_t kFormatNotForImport8 = 0x8;

struct FileFormatEntry {
    std::uint32_t flags;
    std::uint32_t formatId; // four-character code, first letter in the lowest byte
    char description[40];
    char shortName[8];
    const char* extensions; // "jpg\0jpeg\0\0": without the point, ended by an empty text
    char shortName2[8];
    std::uint32_t value1;
    std::uint32_t value2;
    const char* text; // may be null
};
static_assert(sizeof(FileFormatEntry) == 88 && offsetof(FileFormatEntry, text) == 80);

#pragma pack(push, 4)
struct EncoderFormatEntry {
    std::uint32_t flags;
    std::uint32_t formatId;
    char description[40];
    char shortName[8];
    char extension[8];
    std::uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(EncoderFormatEntry) == 68 && offsetof(EncoderFormatEntry, shortName) == 48);

// The host's answer to a plug-in asking how many bytes it may read.
using ReadSourceBytesFn = std::int32_t (*)(void* source, std::uint64_t wanted, std::uint64_t* available, void* unused);

constexpr std::uint32_t kOpenNameIsNotFile = 0x1;

struct ImageOpenRecord {
    std::uint32_t flags;
    std::uint32_t reserved4;
    const char16_t* name; // UTF-16 path, may be null
    const std::uint8_t* data;
    std::uint64_t dataSize;
    ReadSourceBytesFn readBytes;
    void* source;
};
static_assert(sizeof(ImageOpenRecord) == 48 && offsetof(ImageOpenRecord, readBytes) == 32);

// The same for the narrow open entry: the name in UTF-8.
struct ImageOpenRecordA {
    std::uint32_t flags;
    std::uint32_t reserved4;
    const char* name;
    const std::uint8_t* data;
    std::uint64_t dataSize;
    ReadSourceBytesFn readBytes;
    void* source;
};
static_assert(sizeof(ImageOpenRecordA) == 48);

constexpr std::uint32_t kImageInfoHostBlock = 0x40;

struct ImageInfoRecord {
    std::uint32_t flags;
    std::uint32_t formatId;
    std::uint32_t reserved8[4];
    std::uint32_t pageCount;
    std::uint32_t reserved28;
    void* hostBlock;
};
static_assert(sizeof(ImageInfoRecord) == 40 && offsetof(ImageInfoRecord, pageCount) == 24);

constexpr std::uint32_t kPageGrey = 0x2;
constexpr std::uint32_t kPageOnePiece = 0x10;
constexpr std::uint32_t kPageHostBlock = 0x800;

struct PageInfoRecord {
    std::uint32_t flags;
    std::int32_t width;
    std::int32_t height;
    std::int32_t samplesPerPixel;
    std::int32_t bitsPerSample;
    std::int32_t orientation; // EXIF orientation of the stored page, 1 when upright
    std::uint32_t reserved24[12];
    void* hostBlock;
};
static_assert(sizeof(PageInfoRecord) == 80 && offsetof(PageInfoRecord, hostBlock) == 72);

constexpr std::uint32_t kRequestAllowDeep = 0x2;
constexpr std::uint32_t kRequestUnpremultiply = 0x4;
constexpr std::uint32_t kRequestFlag8 = 0x8;

struct PageDecodeRequest {
    std::uint32_t flags;
    std::uint32_t page;
    std::uint32_t zero8[4];
    std::int32_t width;
    std::int32_t height;
    std::int32_t mode;
    std::int32_t reserved36;
    std::uint64_t userValueA;
    std::uint64_t userValueB;
    const char16_t* settings;
};
static_assert(sizeof(PageDecodeRequest) == 64 && offsetof(PageDecodeRequest, settings) == 56);

constexpr std::uint32_t kResultRawInfo = 0x1;
constexpr std::uint32_t kResultPremultiplied = 0x10;

struct PageDecodeResult {
    std::uint32_t flags;
    std::uint32_t reserved4;
    void* packedDib; // malloc'd: BITMAPINFOHEADER, colour table, bottom-up rows
    void* metafile;  // vector pages: none of our plug-ins gives one
    std::uint64_t packedDibSize;
    std::uint64_t reserved32;
    void* rawInfo;
};
static_assert(sizeof(PageDecodeResult) == 48 && offsetof(PageDecodeResult, rawInfo) == 40);

constexpr std::uint32_t kStreamTopDown = 0x1;
constexpr std::uint32_t kStreamBottomUp = 0x2;
constexpr std::uint32_t kStreamColumnsLeftToRight = 0x4;
constexpr std::uint32_t kStreamColumnsRightToLeft = 0x8;
constexpr std::uint32_t kStreamScattered = 0x10;

struct StreamPaletteEntry {
    std::uint8_t blue, green, red, reserved;
};

struct DecodeStreamInfo {
    std::uint32_t flags;
    std::uint32_t reserved4[4];
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitsPerPixel;
    std::int32_t colorCount;
    StreamPaletteEntry palette[256];
};
static_assert(offsetof(DecodeStreamInfo, width) == 20 && offsetof(DecodeStreamInfo, palette) == 36);

struct DecodeStepRecord {
    std::uint32_t reserved0;
    std::int32_t left, top, right, bottom;
    std::uint32_t reserved20;
    const std::uint8_t* data; // the plug-in's, valid until its next call on the handle
    std::int32_t rowsDone;
    std::int32_t rowsTotal;
    std::int32_t progressNumerator;
    std::int32_t progressDenominator;
};
static_assert(sizeof(DecodeStepRecord) == 48 && offsetof(DecodeStepRecord, rowsDone) == 32);

// Our own entry of every plug-in: what a version resource gave elsewhere.
struct PlugInVersionInfo {
    std::uint16_t major, minor, build, revision;
    char company[64];
};

struct EncodeRequest {
    std::uint32_t size;     // sizeof(EncodeRequest)
    std::uint32_t formatId; // one of the encoder's formats
    const void* packedDib;  // BITMAPINFOHEADER, colour table, bottom-up rows
    std::uint64_t packedDibSize;
    std::int32_t quality;   // 1..100 where the format has one; 0 = the encoder's default
    std::int32_t reserved;
};

// Result codes of our decoders' calls beside 0 that say why a picture did
// not decode (the host tells the user).
constexpr std::int32_t kDecoderDataDamaged = -5;
constexpr std::int32_t kDecoderOutOfMemory = -8;
constexpr std::int32_t kDecoderUnsupportedFeature = -11;
// A legal picture larger than the decoders take (kMaxPicturePixels,
// kMaxPictureSide, or a limit of the library behind them).
constexpr std::int32_t kDecoderOverLimit = -12;

// Action set of an error handler.
constexpr std::int32_t kErrorActionReport = 1;
constexpr std::int32_t kErrorActionDisableAndSave = 2;
constexpr std::int32_t kErrorActionDisable = 4;

using PlugInVersionFn = std::int32_t (*)(PlugInVersionInfo*);
using PlugInInitFn = std::int32_t (*)(const PlugInInitBlock*);
using PlugInFreeFn = std::int32_t (*)();
using PlugInGetInfoFn = std::int32_t (*)(const void** info);
using PlugInDialogFn = std::int32_t (*)(void* owner);
using PlugInCameraDialogFn = std::int32_t (*)(void* owner, std::int32_t value);
using PlugInHelpFn = std::int32_t (*)(void* window, std::int32_t a, std::int32_t b);
using PlugInErrorHandlerFn = std::int32_t (*)(const std::int32_t* quiet);

using IDP_OpenImageWFn = std::int32_t (*)(const ImageOpenRecord*, std::uint64_t* handle);
using IDP_OpenImageFn = std::int32_t (*)(const ImageOpenRecordA*, std::uint64_t* handle);
using IDP_CloseImageFn = std::int32_t (*)(std::uint64_t handle);
using IDP_GetImageInfoFn = std::int32_t (*)(std::uint64_t handle, ImageInfoRecord*);
using IDP_GetPageInfoFn = std::int32_t (*)(std::uint64_t handle, std::uint32_t page, PageInfoRecord*);
using IDP_IsAutoRotatedFn = std::int32_t (*)(std::uint64_t handle);
using IDP_PageDecodeFn = std::int32_t (*)(std::uint64_t handle, const PageDecodeRequest*, PageDecodeResult*);
using IDP_PageDecodeStartFn = std::int32_t (*)(std::uint64_t handle, const PageDecodeRequest*, DecodeStreamInfo*);
using IDP_PageDecodeStepFn = std::int32_t (*)(std::uint64_t handle, DecodeStepRecord*);
using IDP_PageDecodeStopFn = std::int32_t (*)(std::uint64_t handle);
// The page's embedded colour profile (ICC) as a malloc'd copy the host
// frees; *bytes null and *size 0 when the page has none.  A profile above
// kMaxColourProfileBytes is not copied: the call returns
// kDecoderUnsupportedFeature with *size what the file states (0 when it
// states none).
using IDP_GetPageIccProfileFn = std::int32_t (*)(std::uint64_t handle, std::uint32_t page, void** bytes,
                                               std::uint64_t* size);
using IDP_GetSupportedMetadataFn = std::int32_t (*)(std::uint32_t formatId, std::int32_t* count, const void** items);

// Our own entry of every plug-in (KPL_SetLogHook), called before Init: the
// host's log, which takes the plug-in's warnings and failures (a plug-in
// has no log of its own), one line a call from any of its threads, the
// text the host's to copy during the call.
constexpr std::int32_t kPlugInLogWarning = 1;
constexpr std::int32_t kPlugInLogFailure = 2;
using PlugInLogHook = void (*)(std::int32_t level, const char* text);
using PlugInSetLogHookFn = void (*)(PlugInLogHook hook);

using IEP_ImageEncodeToBufferFn = std::int32_t (*)(const EncodeRequest*, void** bytes, std::uint64_t* size);

} // extern "C"

// A four-character format code from its text ("TIFF" gives 0x46464954).
constexpr std::uint32_t FourCC(const char* text)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        v |= std::uint32_t(std::uint8_t(text[i])) << (8 * i);
    return v;
}

// Size bounds a host and its plug-ins agree on for untrusted pictures.
constexpr std::int64_t kMaxPictureSide = 1 << 17;
constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 28;
// The largest colour profile read from a picture: the profiles cameras and
// phones embed are a few kilobytes, printers' look-up tables some hundred.
constexpr std::uint64_t kMaxColourProfileBytes = std::uint64_t(4) << 20;
