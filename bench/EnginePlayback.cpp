// The timeline player's picture fetches over a two-layer 1080p30
// composition at proxy 1, 1/2 and 1/4, beside ffmpeg decoding the same two
// inputs to BGRA at the same sizes into the null muxer in one process; and
// frame-accurate seek latency beside a plain libavformat seek to the key
// frame with a decode forward, on the same random times. Figures are wall
// and CPU seconds; compare the ratios, not the absolutes.
// VELMORA_BENCH_SECONDS sets the inputs' length (default 20),
// VELMORA_BENCH_ROUNDS the rounds of the proxy runs (default 3).
#include "BenchClock.h"
#include "engine/KerboVECell.h"
#include "engine/KerboVEPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <vector>

using namespace KerboVE;

namespace {

// VELMORA_BENCH_ROUNDS sets the rounds of the proxy runs (default 3).
int rounds()
{
    const char* s = std::getenv("VELMORA_BENCH_ROUNDS");
    const int v = s ? std::atoi(s) : 3;
    // Zero, text that is no number and counts above 50 fall back to 3. The result is at least 1,
    // which medianRun relies on, as it needs a run to pick.
    return v >= 1 && v <= 50 ? v : 3;
}

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    // No time limit, since encoding the inputs or decoding long ones may take more than QProcess's
    // default 30 seconds.
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

std::u16string u16(const QString& s) { return s.toStdU16String(); }

// Builds one layer for each path, with a single cell spanning the whole length. The scale is the
// only thing that differs between the proxy runs.
KerboVERef<KerboVELayerPlayOption> composition(const std::vector<QString>& paths, double length, float scale)
{
    auto option = KerboVERef<KerboVELayerPlayOption>::adopt(CreateLayerPlayOption());
    option->SetWidth(4096);
    option->SetHeight(4096);
    option->SetFrameRate(30);
    option->SetPreviewScale(scale);
    option->SetDuration(length);
    // Holds the layers while the plain pointers beside it are collected; without it each layer
    // would lose its reference at the end of its loop pass, before SetLayers sees it.
    std::vector<KerboVERef<KerboVELayer>> keep;
    std::vector<KerboVELayer*> layers;
    for (const QString& path : paths) {
        auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
        // Pictures only: the files have sound too, but the ffmpeg runs beside this map no audio
        // either.
        media->SetMediaType(CellMediaType::Picture);
        media->SetPath(u16(path));
        auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
        cell->SetDuration(length);
        cell->SetCellMedia(media.get());
        auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
        KerboVECell* c = cell.get();
        layer->SetCells({c});
        layers.push_back(layer.get());
        keep.push_back(layer);
    }
    option->SetLayers(layers);
    return option;
}

// The floor: seek to the key frame before t and decode forward to it.
struct PlainSeeker {
    // The pointers start as null so that the destructor works after an open that stopped halfway.
    // open must have succeeded before frameAt is called.
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    int stream = -1;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    bool open(const QString& path)
    {
        if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(fmt, nullptr) < 0)
            return false;
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            return false;
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[stream]->codecpar->codec_id);
        dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
        dec->thread_count = 0; // as many threads as the player's decoders get
        return avcodec_open2(dec, codec, nullptr) >= 0;
    }
    ~PlainSeeker()
    {
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }
    void frameAt(double t)
    {
        const AVRational tb = fmt->streams[stream]->time_base;
        // A stream need not begin at 0, so its start is added to the target; an unset start counts
        // as 0.
        const int64_t start = fmt->streams[stream]->start_time == AV_NOPTS_VALUE ? 0 : fmt->streams[stream]->start_time;
        // Seconds go through microseconds to the stream's ticks. With a time base of 1/15360, t =
        // 0.5 becomes 500000 and then 7680.
        const int64_t target = start + av_rescale_q(int64_t(std::llround(t * 1e6)), AVRational{1, 1000000}, tb);
        av_seek_frame(fmt, stream, target, AVSEEK_FLAG_BACKWARD);
        // Drops the pictures and references left from the last position, and lets the decoder take
        // packets again if the last call had drained it at the file's end.
        avcodec_flush_buffers(dec);
        // Asks for a frame first and feeds a packet only when the decoder wants one, as one packet
        // need not give one frame.
        for (;;) {
            int rc = avcodec_receive_frame(dec, frame);
            if (rc == 0) {
                // Read before the unref, which resets the frame's fields.
                const int64_t pts = frame->best_effort_timestamp;
                av_frame_unref(frame);
                // The frame shown at t is the one whose successor is later;
                // with constant frames the last at or before t.
                if (pts + av_rescale_q(1, AVRational{1, 30}, tb) > target)
                    return;
                continue;
            }
            // Anything but a call for more input ends the search, be it an error or the end of a
            // drained decoder.
            if (rc != AVERROR(EAGAIN))
                return;
            if (av_read_frame(fmt, pkt) < 0) {
                // At the end of the file the null packet makes the decoder give out the frames it
                // still holds, so a target among the last frames is reached.
                avcodec_send_packet(dec, nullptr);
                continue;
            }
            // Sound packets are read as well, since they lie between the pictures in the file, but
            // are dropped.
            if (pkt->stream_index == stream)
                avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
        }
    }
};

