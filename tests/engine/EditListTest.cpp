// Edit lists that are legal but costly, and edits that point at nothing:
// the file is read as stored, or refused with the reason, at once.
#include "MediaFixtures.h"

#include "engine/IKerboVideoEngine.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QtEndian>

#include <cstring>
#include <mutex>
#include <vector>

using namespace KerboVE;
using fixtures::u16;

namespace {

// What the engine said in the log while a test ran.
// The engine's readers log from their own threads.
std::mutex g_saidLock;
QStringList g_said;
void keepLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_saidLock);
    g_said << line;
}

QByteArray box(const char* type, const QByteArray& payload)
{
    QByteArray out(8, '\0');
    qToBigEndian<quint32>(quint32(8 + payload.size()), out.data());
    std::memcpy(out.data() + 4, type, 4);
    return out + payload;
}

struct Edit {
    quint32 duration; // in the movie's time scale
    qint32 mediaTime; // in the track's; -1: an empty edit
};

QByteArray editBox(const std::vector<Edit>& edits)
{
    QByteArray list(8, '\0'); // version 0, no flags, the count
    qToBigEndian<quint32>(quint32(edits.size()), list.data() + 4);
    for (const Edit& e : edits) {
        char entry[12];
        qToBigEndian<quint32>(e.duration, entry);
        qToBigEndian<qint32>(e.mediaTime, entry + 4);
        qToBigEndian<quint32>(0x00010000, entry + 8); // rate 1.0
        list.append(entry, 12);
    }
    return box("edts", box("elst", list));
}

// The boxes of [from, to) in order: type and the whole box.
std::vector<std::pair<QByteArray, QByteArray>> boxes(const QByteArray& data, qsizetype from, qsizetype to)
{
    std::vector<std::pair<QByteArray, QByteArray>> out;
    while (from + 8 <= to) {
        const qsizetype size = qFromBigEndian<quint32>(data.constData() + from);
        if (size < 8 || from + size > to)
            break;
        out.emplace_back(data.mid(from + 4, 4), data.mid(from, size));
        from += size;
    }
    return out;
}

// The movie with its first track's edit list replaced by the one given. The
// movie box follows the media in FFmpeg's files, so no chunk moves.
QString withEdits(const QString& source, const QString& name, const std::vector<Edit>& edits)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = in.readAll();
    QByteArray out;
    bool replaced = false;
    for (const auto& [type, whole] : boxes(data, 0, data.size())) {
        if (type != "moov") {
            out += whole;
            continue;
        }
        QByteArray movie;
        for (const auto& [childType, child] : boxes(whole, 8, whole.size())) {
            if (childType != "trak" || replaced) {
                movie += child;
                continue;
            }
            QByteArray track;
            for (const auto& [part, bytes] : boxes(child, 8, child.size())) {
                if (part == "edts")
                    continue;
                track += bytes;
                if (part == "tkhd")
                    track += editBox(edits);
            }
            movie += box("trak", track);
            replaced = true;
        }
        out += box("moov", movie);
    }
    const QString path = fixtures::folder() + "/" + name;
    QFile file(path);
    if (!replaced || !file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return {};
    return path;
}

// Four seconds at 25 frames a second; the video track's time scale is
// 12800, a frame 512 of it; the movie's time scale is 1000.
QString plainMovie()
{
    return fixtures::make("plain.mov", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=4", "-c:v",
                                        "libx264", "-g", "25", "-pix_fmt", "yuv420p"});
}

class EditListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        forget();
        platform::setTraceSink(&keepLine);
    }
    void TearDown() override
    {
        ShutdownKerboVedioEngine();
        platform::setTraceSink(nullptr);
    }
    static void forget()
    {
        std::lock_guard<std::mutex> lock(g_saidLock);
        g_said.clear();
    }
    static QString said()
    {
        std::lock_guard<std::mutex> lock(g_saidLock);
        return g_said.join(u'\n');
    }
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Preview); }
};

