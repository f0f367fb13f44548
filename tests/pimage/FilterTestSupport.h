#pragma once

#include "ImageTestSupport.h"
#include "pimage/CImageFilter.h"
#include "pimage/FilterClassTable.h"
#include "pimage/ImageCaches.h"
#include "common/ReferencePictures.h"

#include <cstring>
#include <random>

// Filter tests: a fresh factory, and the processor count put back after each
// test.
class FilterTest : public DIBTest {
protected:
    void TearDown() override
    {
        pimage::CImageFilter::SetProcessorCountForTests(0);
        DIBTest::TearDown();
    }

    // An image of the given depth filled with reproducible noise.
    pimage::CDIBRef noise(int w, int h, int bpp, unsigned seed = 1, bool grey16 = false)
    {
        pimage::CDIBRef d = make(w, h, bpp, grey16);
        std::mt19937 gen(seed);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = d->GetRow(y);
            for (int i = 0; i < d->GetStride(); ++i)
                row[i] = std::uint8_t(gen());
        }
        return d;
    }

    static bool samePixels(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
    {
        if (a.IsEmpty() || b.IsEmpty() || a->GetSize() != b->GetSize() || a->GetBitCount() != b->GetBitCount())
            return false;
        const std::size_t bytes = std::size_t((a->GetWidth() * a->GetBitCount() + 7) / 8);
        for (int y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRow(y), b->GetRow(y), bytes) != 0)
                return false;
        return true;
    }

    static int maxDifference(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
    {
        const std::size_t bytes = std::size_t((a->GetWidth() * a->GetBitCount() + 7) / 8);
        int worst = 0;
        for (int y = 0; y < a->GetHeight(); ++y)
            for (std::size_t i = 0; i < bytes; ++i)
                worst = std::max(worst, std::abs(int(a->GetRow(y)[i]) - int(b->GetRow(y)[i])));
        return worst;
    }
};

#include <QProcess>
#include <functional>
#include <omp.h>

// Detailed pictures from ffmpeg's lavfi sources ("testsrc2", "mandelbrot",
// ...), read back as raw BGR rows; empty when ffmpeg cannot make one.
inline pimage::CDIBRef LavfiPicture(const QString& source, int w, int h)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("%1=s=%2x%3").arg(source).arg(w).arg(h),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("bgr24"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return pimage::CDIBRef();
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() != qsizetype(w) * h * 3)
        return pimage::CDIBRef();
    pimage::CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memcpy(d->GetRow(h - 1 - y), bytes.constData() + qsizetype(y) * w * 3, std::size_t(w) * 3);
    return d;
}

// Runs a filter with 1, 2, 3 and all processors (bands and parallel loops
// alike) and checks that every run gives the pixels of the first; returns
// that first result.
inline pimage::CDIBRef ExpectSameForAnyThreadCount(const std::function<pimage::CDIBRef()>& run, const char* what)
{
    pimage::CDIBRef first;
    const int all = std::max(4, omp_get_num_procs());
    for (int threads : {1, 2, 3, all}) {
        pimage::CImageFilter::SetProcessorCountForTests(threads);
        omp_set_num_threads(threads);
        pimage::CDIBRef out = run();
        EXPECT_FALSE(out.IsEmpty()) << what << ", " << threads << " threads";
        if (out.IsEmpty())
            continue;
        if (first.IsEmpty()) {
            first = out;
            continue;
        }
        bool same = out->GetSize() == first->GetSize() && out->GetBitCount() == first->GetBitCount();
        const std::size_t bytes = std::size_t((first->GetWidth() * first->GetBitCount() + 7) / 8);
        for (int y = 0; same && y < first->GetHeight(); ++y)
            same = std::memcmp(out->GetRow(y), first->GetRow(y), bytes) == 0;
        EXPECT_TRUE(same) << what << ": " << threads << " threads differ from one";
    }
    pimage::CImageFilter::SetProcessorCountForTests(0);
    omp_set_num_threads(omp_get_num_procs());
    return first;
}

// Every bit of an image as channels a reference PNG keeps: indexed and grey
// pictures as grey, 5-bit channels widened to eight, blue-first rows turned
// to red-first so the references show their true colours.
inline testrefs::ChannelPicture channelsOf(const pimage::CDIBRef& d)
{
    const int bpp = d->GetBitCount(), w = d->GetWidth(), h = d->GetHeight();
    const bool grey16 = bpp == 16 && d->IsGreyscale();
    const int channels = bpp <= 8 || grey16 ? 1 : bpp == 32 || bpp == 64 ? 4 : 3;
    const int bits = grey16 || bpp == 48 || bpp == 64 ? 16 : 8;
    testrefs::ChannelPicture p(w, h, channels, bits);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = d->GetRow(y);
        const auto* row16 = reinterpret_cast<const std::uint16_t*>(row);
        for (int x = 0; x < w; ++x) {
            if (bpp <= 8) {
                p.at(x, y, 0) = row[x];
            } else if (grey16) {
                p.at(x, y, 0) = row16[x];
            } else if (bpp == 16) {
                const std::uint16_t v = row16[x];
                const int fives[3] = {(v >> 10) & 31, (v >> 5) & 31, v & 31};
                for (int c = 0; c < 3; ++c)
                    p.at(x, y, c) = std::uint16_t((fives[c] << 3) | (fives[c] >> 2));
            } else {
                for (int c = 0; c < channels; ++c) {
                    const int from = c < 3 ? 2 - c : 3;
                    p.at(x, y, c) = bits == 16 ? row16[x * channels + from] : row[x * channels + from];
                }
            }
        }
    }
    return p;
}
