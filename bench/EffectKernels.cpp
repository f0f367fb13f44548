// Every transition and adjustment kernel at 1920 x 1080 premultiplied BGRA
// 8-bit, as the compositor uses it, in frames per second on one thread and
// on all cores, each beside ffmpeg's nearest filter on the same raw frames
// with the same thread count, ffmpeg's time a frame taken as the slope
// between runs of N and 2N frames (its start-up does not count).  Prints a
// table of kinds with both rates and their ratio.  VELMORA_BENCH_KINDS=a,b limits the
// kinds (by name); VELMORA_BENCH_FRAMES sets the frame count (default 10).
// Each rate is the best of three runs, ours and ffmpeg's taken in turn.
#include "BenchClock.h"
#include "gfx/AdjustmentEffects.h"
#include "gfx/ColorLookupEffects.h"
#include "gfx/DetailEffects.h"
#include "gfx/Parallel.h"
#include "gfx/TextEffects.h"
#include "gfx/ToneMapEffects.h"
#include "gfx/TransitionEffects.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace gfx;

namespace {

// The size is shared by the test frames, the raw files on disk and the -s option given to ffmpeg,
// so both sides work on the same pixels.
constexpr int kW = 1920, kH = 1080;

// Builds one of two fixed patterns, so that runs are repeatable and the two frames of a transition
// differ. At x = 10, y = 20 the first frame has blue 50, green 50, red 60; the second has blue 50,
// green 235, red 0. Alpha is 255 throughout, so premultiplied and straight values are equal and
// ffmpeg can read the same bytes as plain bgra.
BitmapPtr frame(bool second)
{
    BitmapPtr b = Bitmap::Create(SizeU{kW, kH}, DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied, 0);
    for (int y = 0; y < kH; ++y) {
        std::uint8_t* p = b->row(y);
        for (int x = 0; x < kW; ++x) {
            p[4 * x] = std::uint8_t(second ? (x * 3 + y) & 0xFF : (x + y * 2) & 0xFF);
            p[4 * x + 1] = std::uint8_t(second ? 255 - (y & 0xFF) : (x * 5) & 0xFF);
            p[4 * x + 2] = std::uint8_t(second ? (x & 0x80) : (y * 3) & 0xFF);
            p[4 * x + 3] = 255;
        }
    }
    return b;
}

// One row source of the table. The effect is held as a factory, not as an object, because
// oursSeconds makes a fresh one for each run, and properties set by a previous run must not carry
// over.
struct Kind {
    std::string name;
    std::function<EffectPtr()> make;      // the effect of the kind
    // Each pair is a property index and the value set on it. Left empty for transitions, whose
    // property 0 is driven frame by frame instead.
    std::vector<std::pair<std::uint32_t, float>> mid; // a mid-range setting (adjustments)
    bool transition = false;
    bool both = false;                    // a transition applied to both frames
    // For adjustments this may be a whole graph fragment with its own labels; the text LUT in it
    // stands for the path of the cube file, filled in by ffmpegSeconds.
    std::string ffmpeg;                   // the ffmpeg filter (xfade transition name for transitions)
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One frame of a transition as the compositor draws it: the kind's effect
// on the outgoing frame (and on the incoming one where both take it) and
// the source-over of the two.
BitmapPtr transitionFrame(const Kind& k, EffectPtr& out, EffectPtr& in, const EffectPtr& over, const BitmapPtr& a,
                          const BitmapPtr& b, float p)
{
    // Property 0 carries the progress p. The outgoing effect goes to input 1 of the composite and
    // the incoming picture to input 0; swapping them would swap the two layers.
    out->SetValue(0, p);
    out->SetInput(0, a);
    over->SetInputEffect(1, out);
    if (k.both) {
        // The incoming frame runs the same effect backwards: at p = 0.25 the outgoing one gets
        // 0.25 and this one 0.75, so both reach their ends together.
        in->SetValue(0, 1 - p);
        in->SetInput(0, b);
        over->SetInputEffect(0, in);
    } else {
        over->SetInput(0, b);
    }
    return over->Evaluate().bitmap;
}

// Seconds for `frames` frames after one to warm up; -1 when one fails.
double oursSeconds(const Kind& k, int workers, int frames, bool midRange, const BitmapPtr& a, const BitmapPtr& b,
                   const BitmapPtr& lut)
{
    // Set at the start of each run, so a count left by an earlier run has no effect. main passes 1
    // for a single thread and 0 for all cores.
    setWorkerCount(workers);
    EffectPtr e = k.make(), in = k.make(), over = CreateCompositeEffect();
    if (!e)
        return -1;
    if (midRange)
        for (auto [i, v] : k.mid)
            e->SetValue(i, v);
    // The lookup needs its table before it can be evaluated, whatever the setting. The 8 is the
    // byte size of the two floats, and 17 has to match the edge of the table built in main. Its
    // mid list is empty, so its two rows in the output run the same setting.
    if (k.name == "3DLUT") {
        const float dims[2] = {17, 1};
        e->SetValue(0, dims, 8);
        e->SetInput(1, lut);
    }
    // Draws frame i. A transition sweeps from 0 to 1 with both ends included: with 10 frames, i =
    // 0 gives 0, i = 5 gives 0.56 and i = 9 gives 1. The fallback of 0.5 keeps a single frame from
    // dividing by zero.
    auto one = [&](int i) {
        const float p = frames > 1 ? float(i) / float(frames - 1) : 0.5f;
        if (k.transition)
            return transitionFrame(k, e, in, over, a, b, p);
        e->SetInput(0, a);
        return e->Evaluate().bitmap;
    };
    // The result is not looked at here: a kind that cannot draw is caught by the null test in the
    // timed loop.
    one(frames / 2); // warm up
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        if (!one(i))
            return -1;
    // Read before the worker count is put back, so that the change of count is not part of the
    // figure.
    const double taken = seconds(start);
    setWorkerCount(0);
    return taken;
}

double ffmpegSeconds(const Kind& k, bool oneThread, int frames, const QString& dir)
{
    // Three options are needed because ffmpeg counts codec threads, simple filter graphs and
    // complex ones separately. Without them it picks its own thread counts.
    const QString threads = oneThread ? QStringLiteral("-threads 1 -filter_threads 1 -filter_complex_threads 1 ")
                                      : QString();
    // Each raw file holds a single frame; -stream_loop -1 repeats it without end, so -frames:v
    // alone decides when the run stops. The three arg calls fill %1 to %3 and leave %4 for the
    // clip's name.
    const QString input = QStringLiteral("-f rawvideo -pix_fmt bgra -s %1x%2 -r 25 -stream_loop -1 -i %3/%4.raw ")
                              .arg(kW)
                              .arg(kH)
                              .arg(dir);
    QString graph;
    QString inputs = input.arg(QStringLiteral("a"));
    if (k.transition) {
        inputs += input.arg(QStringLiteral("b"));
        // The duration follows the frame count at the input's 25 frames a second: 10 frames give
        // 0.4 s. A run therefore goes through one whole transition whatever its length, as ours
        // does.
        graph = QStringLiteral("[0][1]xfade=transition=%1:duration=%2:offset=0,format=bgra")
                    .arg(QString::fromStdString(k.ffmpeg))
                    .arg(double(frames) / 25.0);
    } else {
        // The replacement is case sensitive, so filters such as lutrgb are left alone. The closing
        // format=bgra makes ffmpeg deliver the pixel layout our kernels write.
        graph = QString::fromStdString(k.ffmpeg).replace(QStringLiteral("LUT"), dir + QStringLiteral("/identity.cube"));
        graph = QStringLiteral("[0]") + graph + QStringLiteral(",format=bgra");
    }
    // The graph is in double quotes because the command goes through a shell, which would
    // otherwise end it at the first semicolon.
    const QString command = QStringLiteral("ffmpeg -v error -nostdin %1%2-filter_complex \"%3\" -frames:v %4 -f null - "
                                           "2>/dev/null")
                                .arg(threads, inputs, graph)
                                .arg(frames);
    // This time still includes the start of the shell and of ffmpeg; ffmpegPerFrame cancels it by
    // subtraction.
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.toUtf8().constData()) != 0)
        return -1;
    return seconds(start);
}

