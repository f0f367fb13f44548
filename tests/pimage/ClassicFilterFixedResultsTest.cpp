// Pixels of the hybrid noise removal and the lens correction held to fixed
// checksums over depths, strengths and thread counts, so that work on their
// speed cannot move a single byte unnoticed.
#include "FilterTestSupport.h"
#include "pimage/CDistortionCorrection.h"
#include "pimage/CHybridNoiseRemoval.h"

#include <cinttypes>
#include <cstdio>

using namespace pimage;

namespace {

std::uint64_t checksum(const CDIBRef& d)
{
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t bytes = std::size_t((d->GetWidth() * d->GetBitCount() + 7) / 8);
    for (int y = 0; y < d->GetHeight(); ++y) {
        const std::uint8_t* row = d->GetRow(y);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

class ClassicFilterFixedResults : public FilterTest {
protected:
    // Runs every case for 1, 2, 3 and all processors against its checksum.
    template <typename Case, typename Run>
    void expectChecksums(const Case* cases, std::size_t count, Run run)
    {
        const int all = std::max(4, omp_get_num_procs());
        for (std::size_t i = 0; i < count; ++i) {
            const Case& t = cases[i];
            const CDIBRef picture = noise(97, 61, t.bpp, unsigned(7 + i));
            for (int threads : {1, 2, 3, all}) {
                CImageFilter::SetProcessorCountForTests(threads);
                const CDIBRef out = run(t, picture);
                ASSERT_FALSE(out.IsEmpty()) << t.name;
                EXPECT_EQ(checksum(out), t.expected)
                    << t.name << ", " << threads << " threads: 0x" << std::hex << checksum(out);
            }
        }
    }
};

}

TEST_F(ClassicFilterFixedResults, HybridNoiseRemoval)
{
    struct Case { const char* name; int bpp, size; double luma, chroma; std::uint64_t expected; };
    const Case cases[] = {
        {"grey 8, defaults", 8, 5, 0.5, 0.5, 0xeff2811d46337fb5ull},
        {"grey 16, size 17", 16, 17, 2.0, 0.5, 0xa78c9c110a15dd1ull},
        {"colour 24, defaults", 24, 5, 0.5, 0.5, 0xebd087fdbff3dc6bull},
        {"colour 24, size 9 strong", 24, 9, 3.0, 1.5, 0x76f6c2b120a2bdabull},
        {"colour 24, size 20", 24, 20, 1.0, 4.0, 0xddb59c54add1eceeull},
        {"colour 64, size 11", 64, 11, 1.0, 1.0, 0xa0d4d267a3126fcfull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CHybridNoiseRemovalParams p;
        p.size = t.size;
        p.lumaStrength = t.luma;
        p.chromaStrength = t.chroma;
        CHybridNoiseRemoval f;
        return f.Apply(picture, &p);
    });
}

TEST_F(ClassicFilterFixedResults, LensCorrection)
{
    struct Case { const char* name; int bpp, amount, type, interpolation, scale, keep, red, blue; std::uint64_t expected; };
    const Case cases[] = {
        {"barrel, nearest", 24, 20, 0, 0, 100, 0, 0, 0, 0x2ed912e7d5b65307ull},
        {"barrel, bilinear", 24, 20, 0, 1, 100, 0, 0, 0, 0xd2b531294b3d77c6ull},
        {"pincushion, bicubic, kept edges", 24, 35, 1, 2, 100, 1, 0, 0, 0x2e28f4b5add91bb8ull},
        {"fish-eye, bilinear, scaled", 24, 30, 2, 1, 120, 0, 0, 0, 0xf7fdc2ae38f1ea64ull},
        {"barrel with colour shifts", 24, 15, 0, 1, 90, 0, 40, -30, 0x71d16317e0270fe9ull},
        {"BGRA bicubic", 32, 25, 1, 2, 100, 0, 0, 0, 0x198a3e29855529c8ull},
        {"grey bilinear", 8, 25, 0, 1, 100, 0, 0, 0, 0x62748e3d942a8becull},
        {"64-bit shifted, bicubic", 64, 20, 0, 2, 100, 0, 25, 25, 0x1f59dfd45e1b22ccull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CDistortionCorrectionParams p;
        p.amount = t.amount;
        p.distortionType = t.type;
        p.interpolation = t.interpolation;
        p.scalePercent = t.scale;
        p.keepEdges = t.keep;
        p.redShift = t.red;
        p.blueShift = t.blue;
        p.centerX = 480;
        p.centerY = 530;
        CDistortionCorrection f;
        return f.Apply(picture, &p);
    });
}
