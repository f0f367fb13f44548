#include "MediaFixtures.h"
#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaInfo.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "media/EngineMedia.h"
#include "media/MediaFrameSource.h"
#include "media/MediaMessages.h"
#include "media/MediaPictures.h"
#include "media/MediaServices.h"
#include "model/elements/CTVideo.h"
#include "model/IVideoFrameSource.h"
#include "model/ModelFixtures.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBInterchange.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

pimage::CDIBRef Picture(QColor color)
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(color);
    return pimage::GetDIBFromQImage(image);
}

// Answers from its own tables and records what the element asks.
class RecordingSource : public IVideoFrameSource {
public:
    struct Request {
        std::int32_t mediaId;
        bool library;
        std::int32_t elementId;
        double seconds;
    };
    pimage::CDIBRef mediaThumbnail;
    std::map<std::int64_t, pimage::CDIBRef> frames; // by 100 ns of the media time
    mutable int lookups = 0;
    std::vector<Request> requests;

    pimage::CDIBRef GetMediaThumbnail(const CTDocument*, std::int32_t, bool) const override { return mediaThumbnail; }
    pimage::CDIBRef FindCachedFrame(const CTDocument*, std::int32_t, bool, double seconds) const override
    {
        ++lookups;
        auto it = frames.find(std::llround(seconds * 1e7));
        return it == frames.end() ? pimage::CDIBRef() : it->second;
    }
    void RequestFrame(const CTDocument*, std::int32_t mediaId, bool library, std::int32_t elementId, double seconds) override
    {
        requests.push_back({mediaId, library, elementId, seconds});
    }
};

struct SourceInstalled {
    explicit SourceInstalled(std::shared_ptr<IVideoFrameSource> source) { SetVideoFrameSource(std::move(source)); }
    ~SourceInstalled() { SetVideoFrameSource(nullptr); }
};

struct RequestCase {
    const char* what;
    int state;
    std::int32_t mediaId;
    std::int32_t groupMark;
    bool cached; // the frame at the source begin is in the cache
    bool requested;
};

const RequestCase kRequests[] = {
    {"decoded, not cached", MediaState::Decoded, 7, -1, false, true},
    {"library item", MediaState::Decoded, 7, 3, false, true},
    {"not decoded yet", 0, 7, -1, false, false},
    {"cached", MediaState::Decoded, 7, -1, true, false},
    {"item without an id", MediaState::Decoded, -1, -1, false, false},
};

TEST(VideoThumbnail, RequestsTheFrameOnlyForDecodedItemsWhenNotCached)
{
    pimage::CreateDIBFactory();
    DocumentFixture f;
    for (const RequestCase& c : kRequests) {
        auto source = std::make_shared<RecordingSource>();
        source->mediaThumbnail = Picture(Qt::red);
        const pimage::CDIBRef frame = Picture(Qt::blue);
        if (c.cached)
            source->frames[15000000] = frame;
        SourceInstalled installed(source);
        auto media = MakeMedia(QStringLiteral("/media/a.mp4"), 10);
        media->id = c.mediaId;
        media->groupMark = c.groupMark;
        media->state = c.state;
        auto video = CTVideo::Create(f.track, f.doc, media);
        const pimage::CDIBRef itemPicture = c.mediaId < 0 ? pimage::CDIBRef() : source->mediaThumbnail;
        EXPECT_EQ(video->GetThumbnailPicture(), itemPicture) << c.what;

        video->SetSourceBegin(1.5);
        ASSERT_EQ(source->requests.size(), c.requested ? 1u : 0u) << c.what;
        if (c.requested) {
            EXPECT_EQ(source->requests[0].mediaId, c.mediaId);
            EXPECT_EQ(source->requests[0].library, c.groupMark != -1);
            EXPECT_EQ(source->requests[0].elementId, video->GetId());
            EXPECT_DOUBLE_EQ(source->requests[0].seconds, 1.5);
        }
        EXPECT_EQ(video->HasOwnThumbnail(), c.cached) << c.what;
        EXPECT_EQ(video->GetThumbnailPicture(), c.cached ? frame : itemPicture) << c.what;
        if (c.mediaId < 0) {
            EXPECT_EQ(source->lookups, 0);
        }
    }
}