// ffmpeg's seconds a frame: the slope between runs of `frames` and twice
// as many frames, so that its start-up and the reading of its inputs'
// first frames do not count; -1 when a run fails or the slope is lost in
// the noise.
double ffmpegPerFrame(const Kind& k, bool oneThread, int frames, const QString& dir)
{
    const double few = ffmpegSeconds(k, oneThread, frames, dir);
    const double many = ffmpegSeconds(k, oneThread, 2 * frames, dir);
    // With 10 frames, 0.5 s for the short run and 0.8 s for the long one give 0.03 s a frame,
    // about 33 fps. Failed runs come back as -1 and fail one of the two tests.
    return few > 0 && many > few ? (many - few) / frames : -1;
}

// Wraps the construction of an effect class in a function, so that the list in kinds() costs
// nothing until a kind is run.
template <typename T>
std::function<EffectPtr()> maker()
{
    return [] { return EffectPtr(std::make_shared<T>()); };
}

std::vector<Kind> kinds()
{
    std::vector<Kind> k;
    // Adds a transition: no mid settings, and a bare xfade name that ffmpegSeconds puts into its
    // own graph. Where xfade has no like shape, as for Checkerboard or Spiral, the name is a plain
    // fade, so the ratio compares different work.
    auto t = [&](const char* name, std::function<EffectPtr()> make, const char* xfade, bool both = false) {
        k.push_back(Kind{name, std::move(make), {}, true, both, xfade});
    };
    t("Barn", maker<CD2DEffectBarn>(), "vertopen");
    t("Blinds", maker<CD2DEffectBlinds>(), "vdslice");
    t("Checkerboard", maker<CD2DEffectCheckerboard>(), "fade");
    t("CircleStretch", maker<CD2DEffectCircleStretch>(), "circleopen", true);
    t("Cube", maker<CD2DEffectCube>(), "squeezeh", true);
    t("DepositUp", maker<CD2DEffectDepositUp>(), "slideup");
    t("Fade", maker<CD2DEffectFade>(), "fade", true);
    t("FadeThroughBlack", maker<CD2DEffectFadeThroughBlack>(), "fadeblack");
    t("FadeThroughWhite", maker<CD2DEffectFadeThroughWhite>(), "fadewhite");
    t("Flip", maker<CD2DEffectFlip>(), "squeezeh");
    t("Fold", maker<CD2DEffectFold>(), "squeezeh");
    t("GradientWipe", maker<CD2DEffectGradientWipe>(), "wipeleft", true);
    t("Insert", maker<CD2DEffectInsert>(), "fade");
    t("Iris", maker<CD2DEffectIris>(), "circleopen");
    t("Pixelate", maker<CD2DEffectPixelate>(), "pixelize");
    t("PuzzleIn", maker<CD2DEffectPuzzleIn>(), "fade");
    t("PuzzleOut", maker<CD2DEffectPuzzleOut>(), "fade");
    t("RadialWipe", maker<CD2DEffectRadialWipe>(), "radial");
    t("RandomBars", maker<CD2DEffectRandomBars>(), "hlslice");
    t("RandomDissolve", maker<CD2DEffectRandomDissolve>(), "dissolve");
    t("Ripple", maker<CD2DEffectRipple>(), "fade", true);
    t("RoundZoom", maker<CD2DEffectRoundZoom>(), "zoomin");
    t("Skew", maker<CD2DEffectSkew>(), "diagtl");
    t("Spiral", maker<CD2DEffectSpiral>(), "fade");
    t("Stretch", maker<CD2DEffectStretch>(), "squeezeh", true);
    t("Strips", maker<CD2DEffectStrips>(), "hrslice");
    t("Wheel", maker<CD2DEffectWheel>(), "radial");
    t("ZigZag", maker<CD2DEffectZigZag>(), "wipeleft");
    // Adds an adjustment. The settings are chosen beside the filter where the two can be matched:
    // HueShift's 0.4 of a turn is 144 degrees, and RGB's 0.3 and -0.3 are gains of 1.3 and 0.7.
    auto a = [&](const char* name, std::function<EffectPtr()> make, std::vector<std::pair<std::uint32_t, float>> mid,
                 const char* filter) { k.push_back(Kind{name, std::move(make), std::move(mid), false, false, filter}); };
    a("PortionMosaic", maker<CD2DEffectPortionMosaic>(), {{2, 0.5f}, {3, 0.5f}, {4, 0.5f}}, "pixelize=w=48:h=48");
    a("ColorPass", maker<CD2DEffectColorPass>(), {{0, 1}, {3, 0.5f}}, "colorhold=color=red:similarity=0.5");
    a("RGB", maker<CD2DEffectRGB>(), {{0, 0.3f}, {2, -0.3f}}, "colorchannelmixer=rr=1.3:bb=0.7");
    a("BlackAndWhite", maker<CD2DEffectBlackAndWhite>(), {{3, 0.2f}}, "monochrome");
    a("Exposure", maker<CD2DEffectExposure>(), {{0, 0.5f}, {1, 0.3f}}, "exposure=exposure=0.5");
    a("Vibrance", maker<CD2DEffectVibrance>(), {{1, 0.3f}, {3, 0.5f}}, "vibrance=intensity=0.5");
    a("Vignette", maker<CD2DEffectVignette>(), {{0, 0.5f}, {1, 0.5f}}, "vignette");
    a("Reflection", maker<CD2DEffectReflection>(), {{0, 0.6f}},
      "split[p][q];[p]crop=iw:ih/2:0:0[t];[q]crop=iw:ih/2:0:0,vflip[m];[t][m]vstack");
    // ffmpeg shrinks the frame to 640 x 360 and stacks three copies across and three down, which
    // gives 1920 x 1080 again.
    a("TVWall", maker<CD2DEffectTVWall>(), {{0, 2}},
      "scale=iw/3:ih/3,split=3[a][b][c];[a][b][c]hstack=3,split=3[d][e][f];[d][e][f]vstack=3");
    a("VerticalDivide", maker<CD2DEffectVerticalDivide>(), {{0, 3}},
      "crop=iw/4:ih,split=4[a][b][c][d];[a][b][c][d]hstack=4");
    a("PartialMosaic", maker<CD2DEffectPartialMosaic>(), {{0, 0.25f}, {1, 0.25f}, {2, 0.5f}}, "pixelize=w=48:h=48");
    a("HueShift", maker<CD2DEffectHueShift>(), {{0, 0.4f}}, "hue=h=144");
    a("Mirror", maker<CD2DEffectMirror>(), {{0, 0.2f}}, "split[p][q];[p]crop=iw/2:ih:0:0[l];[q]crop=iw/2:ih:0:0,hflip[r];[l][r]hstack");
    // lutrgb with val for each channel returns the pixels unchanged. Here and for Season and Shake
    // the ratio is thus against a plain table pass, not against the same effect.
    a("ColorFence", maker<CD2DEffectColorFence>(), {{0, 50}}, "lutrgb=r=val:g=val:b=val");
    a("Season", maker<CD2DEffectSeason>(), {{0, 1}}, "lutrgb=r=val:g=val:b=val");
    a("Shake", maker<CD2DEffectShake>(), {{0, 0.3f}, {1, 5}}, "lutrgb=r=val:g=val:b=val");
    a("Pane", maker<CD2DEffectPane>(), {{0, 0.5f}}, "split[p][q];[p]crop=iw/2:ih:0:0[l];[q]crop=iw/2:ih:iw/2:0[r];[l][r]hstack");
    a("RemoveColor", maker<CD2DEffectRemoveColor>(), {{1, 1}, {3, 0.3f}, {4, 0.1f}}, "colorkey=color=green:similarity=0.3");
    a("3DLUT", maker<CD2DEffect3DLUT>(), {}, "lut3d=file=LUT");
    a("UnsharpMask", maker<CD2DEffectUnsharpMask>(), {{0, 0.7f}, {1, 6}}, "unsharp=5:5:1.0");
    a("WhiteBalance", maker<CD2DEffectWhiteBalance>(), {{0, 0.4f}, {1, 0.2f}}, "colortemperature=temperature=9000");
    a("LocalToneMap", maker<CD2DEffectLocalToneMap>(), {{0, 110}}, "bilateral=sigmaS=16");
    a("LCE", maker<CD2DEffectLCE>(), {{0, 0.5f}, {1, 0.3f}}, "bilateral=sigmaS=16");
    a("GaussianBlur", [] { return CreateGaussianBlurEffect(); }, {{0, 20}}, "gblur=sigma=20");
    a("DirectionalBlur", [] { return CreateDirectionalBlurEffect(); }, {{0, 20}, {1, 45}}, "dblur=angle=45:radius=20");
    a("Morphology", [] { return CreateMorphologyEffect(); }, {{1, 14}, {2, 1}}, "erosion");
    // The matrix is written four times, once for each plane. Its entries add up to 1, so flat
    // areas keep their value.
    a("Emboss", maker<CD2DEffectEmboss>(), {{0, 1}, {1, 0.15f}, {2, 0.15f}},
      "convolution=-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2:-2 -1 0 -1 1 1 0 1 2");
    return k;
}