// Takes the nearest rank of a sorted copy, without interpolation. Of 200 values, p = 0.5 picks
// index 100 and p = 0.95 index 189.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Returns a whole run, picked by its fps, so that the wall and CPU figures shown beside it come
// from the same round. With an even number of runs it is the faster of the middle two.
template <typename Run>
Run medianRun(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& x, const Run& y) { return x.fps < y.fps; });
    return runs[runs.size() / 2];
}

} // namespace

int main()
{
    const double length = bench::benchSeconds(20.0, 2);
    QTemporaryDir dir;
    const QString a = dir.filePath("a.mp4"), b = dir.filePath("b.mp4");
    const QString d = QString::number(length);
    for (const auto& [path, src] : {std::pair{a, QString("testsrc2")}, std::pair{b, QString("mandelbrot")}}) {
        // A key frame at least every 60 frames, 2 s at this rate, sets how far a seek may have to
        // decode forward. The -t option ends both generated sources, which have no end of their
        // own.
        if (!ffmpeg({"-f", "lavfi", "-i", src + "=size=1920x1080:rate=30", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=44100", "-t", d, "-ac", "2", "-c:v", "libx264", "-preset",
                     "veryfast", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", path})) {
            std::fprintf(stderr, "cannot make the inputs\n");
            return 1;
        }
    }
    std::printf("two 1080p30 H.264 + AAC inputs of %.0f s, key frames every 2 s\n\n", length);
    // The machine is shared: each round measures every proxy once, and the
    // median round of each is shown, so a burst of other work lands on one
    // round rather than on one proxy.
    struct Run {
        double fps, wall, cpu;
    };
    const std::vector<float> scales{1.0f, 0.5f, 0.25f};
    std::vector<std::vector<Run>> players(scales.size()), reference(scales.size());
    for (int round = 0; round < rounds(); ++round) {
        for (size_t i = 0; i < scales.size(); ++i) {
            const float scale = scales[i];
            auto option = composition({a, b}, length, scale);
            auto p = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer());
            // Opening, seeking and closing are inside the measured time, as ffmpeg's start and end
            // are inside its own.
            const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), t0 = bench::now();
            p->OpenComposition(option.get());
            p->Seek(0);
            int frames = 0;
            KerboVEPlayRecord rec;
            while (p->NextVideoFrame(&rec))
                ++frames;
            p->Close();
            const double wall = bench::now() - t0, cpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
            // Counts composed pictures, each made from both layers. The ffmpeg rate likewise
            // counts a pair of decoded frames as one, so the two columns compare directly.
            players[i].push_back({frames / wall, wall, cpu});

            // The sizes are 1920 x 1080, 960 x 540 and 480 x 270.
            const int w = int(std::lround(1920 * scale)), h = int(std::lround(1080 * scale));
            const QString size = QString("%1:%2").arg(w).arg(h);
            const double ccpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), c0 = bench::now();
            ffmpeg({"-i", a, "-i", b, "-filter_complex",
                    "[0:v]scale=" + size + ",format=bgra[x];[1:v]scale=" + size + ",format=bgra[y]", "-map", "[x]",
                    "-map", "[y]", "-f", "null", "-"});
            const double cwall = bench::now() - c0, ccpu = bench::cpuSeconds(RUSAGE_CHILDREN) - ccpu0;
            // The number of frames is taken from the length, not counted: 20 s give 600.
            reference[i].push_back({length * 30 / cwall, cwall, ccpu});
        }
    }
    std::printf("median of %d rounds\n", rounds());
    std::printf("%-10s %12s %10s %10s %14s %10s %10s\n", "proxy", "player fps", "wall s", "cpu s", "ffmpeg fps",
                "wall s", "cpu s");
    for (size_t i = 0; i < scales.size(); ++i) {
        const Run p = medianRun(players[i]), r = medianRun(reference[i]);
        std::printf("%-10.2f %12.1f %10.2f %10.2f %14.1f %10.2f %10.2f\n", scales[i], p.fps, p.wall, p.cpu, r.fps,
                    r.wall, r.cpu);
    }

    // Seek latency on one layer at proxy 1.
    std::mt19937 random(7);
    // The seed is fixed, so each run of the bench seeks to the same places. For 20 s the frame
    // numbers go from 0 to 599; divided by 30 they fall on frame starts.
    std::uniform_int_distribution<int> pick(0, int(length * 30) - 1);
    std::vector<double> times;
    for (int i = 0; i < 200; ++i)
        times.push_back(pick(random) / 30.0);
    // One layer from the first clip only, because the plain seeker opens that clip alone.
    auto option = composition({a}, length, 1.0f);
    auto player = KerboVERef<KerboVEPlayer>::adopt(CreateTimelinePlayer());
    player->OpenComposition(option.get());
    std::vector<double> engine, floor;
    double cpu0 = bench::cpuSeconds(RUSAGE_SELF), t0 = bench::now();
    for (double t : times) {
        // A seek is timed until its picture has been fetched, so the decoding forward from the key
        // frame is part of the latency.
        const double s = bench::now();
        KerboVEPlayRecord rec;
        player->Seek(t);
        player->NextVideoFrame(&rec);
        engine.push_back(bench::now() - s);
    }
    const double engineWall = bench::now() - t0, engineCpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    // Closed before the plain seeker starts, so that the player is not open while the floor is
    // measured.
    player->Close();
    PlainSeeker plain;
    if (!plain.open(a))
        return 1;
    cpu0 = bench::cpuSeconds(RUSAGE_SELF);
    t0 = bench::now();
    for (double t : times) {
        const double s = bench::now();
        plain.frameAt(t);
        floor.push_back(bench::now() - s);
    }
    const double floorWall = bench::now() - t0, floorCpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    std::printf("\n200 seeks    %10s %10s %10s %10s\n", "median ms", "p95 ms", "wall s", "cpu s");
    std::printf("player       %10.2f %10.2f %10.2f %10.2f\n", percentile(engine, 0.5) * 1e3,
                percentile(engine, 0.95) * 1e3, engineWall, engineCpu);
    std::printf("plain floor  %10.2f %10.2f %10.2f %10.2f\n", percentile(floor, 0.5) * 1e3,
                percentile(floor, 0.95) * 1e3, floorWall, floorCpu);
    // Player over floor for the median and the 95th percentile; 1 would mean the player adds
    // nothing to the bare seek and decode.
    std::printf("ratios       %10.2f %10.2f\n", percentile(engine, 0.5) / percentile(floor, 0.5),
                percentile(engine, 0.95) / percentile(floor, 0.95));
    return 0;
}