TEST(VideoThumbnail, RefreshedWhenPlacedInTheApplicationsDocumentOnly)
{
    pimage::CreateDIBFactory();
    DocumentFixture f;
    auto source = std::make_shared<RecordingSource>();
    SourceInstalled installed(source);
    auto media = MakeMedia(QStringLiteral("/media/a.mp4"), 10);
    media->id = 4;

    auto other = CTDocument::Create(nullptr);
    other->InitNew();
    auto away = CTVideo::Create(other->GetTrack(1), other, media);
    EXPECT_TRUE(other->GetTrack(1)->AddChild(away));
    EXPECT_FALSE(away->IsInAppDocument());
    EXPECT_EQ(source->lookups, 0);
    EXPECT_TRUE(source->requests.empty());

    auto video = CTVideo::Create(f.track, f.doc, media);
    EXPECT_TRUE(f.track->AddChild(video)); // which asks the element whether it is in the application's document
    ASSERT_EQ(source->requests.size(), 1u);
    EXPECT_EQ(source->requests[0].elementId, video->GetId());
    EXPECT_FALSE(RefreshVideoThumbnail(*f.doc, video->GetId())); // not cached yet

    const pimage::CDIBRef frame = Picture(Qt::blue);
    source->frames[0] = frame;
    EXPECT_FALSE(RefreshVideoThumbnail(*f.doc, away->GetId())); // not in this document
    EXPECT_FALSE(RefreshVideoThumbnail(*f.doc, 123456));
    EXPECT_TRUE(RefreshVideoThumbnail(*f.doc, video->GetId()));
    EXPECT_EQ(video->GetThumbnailPicture(), frame);
    // A later source begin whose frame is not cached keeps the frame shown.
    video->SetSourceBegin(2.0);
    EXPECT_EQ(video->GetThumbnailPicture(), frame);
    EXPECT_EQ(source->requests.size(), 2u);
}