bool wanted(const std::string& name)
{
    const char* list = std::getenv("VELMORA_BENCH_KINDS");
    if (!list || !*list)
        return true;
    // Commas on both sides make only whole names match: "Fade" does not pick FadeThroughBlack.
    // Case counts, and so does a space after a comma.
    const std::string all = std::string(",") + list + ",";
    return all.find("," + name + ",") != std::string::npos;
}

} // namespace

int main()
{
    // Text that is no number reads as 0 and is raised to 2, the fewest frames with which a sweep
    // touches both of its ends.
    const int frames = std::getenv("VELMORA_BENCH_FRAMES") ? std::max(2, std::atoi(std::getenv("VELMORA_BENCH_FRAMES"))) : 10;
    const BitmapPtr a = frame(false), b = frame(true);
    QTemporaryDir dir;
    // The variable counts as set whatever its value, even an empty one. Without ffmpeg its columns
    // and the ratios print as 0.
    const bool withFfmpeg = !std::getenv("VELMORA_BENCH_NO_FFMPEG") && dir.isValid();
    if (withFfmpeg) {
        for (const auto& [name, bmp] : {std::pair<const char*, BitmapPtr>{"a", a}, {"b", b}}) {
            QFile f(dir.filePath(QString::fromLatin1(name) + ".raw"));
            // Written row by row at exactly 4 bytes a pixel, since rawvideo expects no padding
            // between rows.
            if (f.open(QIODevice::WriteOnly))
                for (int y = 0; y < kH; ++y)
                    f.write(reinterpret_cast<const char*>(bmp->row(y)), kW * 4);
        }
        QFile cube(dir.filePath("identity.cube"));
        if (cube.open(QIODevice::WriteOnly)) {
            cube.write("LUT_3D_SIZE 17\n");
            // The cube format has red changing fastest and blue slowest, hence blue in the outer
            // loop. Seventeen points span 0 to 1 in steps of 1/16.
            for (int bb = 0; bb < 17; ++bb)
                for (int g = 0; g < 17; ++g)
                    for (int r = 0; r < 17; ++r)
                        cube.write(QStringLiteral("%1 %2 %3\n").arg(r / 16.0).arg(g / 16.0).arg(bb / 16.0).toLatin1());
        }
    }
    // The 3-D table: the identity of 17 in one row of tiles.
    std::vector<float> texels(std::size_t(17 * 17) * 17 * 4);
    // Green picks the row, blue the tile and red the column in the tile. For r = 3, g = 5, s = 2
    // the texel is at x = 2 * 17 + 3 = 37, y = 5 and holds 0.1875, 0.3125, 0.125, 1.
    for (int g = 0; g < 17; ++g)
        for (int s = 0; s < 17; ++s)
            for (int r = 0; r < 17; ++r) {
                float* t = texels.data() + (std::size_t(g) * 289 + std::size_t(s) * 17 + std::size_t(r)) * 4;
                t[0] = r / 16.0f, t[1] = g / 16.0f, t[2] = s / 16.0f, t[3] = 1;
            }
    // 289 is 17 tiles of 17 texels; a texel is four floats, 16 bytes, so a row takes 4624 bytes.
    const BitmapPtr lut = Bitmap::Create(SizeU{289, 17}, DxgiFormat::R32G32B32A32_Float, AlphaMode::Ignore, 0,
                                         texels.data(), 289 * 16);
    std::printf("1920x1080 BGRA, %d frames per run (ffmpeg: slope from %d to twice as many), best of 3; fps and ratio "
                "(render layer / ffmpeg); load %.1f\n",
                frames, frames, bench::loadAverage());
    std::printf("%-18s %-9s %-12s %10s %10s %7s   %10s %10s %7s  %s\n", "kind", "setting", "", "1 thr", "ffmpeg", "ratio",
                "all cores", "ffmpeg", "ratio", "ffmpeg filter");
    for (const Kind& k : kinds()) {
        if (!wanted(k.name))
            continue;
        // A transition has one row, its sweep; an adjustment has two, with its default properties
        // and with the mid list.
        for (bool mid : k.transition ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
            double ours[2], theirs[2];
            for (int i = 0; i < 2; ++i) {
                // ffmpeg's run follows each of ours, so that a change of
                // load meets both.
                double reference = -1;
                const double own = bench::best([&] {
                    const double t = oursSeconds(k, i == 0 ? 1 : 0, frames, mid, a, b, lut);
                    const double f = withFfmpeg ? ffmpegPerFrame(k, i == 0, frames, dir.path()) : -1;
                    if (f > 0 && (reference < 0 || f < reference))
                        reference = f;
                    return t;
                });
                // Ten frames in 0.05 s are 200 fps. Against 0.008 s a frame from ffmpeg, 125 fps,
                // the ratio is 1.6; above 1 means ours is faster. A time that is not positive
                // prints as 0.
                ours[i] = own > 0 ? frames / own : 0;
                theirs[i] = reference > 0 ? 1.0 / reference : 0;
            }
            auto ratio = [](double o, double t) { return t > 0 ? o / t : 0.0; };
            std::printf("%-18s %-9s %-12s %10.1f %10.1f %7.2f   %10.1f %10.1f %7.2f  %s%s\n", k.name.c_str(),
                        k.transition ? "sweep" : (mid ? "mid" : "defaults"), "", ours[0], theirs[0],
                        ratio(ours[0], theirs[0]), ours[1], theirs[1], ratio(ours[1], theirs[1]),
                        k.transition ? "xfade=" : "", k.ffmpeg.substr(0, 40).c_str());
            // Rows appear as they are measured even when the output goes to a pipe or a file,
            // where stdout is buffered in blocks.
            std::fflush(stdout);
        }
    }
    return 0;
}