// Ten thousand one-frame edits, each showing a frame from far away: a
// reader that followed them would seek and decode from a key frame for
// every frame shown.  Read as stored, every time shows the stored frame.
TEST_F(EditListTest, AnEditListPastTheBoundIsReadAsStored)
{
    const QString plain = plainMovie();
    ASSERT_FALSE(plain.isEmpty());
    std::vector<Edit> edits;
    for (int i = 0; i < 10000; ++i)
        edits.push_back({40, qint32(512 * ((i * 37 + 50) % 100))});
    const QString many = withEdits(plain, "many-edits.mov", edits);
    ASSERT_FALSE(many.isEmpty());

    KerboVERef<KerboVEMediaInfo> info =
        KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfoWithFirstFrame(u16(many), true, 160, 120));
    ASSERT_TRUE(info) << said().toStdString();
    ASSERT_NE(info->GetVideoStream(), nullptr);
    EXPECT_NEAR(info->GetVideoStream()->GetDuration(), 4.0, 0.05);
    EXPECT_TRUE(said().contains("an edit list of 10000 entries")) << said().toStdString();
    for (double t : {0.0, 1.0, 2.52, 3.5}) {
        int w = 0, h = 0;
        const std::vector<uint8_t> stored = fixtures::referenceFrame(plain, t, &w, &h);
        KerboVERef<KerboVEMediaSample> shown = KerboVERef<KerboVEMediaSample>::adopt(
            engine()->GetVideoFrame(u16(many), t, PixelFormat::BGRA32, &w, &h));
        ASSERT_TRUE(shown) << "at " << t;
        EXPECT_GT(fixtures::psnr(*shown, stored), 40.0) << "at " << t;
    }
}

// A short edit list is still followed: the bound leaves ordinary trims alone.
TEST_F(EditListTest, AShortEditListIsFollowed)
{
    const QString plain = plainMovie();
    ASSERT_FALSE(plain.isEmpty());
    // One second from 2.0 s of the media on.
    const QString trimmed = withEdits(plain, "trimmed-edit.mov", {{1000, 2 * 12800}});
    ASSERT_FALSE(trimmed.isEmpty());
    KerboVERef<KerboVEMediaInfo> info =
        KerboVERef<KerboVEMediaInfo>::adopt(engine()->OpenMediaInfo(u16(trimmed), true));
    ASSERT_TRUE(info) << said().toStdString();
    ASSERT_NE(info->GetVideoStream(), nullptr);
    EXPECT_NEAR(info->GetVideoStream()->GetDuration(), 1.0, 0.05);
}

// An edit that starts where the media has ended shows nothing: refused as
// damaged, with the reason, by each road in.
TEST_F(EditListTest, AnEditPastTheMediaEndIsRefusedWithItsReason)
{
    const QString plain = plainMovie();
    ASSERT_FALSE(plain.isEmpty());
    const struct {
        const char* name;
        std::vector<Edit> edits;
    } cases[] = {
        {"past-end.mov", {{1000, 50 * 12800}}},
        {"at-end.mov", {{1000, 4 * 12800}}},
        // An empty edit before it changes nothing.
        {"empty-then-past.mov", {{500, -1}, {1000, 9 * 12800}}},
    };
    for (const auto& c : cases) {
        const QString path = withEdits(plain, c.name, c.edits);
        ASSERT_FALSE(path.isEmpty());
        for (bool withFrame : {false, true}) {
            ShutdownKerboVedioEngine();
            MediaOpenFailure::Enum failure = MediaOpenFailure::None;
            KerboVEMediaInfo* info = withFrame
                                         ? engine()->OpenMediaInfoWithFirstFrame(u16(path), true, 160, 120, &failure)
                                         : engine()->OpenMediaInfo(u16(path), true, &failure);
            EXPECT_EQ(info, nullptr) << c.name;
            if (info)
                info->Release();
            // Not damaged: a whole file whose edit shows nothing.
            EXPECT_EQ(failure, MediaOpenFailure::EditedPastEnd) << c.name;
            EXPECT_TRUE(said().contains("video track is edited to start at")) << said().toStdString();
            EXPECT_TRUE(said().contains("past the end of its media (4.00 s)")) << said().toStdString();
            forget();
        }
    }
}

} // namespace