bool MakeTwoPartClip(const QString& path)
{
    // Red for half a second, then green above blue: a frame of the second
    // half tells which frame it is and which way up it is drawn.
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-filter_complex",
             "color=c=red:s=160x120:r=10:d=0.5[a];"
             "color=c=green:s=160x120:r=10:d=0.5,drawbox=x=0:y=60:w=160:h=60:c=blue:t=fill[b];"
             "[a][b]concat=n=2:v=1:a=0[v]",
             "-map", "[v]", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The colour of the picture at a point of its upright view, read from its
// bottom-up rows.
QColor PicturePixel(const pimage::CDIBRef& picture, double fx, double fy)
{
    const int x = int(fx * picture->GetWidth()), y = int(fy * picture->GetHeight());
    const std::uint8_t* px = picture->GetRow(picture->GetHeight() - 1 - y) + picture->GetBitCount() / 8 * x;
    return QColor(px[2], px[1], px[0]);
}

int Distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The document's own media bin with a decoded two-part clip, registered as
// the timeline's frame source; the bin's thumbnail messages go to sink.
class BinThumbnails : public ::testing::Test {
protected:
    void SetUp() override
    {
        pimage::CreateDIBFactory();
        ASSERT_TRUE(dir.isValid());
        clip = dir.path() + "/two parts.mp4";
        ASSERT_TRUE(MakeTwoPartClip(clip)) << "ffmpeg could not make the clip";
        RegisterMediaFrameSource();
        manager = std::make_shared<CMediaBinManager>();
        manager->SetMainWindow(&sink);
        f.doc->SetMediaManager(manager);
        QStringList failed;
        ASSERT_TRUE(manager->ImportFiles({clip}, &failed));
        item = manager->FindItemByPath(clip);
        ASSERT_TRUE(item);
        ASSERT_TRUE(WaitUntil([&] { return item->GetState() == MediaState::Decoded; }));
        ASSERT_FALSE(item->GetThumbnail().IsEmpty());
    }
    void TearDown() override
    {
        SetVideoFrameSource(nullptr);
        manager->SetMainWindow(nullptr);
        manager->StopWorkers();
    }

    // Draws only the thumbnail over black.
    QImage draw(CTVideo& video)
    {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter dc(&image);
        video.DrawThumbnail(dc, QPoint(0, 0));
        return image;
    }

    QTemporaryDir dir;
    QString clip;
    DocumentFixture f;
    MessageSink sink;
    MediaBinManagerPtr manager;
    MediaItemPtr item;
};

TEST_F(BinThumbnails, FrameAtTheSourceBeginReplacesTheItemsThumbnailOnceDecoded)
{
    auto video = CTVideo::Create(f.track, f.doc, item);
    video->SetBeginTime(0);
    video->SetEndTime(1);
    EXPECT_FALSE(video->HasOwnThumbnail());
    EXPECT_EQ(video->GetThumbnailPicture(), item->GetThumbnail());
    ASSERT_TRUE(f.track->AddChild(video));
    video->Layout(TRect(0, 100, 1000, 155));
    const TRect thumb = video->ToViewRect(video->GetThumbnailRect());
    ASSERT_FALSE(thumb.IsEmpty());
    const QPoint middle(thumb.left + thumb.Width() / 2, thumb.top + thumb.Height() / 2);
    EXPECT_LE(Distance(draw(*video).pixelColor(middle), Qt::red), 40);

    // Not cached: the red picture stays until the worker has the frame.
    const MediaFrameKey key = MakeMediaFrameKey(item->id, 0.7);
    ASSERT_FALSE(manager->FrameCache()->Contains(key));
    video->SetSourceBegin(0.7);
    EXPECT_EQ(video->GetThumbnailPicture(), item->GetThumbnail());
    ASSERT_TRUE(WaitUntil([&] {
        for (const MessageSink::Message& m : sink.messages)
            if (m.id == media::msg::WM_THUMBNAIL_READY && m.wParam == video->GetId())
                return true;
        return false;
    }));
    ASSERT_TRUE(manager->FrameCache()->Contains(key));
    EXPECT_TRUE(RefreshVideoThumbnail(*f.doc, video->GetId()));
    EXPECT_TRUE(video->HasOwnThumbnail());
    pimage::CDIBRef frame;
    QSize size;
    ASSERT_TRUE(manager->FrameCache()->Get(key, &frame, &size, true));
    ASSERT_EQ(frame->GetBitCount(), 32);
    EXPECT_EQ(video->GetThumbnailPicture(), frame);

    // Drawn upright and opaque, green above blue, pixel for pixel the
    // frame's; half see-through while dragged as a ghost.
    struct Sample {
        double fy;
        QColor expected;
    };
    const Sample samples[] = {{0.25, QColor(0, 128, 0)}, {0.75, Qt::blue}}; // ffmpeg's green is half bright
    for (bool dragged : {false, true}) {
        video->SetDragging(dragged);
        const QImage image = draw(*video);
        for (const Sample& s : samples) {
            const QPoint at(thumb.left + thumb.Width() / 2, thumb.top + int(s.fy * thumb.Height()));
            const QColor want = PicturePixel(frame, 0.5, s.fy);
            EXPECT_LE(Distance(want, s.expected), 60) << s.fy;
            const QColor got = image.pixelColor(at);
            const double alpha = dragged ? 0.34 : 1.0;
            EXPECT_LE(Distance(got, QColor(int(std::lround(want.red() * alpha)), int(std::lround(want.green() * alpha)),
                                           int(std::lround(want.blue() * alpha)))),
                      dragged ? 2 : 0)
                << "dragged " << dragged << " at " << s.fy;
        }
        if (HasFailure())
            image.save(QStringLiteral("VideoThumbnail-failed.png"));
    }
}

TEST_F(BinThumbnails, AnElementsPicturesComeFromItsOwnDocumentsBin)
{
    // The application's document has a bin of its own without the item; a
    // second document holds it.
    auto appBin = std::make_shared<CMediaBinManager>();
    f.doc->SetMediaManager(appBin);
    auto other = CTDocument::Create(nullptr);
    other->InitNew();
    other->SetMediaManager(manager);

    auto video = CTVideo::Create(other->GetTrack(1), other, item);
    EXPECT_EQ(video->GetThumbnailPicture(), item->GetThumbnail()) << "asked the application's bin";
    auto stranger = CTVideo::Create(f.track, f.doc, item);
    EXPECT_TRUE(stranger->GetThumbnailPicture().IsEmpty()) << "the application's bin does not hold the item";

    // A frame request goes to the asking document's worker as well.
    video->SetSourceBegin(0.3);
    video->RequestThumbnail();
    EXPECT_TRUE(WaitUntil([&] { return manager->FrameCache()->Contains(MakeMediaFrameKey(item->id, 0.3)); }));
    appBin->StopWorkers();
}

TEST_F(BinThumbnails, DrawingStopsAtTheElementsRightEdge)
{
    struct WidthCase {
        double end;    // seconds, at 100 pixels a second
        bool clipped;  // the element ends inside its thumbnail
    };
    const WidthCase cases[] = {{1.0, false}, {0.3, true}, {0.06, true}};
    for (const WidthCase& c : cases) {
        auto video = CTVideo::Create(f.track, f.doc, item);
        video->SetBeginTime(0);
        video->SetEndTime(c.end);
        video->Layout(TRect(0, 100, 1000, 155));
        const TRect thumb = video->ToViewRect(video->GetThumbnailRect());
        ASSERT_FALSE(thumb.IsEmpty());
        const int available = video->GetViewRect().right - thumb.left - 1;
        const int drawn = std::max(0, std::min({thumb.Width(), available, item->Facts()->thumbnailWidth}));
        EXPECT_EQ(drawn < thumb.Width(), c.clipped) << c.end;
        const QImage image = draw(*video);
        const int y = thumb.top + thumb.Height() / 2;
        for (int x = thumb.left - 2; x < thumb.right + 2; ++x) {
            const bool inside = x >= thumb.left && x < thumb.left + drawn;
            EXPECT_EQ(image.pixelColor(x, y) != QColor(Qt::black), inside) << c.end << " x " << x;
        }
    }
}

// The import's probe and the thumbnail share one open of each video: a
// second open doubles the demuxing of every clip of a large import.
TEST(VideoThumbnail, AnImportOpensEachVideoOnce)
{
    pimage::CreateDIBFactory();
    ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
    MessageSink sink;
    auto manager = std::make_shared<CMediaBinManager>();
    manager->SetMainWindow(&sink);
    const QStringList paths{Media().videoWithSound, Media().videoSilent, Media().videoRotated};
    const std::uint64_t before = KerboVE::MediaFilesOpened();
    QStringList failed;
    ASSERT_TRUE(manager->ImportFiles(paths, &failed));
    EXPECT_TRUE(failed.isEmpty());
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& path : paths) {
            const MediaItemPtr item = manager->FindItemByPath(path);
            if (!item || !item->IsProcessed())
                return false;
        }
        return true;
    }));
    EXPECT_EQ(KerboVE::MediaFilesOpened() - before, std::uint64_t(paths.size()));
    for (const QString& path : paths) {
        const MediaItemPtr item = manager->FindItemByPath(path);
        EXPECT_EQ(item->GetState(), MediaState::Decoded) << path.toStdString();
        EXPECT_FALSE(item->GetThumbnail().IsEmpty()) << path.toStdString();
    }
    // The probe's picture is fitted into the box and still turned as the
    // stream says.
    const pimage::CDIBRef upright = manager->FindItemByPath(Media().videoWithSound)->GetThumbnail();
    const pimage::CDIBRef turned = manager->FindItemByPath(Media().videoRotated)->GetThumbnail();
    const QSize box = MediaServices::ThumbnailBox();
    EXPECT_LE(upright->GetWidth(), box.width());
    EXPECT_LE(upright->GetHeight(), box.height());
    EXPECT_GT(upright->GetWidth(), upright->GetHeight());
    EXPECT_LT(turned->GetWidth(), turned->GetHeight());
    // The first frame of the red clip, not a blank picture.
    const QImage red = pimage::QImageFromDIB(upright);
    const QColor middle = red.pixelColor(red.width() / 2, red.height() / 2);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
    manager->SetMainWindow(nullptr);
    manager->StopWorkers();
}

