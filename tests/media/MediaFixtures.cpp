/*
 * Builds the media files that the tests share by running ffmpeg, and sets up one plug-in manager
 * for the whole test program. Both are made on first use and then reused: the media set is held in
 * a function's static, the manager in a file-level pointer. A test asks for the media and checks
 * its ok flag, then asks for the plug-ins; a googletest environment takes the plug-ins down after
 * the last test.
 */
#include "MediaFixtures.h"

#include "commands/CCommandHistory.h"
#include "media/MediaServices.h"
#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/PlugIn.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// True only when ffmpeg ends normally with code 0 within 60 seconds. A program that cannot be
// started also gives false, as the wait then fails.
bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

MediaSet make()
{
    // Static because the returned paths point into this folder, which is deleted with its holder.
    static QTemporaryDir holder;
    MediaSet m;
    m.dir = holder.path();
    auto at = [&](const char* name) { return m.dir + u'/' + QLatin1String(name); };
    m.videoWithSound = at("red sound.mp4");
    m.videoSilent = at("bars.MOV");
    m.videoRotated = at("turned.mp4");
    m.audioWav = at("tone.wav");
    m.audioMp3 = at("tone.mp3");
    m.soundOnlyMp4 = at("only sound.mp4");
    m.png = at("pic.png");
    m.jpg = at("pic.JPG");
    m.bmp = at("pic.bmp");
    m.gif = at("anim.gif");
    m.garbageMp4 = at("garbage.mp4");
    m.textFile = at("notes.txt");
    m.folder = at("folder.mp4");
    m.missing = at("missing.mp4");
    const QStringList red{"-f", "lavfi", "-i", "color=c=red:s=160x120:d=1:r=10"};
    const QStringList tone{"-f", "lavfi", "-i", "sine=f=440:d=1:r=8000"};
    bool ok = ffmpeg(red + tone + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                                             "aac", "-shortest", m.videoWithSound});
    // From here each step runs only if the ones before it succeeded, so one failure skips the
    // remaining ffmpeg runs and leaves ok false.
    ok = ok && ffmpeg({"-f", "lavfi", "-i", "testsrc=s=96x64:d=1:r=10", "-c:v", "mpeg4", m.videoSilent});
    // The turn is written as the stream's display matrix on a remux.
    ok = ok && ffmpeg({"-i", m.videoWithSound, "-an", "-c", "copy", "-metadata:s:v:0", "rotate=90", m.videoRotated});
    ok = ok && ffmpeg(tone + QStringList{m.audioWav});
    ok = ok && ffmpeg(tone + QStringList{"-c:a", "libmp3lame", m.audioMp3});
    ok = ok && ffmpeg(tone + QStringList{"-c:a", "aac", m.soundOnlyMp4});
    // The colour source has no end of its own; the one-frame limit is what lets ffmpeg exit.
    const QStringList picture{"-f", "lavfi", "-i", "color=c=blue:s=64x48", "-frames:v", "1"};
    ok = ok && ffmpeg(picture + QStringList{m.png});
    ok = ok && ffmpeg(picture + QStringList{"-f", "mjpeg", m.jpg});
    ok = ok && ffmpeg(picture + QStringList{m.bmp});
    ok = ok && ffmpeg({"-f", "lavfi", "-i", "testsrc=s=48x32:d=0.3:r=10", m.gif});
    writeTestFile(m.garbageMp4, QByteArray(4096, 'x'));
    writeTestFile(m.textFile, "text");
    // A directory with a video's extension, so only opening it shows that it is no file.
    QDir().mkpath(m.folder);
    m.ok = ok;
    return m;
}

} // namespace

const MediaSet& Media()
{
    // A failed set is kept too: ffmpeg is not tried again in this run.
    static const MediaSet set = make();
    return set;
}

namespace {
CPlugInManager* plugInManager = nullptr;
TempHome* plugInHome = nullptr;

// At the end, in order: the undo history lets the imported items go (their
// pictures and open images), then the plug-ins are unloaded, all before the
// picture allocator ends at exit.
class ShutDownPlugIns : public ::testing::Environment {
public:
    void TearDown() override
    {
        CCommandHistory::Release();
        MediaServices::SetPlugIns(nullptr);
        if (plugInManager)
            plugInManager->Shutdown();
        delete plugInManager;
        plugInManager = nullptr;
        delete plugInHome;
        plugInHome = nullptr;
    }
};
// googletest owns the registered environment and deletes it.
[[maybe_unused]] ::testing::Environment* const shutDownPlugIns = ::testing::AddGlobalTestEnvironment(new ShutDownPlugIns);
} // namespace

void UsePlugIns()
{
    if (plugInManager)
        return;
    // Made before the manager and deleted after it, so it outlasts the manager.
    plugInHome = new TempHome();
    plugInManager = [] {
        pimage::CreateDIBFactory();
        auto* m = new CPlugInManager();
        PlugInManagerSetup setup;
        setup.makerName = QStringLiteral("Kerbo Systems");
        setup.productName = QStringLiteral("Pixalto Velmora");
        setup.quiet = 1;
        m->Init(setup, 0);
        m->SetQuarantineWithoutAsking();
        m->ScanPlugIns(PIK_DECODER);
        m->LoadPlugInByName(kStandardDecoderFileName);
        return m;
    }();
    MediaServices::SetPlugIns(plugInManager);
}
