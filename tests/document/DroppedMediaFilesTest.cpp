// Files dropped from the desktop: what is collected from a drag, and where
// an import goes.
#include "document/DroppedMediaFiles.h"

#include "model/CMediaInfo.h"
#include "model/CTDocument.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Hands back a raw pointer that the caller must own, as the unique_ptr in the first test does. A
// path that begins with http becomes a web address and each other path a local file URL, so one
// drag can mix both kinds.
QMimeData* dragOf(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << (p.startsWith(QLatin1String("http")) ? QUrl(p) : QUrl::fromLocalFile(p));
    data->setUrls(urls);
    return data;
}

// Records what an import hands to each target. The lambdas hold this object's address, so a
// Recorded must stay in place for as long as its targets are in use.
struct Recorded {
    std::vector<QStringList> toBin;
    std::vector<std::pair<QStringList, QPoint>> atPoint;
    DroppedMediaFiles::ImportTargets targets()
    {
        return {[this](const QStringList& f) {
                    toBin.push_back(f);
                    return true;
                },
                [this](const QStringList& f, QPoint p) { atPoint.emplace_back(f, p); }};
    }
};

} // namespace

TEST(DroppedMediaFiles, OnlySupportedLocalFilesAreCollected)
{
    // 311 characters with the folder and extension, more than the 260 of a Windows MAX_PATH
    // buffer, so a collector that copied into such a buffer would cut it.
    const QString longName = QStringLiteral("/media/") + QString(300, QLatin1Char('x')) + QStringLiteral(".mp4");
    struct Case {
        const char* what;
        QStringList dragged;
        QStringList collected;
    } cases[] = {
        {"a text file alone is refused", {"/home/u/notes.txt"}, {}},
        {"a mixed drag keeps the media",
         {"/home/u/a.MP4", "/home/u/notes.txt", "/home/u/b.wav", "/home/u/c.png"},
         {"/home/u/a.MP4", "/home/u/b.wav", "/home/u/c.png"}},
        {"a web address is no file", {"http://example.invalid/a.mp4"}, {}},
        {"a long path stays whole", {longName}, {longName}},
    };
    for (const Case& k : cases) {
        std::unique_ptr<QMimeData> data(dragOf(k.dragged));
        QStringList list;
        // The result must be true exactly when something was collected, and the list is new for
        // each case so that nothing carries over.
        EXPECT_EQ(DroppedMediaFiles::CollectDroppedMediaFiles(data.get(), list), !k.collected.isEmpty()) << k.what;
        EXPECT_EQ(list, k.collected) << k.what;
    }
    QStringList list;
    QMimeData plain;
    // The text is itself a supported path, so only the absence of URLs can explain the refusal.
    plain.setText(QStringLiteral("/home/u/a.mp4"));
    EXPECT_FALSE(DroppedMediaFiles::CollectDroppedMediaFiles(&plain, list)) << "no file list at all";
    EXPECT_FALSE(DroppedMediaFiles::CollectDroppedMediaFiles(nullptr, list));
}

TEST(DroppedMediaFiles, AFileInTheBinIsNotImportedTwiceButStillGoesOntoTheTimeline)
{
    auto doc = CTDocument::Create(nullptr, {});
    doc->InitNew();
    auto inBin = std::make_shared<CMediaInfo>();
    inBin->fullPath = QStringLiteral("/m/known.mp4");
    doc->GetMediaManager()->Add(inBin);
    auto application = std::make_shared<CMediaInfoManager>();
    auto elsewhere = std::make_shared<CMediaInfo>();
    elsewhere->fullPath = QStringLiteral("/m/app.wav");
    application->Add(elsewhere);
    // The instance is shared by the whole process, so it is set back to null at the end. Until
    // then a file can be known from two places, the document's bin and this one, and only new.png
    // is in neither.
    CMediaInfoManager::SetInstance(application);
    const QStringList dropped{"/m/known.mp4", "/m/new.png", "/m/app.wav"};

    Recorded r;
    EXPECT_TRUE(DroppedMediaFiles::ImportDroppedMediaFiles(doc.get(), dropped, false, {}, r.targets()));
    ASSERT_EQ(r.toBin.size(), 1u);
    EXPECT_EQ(r.toBin[0], QStringList{"/m/new.png"});

    Recorded known;
    EXPECT_FALSE(DroppedMediaFiles::ImportDroppedMediaFiles(doc.get(), {"/m/known.mp4"}, false, {}, known.targets()));
    EXPECT_TRUE(known.toBin.empty()) << "nothing new for the bin";

    Recorded timeline;
    // With the timeline flag set, the known files are kept in the list and it goes to the point
    // target in one call. The result is still false, so false does not mean that no target was
    // called.
    EXPECT_FALSE(DroppedMediaFiles::ImportDroppedMediaFiles(doc.get(), dropped, true, QPoint(40, 12), timeline.targets()));
    ASSERT_EQ(timeline.atPoint.size(), 1u);
    EXPECT_EQ(timeline.atPoint[0].first, dropped);
    EXPECT_EQ(timeline.atPoint[0].second, QPoint(40, 12));
    EXPECT_TRUE(timeline.toBin.empty());
    CMediaInfoManager::SetInstance(nullptr);
}