// A probe's first frame becomes the item's picture: the frame's rows, pixel
// for pixel, in the picture's bottom-first order, still there after the
// stream and its description are gone and their memory has been taken
// again. The clips give a picture whose rows lie as the frame's (96
// wide) and one fitted 93 wide, whose rows do not.
TEST(VideoThumbnail, AProbesFramePictureHoldsTheFramesRowsPastTheStream)
{
    pimage::CreateDIBFactory();
    ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
    const QSize box = MediaServices::ThumbnailBox();
    for (const QString& path : {Media().videoSilent, Media().videoWithSound}) {
        SCOPED_TRACE(path.toStdString());
        EngineMediaRef media = OpenEngineMedia(path, false, nullptr, box);
        ASSERT_TRUE(media);
        KerboVE::KerboVEMediaVideoStream* video = media->GetVideoStream();
        ASSERT_NE(video, nullptr);
        const KerboVE::KerboVEVideoFrame* frame = video->GetFirstFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->GetBitsPerPixel(), 32);
        const int w = frame->GetWidth(), h = frame->GetHeight();
        std::vector<std::vector<std::uint8_t>> rows;
        for (int y = 0; y < h; ++y)
            rows.emplace_back(frame->GetData() + std::size_t(y) * frame->GetStride(),
                              frame->GetData() + std::size_t(y) * frame->GetStride() + std::size_t(w) * 4);
        const pimage::CDIBRef picture = MediaPictures::FromVideoFrame(*frame);
        media = EngineMediaRef();
        // Memory let go of is taken again at once, by blocks of its size
        // filled with other bytes, and by other probes.
        std::vector<std::vector<std::uint8_t>> others;
        for (int i = 0; i < 16; ++i)
            others.emplace_back(std::size_t(w) * 4 * std::size_t(h), std::uint8_t(0x5a));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(OpenEngineMedia(i % 2 ? Media().videoWithSound : Media().videoSilent, false, nullptr, box));
        ASSERT_FALSE(picture.IsEmpty());
        ASSERT_EQ(picture->GetWidth(), w);
        ASSERT_EQ(picture->GetHeight(), h);
        ASSERT_EQ(picture->GetBitCount(), 32);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            differing += std::memcmp(picture->GetRow(y), rows[std::size_t(y)].data(), rows[std::size_t(y)].size()) != 0;
        EXPECT_EQ(differing, 0) << "rows of " << h;
    }
}

} // namespace
