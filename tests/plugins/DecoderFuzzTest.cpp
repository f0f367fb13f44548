// Runs the standard decoder plug-in's open and decode on mutated pictures
// for a fixed count: any crash or sanitizer report fails the run.
#include "FormatFixtures.h"
#include "PluginTestSupport.h"

#include <QFile>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

// Owns the loaded plug-in and the entry points looked up in it. Load must have returned true
// before Run, which calls the pointers without checking them; they hold only while the module
// stays open, so the destructor is what ends their use.
struct Decoder {
    void* module = nullptr;
    IDP_OpenImageWFn open = nullptr;
    IDP_CloseImageFn close = nullptr;
    IDP_GetImageInfoFn imageInfo = nullptr;
    IDP_GetPageInfoFn pageInfo = nullptr;
    IDP_PageDecodeFn decode = nullptr;
    IDP_PageDecodeStartFn start = nullptr;
    IDP_PageDecodeStepFn step = nullptr;
    IDP_PageDecodeStopFn stop = nullptr;

    bool Load(const QString& path)
    {
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a decode, and
        // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
        module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return false;
        open = reinterpret_cast<IDP_OpenImageWFn>(dlsym(module, "IDP_OpenImageW"));
        close = reinterpret_cast<IDP_CloseImageFn>(dlsym(module, "IDP_CloseImage"));
        imageInfo = reinterpret_cast<IDP_GetImageInfoFn>(dlsym(module, "IDP_GetImageInfo"));
        pageInfo = reinterpret_cast<IDP_GetPageInfoFn>(dlsym(module, "IDP_GetPageInfo"));
        decode = reinterpret_cast<IDP_PageDecodeFn>(dlsym(module, "IDP_PageDecode"));
        start = reinterpret_cast<IDP_PageDecodeStartFn>(dlsym(module, "IDP_PageDecodeStart"));
        step = reinterpret_cast<IDP_PageDecodeStepFn>(dlsym(module, "IDP_PageDecodeStep"));
        stop = reinterpret_cast<IDP_PageDecodeStopFn>(dlsym(module, "IDP_PageDecodeStop"));
        auto init = reinterpret_cast<PlugInInitFn>(dlsym(module, "IDP_Init"));
        PlugInInitBlock block{};
        // The chain stops at the first missing entry point, so init runs only when all nine were
        // found. After a false result the destructor still closes the module.
        return open && close && imageInfo && pageInfo && decode && start && step && stop && init && init(&block) == 0;
    }
    ~Decoder()
    {
        if (module)
            dlclose(module);
    }

    // Everything a host would do with one file.
    void Run(const QByteArray& bytes)
    {
        // The request points into bytes without a copy; the caller's array lives until after the
        // close below.
        ImageOpenRecord request{};
        request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        request.dataSize = std::uint64_t(bytes.size());
        std::uint64_t handle = 0;
        // A refusal is an ordinary outcome for a mutated picture, so it ends the run without
        // failing the test.
        if (open(&request, &handle) != 0)
            return;
        ImageInfoRecord info{};
        // The result is not looked at: info starts zeroed, so a call that fills in nothing leaves
        // no pages to visit.
        imageInfo(handle, &info);
        // A mutated header can claim any count; 5000 pages become 3, which bounds the time spent
        // on one file.
        const std::uint32_t pages = std::min<std::uint32_t>(info.pageCount, 3);
        for (std::uint32_t p = 0; p < pages; ++p) {
            PageInfoRecord page{};
            if (pageInfo(handle, p, &page) != 0)
                continue;
            PageDecodeRequest r{};
            r.page = p;
            r.flags = kRequestAllowDeep;
            PageDecodeResult result{};
            // After a successful decode the packed picture belongs to the caller, who releases it
            // with free.
            if (decode(handle, &r, &result) == 0)
                std::free(result.packedDib);
            // The same request goes through the stepwise road too. Stepping ends on an error, on
            // the last row or after 10000 steps, so a decoder that makes no progress cannot hang
            // the test. Once start has succeeded, stop is called however the steps ended.
            DecodeStreamInfo stream{};
            if (start(handle, &r, &stream) == 0) {
                DecodeStepRecord s{};
                for (int i = 0; i < 10000 && step(handle, &s) == 0 && s.rowsDone < s.rowsTotal; ++i)
                    s = DecodeStepRecord{};
                stop(handle);
            }
        }
        close(handle);
    }
};

// A small deterministic generator, so that a failure can be replayed.
struct Random {
    // Must not be zero: shifts and exclusive-ors of zero give zero for ever.
    std::uint64_t state;
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t(state);
    }
};

// Applies one to eight edits, each to the result of the one before; the seed itself stays
// unchanged.
QByteArray mutate(const QByteArray& seed, Random& random)
{
    QByteArray b = seed;
    const int edits = 1 + int(random.Next() % 8);
    for (int i = 0; i < edits && !b.isEmpty(); ++i) {
        // The remainder keeps the position inside the array, and the loop's isEmpty test keeps the
        // divisor from being zero after a cut at position 0.
        const int at = int(random.Next() % std::uint32_t(b.size()));
        switch (random.Next() % 5) {
        case 0: b[at] = char(random.Next()); break;                       // one byte
        case 1: b[at] = char(b[at] ^ (1 << (random.Next() % 8))); break;  // one bit
        case 2: b.truncate(at); break;                                   // cut short
        case 3: b.insert(at, QByteArray(int(random.Next() % 16), char(random.Next()))); break;
        default: b[at] = char(0xFF); break;                               // large sizes
        }
    }
    return b;
}

TEST(DecoderFuzz, MutatedPicturesNeverCrashTheDecoder)
{
    TempHome home;
    Decoder decoder;
    ASSERT_TRUE(decoder.Load(ourPlugInFolder() + "/ID_STD.kpl"));
    std::vector<QByteArray> seeds;
    // A file that cannot be opened adds no seed; the count checked below catches it.
    auto seed = [&](const QString& name) {
        QFile f(home.file(name));
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    };
    fixtures::pattern(12, 9, QImage::Format_ARGB32).save(home.file("s.png"), "PNG");
    fixtures::pattern(12, 9, QImage::Format_Indexed8).save(home.file("p.png"), "PNG");
    fixtures::pattern(16, 8, QImage::Format_RGB32).save(home.file("s.jpg"), "JPG");
    fixtures::pattern(12, 9, QImage::Format_Indexed8).save(home.file("s.bmp"), "BMP");
    // Two pages of different depth, so that page changes within one file are covered as well.
    fixtures::writeTiff(home.file("s.tif"), {{12, 9, 3, 8, PHOTOMETRIC_RGB}, {12, 9, 1, 16, PHOTOMETRIC_MINISBLACK}});
    fixtures::writeWebpLossless(home.file("s.webp"), fixtures::pattern(12, 9, QImage::Format_ARGB32));
    fixtures::writeGif(home.file("s.gif"), 12, 9, 2);
    for (const char* n : {"s.png", "p.png", "s.jpg", "s.bmp", "s.tif", "s.webp", "s.gif"})
        seed(n);
    ASSERT_EQ(seeds.size(), 7u);
    // One generator serves all the seeds in turn, so adding a seed or changing the rounds changes
    // the mutations of those after it.
    Random random{0x9E3779B97F4A7C15ull};
    const int kRounds = 150;
    for (const QByteArray& s : seeds) {
        // Each seed runs once unmodified, then 150 times mutated: 7 x 151 = 1057 runs.
        decoder.Run(s);
        for (int i = 0; i < kRounds; ++i)
            decoder.Run(mutate(s, random));
    }
}

} // namespace
