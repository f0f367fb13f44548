// A 24-megapixel raw photo (6000 x 4000, 14-bit RGGB DNG, written with the
// tests' generator) decoded by the raw decoder in the editor's own process
// and in its helper process, side by side in this process, taking turns:
// first the raw page alone (open, decode of the mosaic, close), then the
// whole load the editor does (probe, decode, develop to a picture).  Five
// rounds of each, their shortest and their median; the ratios are helper
// over in-process.  The helper is started once and serves every round.
#include "BenchClock.h"
#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "plugins/RawFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

ID_PlugIn* rawDecoder(CPlugInManager& manager)
{
    Table<ID_PlugIn> decoders;
    manager.GetDecoderPlugIns(decoders);
    for (int i = 0; i < decoders.Count(); ++i)
        if (decoders.At(i)->FileName() == QLatin1String(kRawDecoderFileName))
            return decoders.At(i);
    return nullptr;
}

// Seconds of the raw page's phases in its last run: open, decode, close.
double gPhases[3];

// The raw page alone, as the page decoder asks for it.
bool decodePage(ID_PlugIn* raw, const QByteArray& bytes, const std::u16string& name)
{
    double t = bench::now();
    auto lap = [&](int phase) {
        const double n = bench::now();
        gPhases[phase] = n - t;
        t = n;
    };
    ImageOpenRecord request{};
    request.name = name.c_str();
    request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    request.dataSize = std::uint64_t(bytes.size());
    std::uint64_t handle = 0;
    if (raw->OpenImage(request, &handle) != 0)
        return false;
    lap(0);
    PageDecodeRequest page{};
    page.flags = kRequestAllowDeep;
    PageDecodeResult result{};
    const bool ok = raw->PageDecode(handle, &page, &result) == 0 && result.packedDib;
    pimage::CDIBRef dib = DIBFromPlugInBlock(result.packedDib, result.packedDibSize);
    lap(1);
    raw->CloseImage(handle);
    const bool made = !dib.IsEmpty();
    dib.Reset();
    lap(2);
    return ok && made;
}

struct Rounds {
    std::vector<double> seconds;
    double phases[3] = {}; // of the shortest round
    bool ok = true;
    double shortest() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const
    {
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

void timeOnce(Rounds* rounds, const std::function<bool()>& run)
{
    const double start = bench::now();
    rounds->ok = run() && rounds->ok;
    const double seconds = bench::now() - start;
    if (rounds->seconds.empty() || seconds < rounds->shortest())
        std::copy(gPhases, gPhases + 3, rounds->phases);
    rounds->seconds.push_back(seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/raw-isolation-XXXXXX"));
    if (!dir.isValid())
        return 1;
    const QString dng = dir.path() + QStringLiteral("/photo.dng");
    const DngFixture f = BenchPhotoFixture(6000, 4000);
    if (!WriteDng(dng, f)) {
        std::fprintf(stderr, "could not write the DNG\n");
        return 1;
    }
    QFile file(dng);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    const std::u16string name = dng.toStdU16String();

    pimage::CreateDIBFactory();
    CPlugInManager manager;
    StartImagePlugIns(manager);
    ID_PlugIn* raw = rawDecoder(manager);
    if (!raw) {
        std::fprintf(stderr, "no raw decoder\n");
        return 1;
    }
    std::printf("RawIsolation 6000 x 4000 14-bit RGGB DNG, load %.1f\n", bench::loadAverage());
    struct Stage {
        const char* name;
        std::function<bool()> run;
    };
    const Stage stages[] = {
        {"raw page", [&] { return decodePage(raw, bytes, name); }},
        {"load and develop", [&] {
             pimage::CDIBRef dib;
             return LoadImageFile(dng, &dib, &manager) && !dib.IsEmpty();
         }},
    };
    for (const Stage& s : stages) {
        Rounds inProcess, helper;
        for (int round = 0; round < 5; ++round) {
            raw->SetIsolated(false);
            timeOnce(&inProcess, s.run);
            raw->SetIsolated(true);
            timeOnce(&helper, s.run);
        }
        std::printf("%-17s in-process %s min %6.3f median %6.3f s   helper %s min %6.3f median %6.3f s   "
                    "ratio min %.3f median %.3f\n",
                    s.name, inProcess.ok ? "ok  " : "FAIL", inProcess.shortest(), inProcess.median(),
                    helper.ok ? "ok  " : "FAIL", helper.shortest(), helper.median(),
                    helper.shortest() / inProcess.shortest(), helper.median() / inProcess.median());
        if (&s == &stages[0])
            std::printf("  open, decode, close: in-process %.3f %.3f %.3f s   helper %.3f %.3f %.3f s\n",
                        inProcess.phases[0], inProcess.phases[1], inProcess.phases[2], helper.phases[0],
                        helper.phases[1], helper.phases[2]);
    }
    std::printf("helpers started: %d, load %.1f\n", raw->HelperStarts(), bench::loadAverage());
    manager.Shutdown();
    return 0;
}
