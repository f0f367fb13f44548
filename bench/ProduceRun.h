#pragma once
// A document produced through the real produce task, as the produce dialog
// runs it, for the benchmarks that time and check produced files.
#include "BenchClock.h"
#include "model/CTDocument.h"
#include "plugins/CPlugInManager.h"
#include "produce/CProduceTask.h"
#include "produce/ProduceJobBuild.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <memory>

namespace bench {

// The standard picture plug-in from beside the program, as the editor
// loads it: what decodes the stills of the timeline.
inline std::unique_ptr<CPlugInManager> standardPlugIns()
{
    auto plugins = std::make_unique<CPlugInManager>();
    PlugInManagerSetup setup;
    setup.makerName = QStringLiteral("Kerbo Systems");
    setup.productName = QStringLiteral("Pixalto Velmora");
    setup.quiet = 1;
    plugins->Init(setup, 0);
    plugins->SetQuarantineWithoutAsking();
    plugins->ScanPlugIns(PIK_DECODER);
    plugins->LoadPlugInByName(kStandardDecoderFileName);
    return plugins;
}

struct ProduceTiming {
    bool ok = false;
    double wall = 0, cpu = 0;
};

// H.264 or another format at 30 fps: x264's CRF 23 where the codec is
// H.264 (no bit rate), AAC or Vorbis at 128 kb/s, 48 kHz stereo, no GPU.
inline ProduceOutputSettings produceOutput(const QString& path, const char* format, const char* video,
                                           const char* audio, int w, int h)
{
    ProduceOutputSettings s;
    s.outputPath = path;
    s.formatName = QString::fromLatin1(format);
    s.videoCodecName = QString::fromLatin1(video);
    s.audioCodecName = QString::fromLatin1(audio);
    s.frameRateText = QStringLiteral("30");
    s.width = w;
    s.height = h;
    // No bit rate: the quality value is x264's CRF.
    s.videoBitRateKbps = 0;
    s.integerSetting = 23;
    s.audioBitRateKbps = 128;
    s.audioSampleRate = 48000;
    s.audioChannels = 2;
    s.useGpu = false;
    return s;
}

// Through the produce task; wall and CPU seconds of this process.
inline ProduceTiming produceDocument(const CTDocument& document, const ProduceOutputSettings& settings)
{
    ProduceTiming t;
    const PreparedProduce prepared = document.PrepareProduce(settings);
    CProduceTask task;
    int final = -1;
    QObject::connect(&task, &CProduceTask::statusReport, [&final](int code, const QString&, const QString&) {
        if (ProduceStatus::IsFinal(code))
            final = code;
    });
    CProduceTask::Run run;
    run.produce = MergeProduceStep(prepared);
    const double cpu0 = cpuSeconds(RUSAGE_SELF), wall0 = now();
    if (!task.Start(run))
        return t;
    while (!task.Join(1000)) {
    }
    t.wall = now() - wall0;
    t.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    // The reports were queued to this thread.
    QCoreApplication::processEvents();
    t.ok = final == ProduceStatus::Complete;
    return t;
}

} // namespace bench
