// Cost of one language-file lookup, which every shown text pays.
#include "platform/IniProfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Writes a temporary file of 50 sections with 100 keys each before timing starts, then times
// repeated lookups of one key near its middle.
static void BM_LanguageLookup(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("videoeditor.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int s = 0; s < 50; ++s) {
        f.write(QStringLiteral("[Section%1]\n").arg(s).toUtf8());
        // The first arg fills both %1 markers: k = 50, s = 25 gives "IDS_KEY_50 = Text number 50
        // of section 25".
        for (int k = 0; k < 100; ++k)
            f.write(QStringLiteral("IDS_KEY_%1 = Text number %1 of section %2\n").arg(k).arg(s).toUtf8());
    }
    // Flushes QFile's buffer before the lookups go by path.
    f.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::IniProfile::getString(path, QStringLiteral("Section25"),
                                                                 QStringLiteral("IDS_KEY_50"), QStringLiteral("x")));
}
BENCHMARK(BM_LanguageLookup);

BENCHMARK_MAIN();
