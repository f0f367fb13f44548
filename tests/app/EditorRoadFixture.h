#pragma once

#include "FrameFixture.h"

#include "media/CMediaBinManager.h"
#include "model/elements/CTMedia.h"

#include <QString>
#include <QStringList>

#include <vector>

// What a user sees of an open project: the tracks with their elements and
// the media bin's items.
struct DocumentPicture {
    struct Element {
        int track = 0;
        int type = 0;
        QString file;
        double begin = 0, end = 0, sourceBegin = 0, sourceEnd = 0;
        int missing = 0;
        bool operator==(const Element&) const = default;
    };
    struct BinItem {
        QString path;
        int kind = 0;
        int state = 0;
        bool operator==(const BinItem&) const = default;
    };
    int trackCount = 0;
    std::vector<Element> elements;
    std::vector<BinItem> bin;
    bool operator==(const DocumentPicture&) const = default;
};
DocumentPicture PictureOf(const CTDocument& document);
std::ostream& operator<<(std::ostream& out, const DocumentPicture& picture);

// The editor as it runs: the services started as at its start, a frame
// over private settings, and media files of the test's own that it may move
// or delete.
class EditorRoadTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    CTDocument& doc() { return *frame().Document(); }
    MediaBinManagerPtr bin() const;
    // Copies of the generated media in the test's home.
    QString videoFile() const { return home.file(QStringLiteral("media/clip with sound.mp4")); }
    QString pictureFile() const { return home.file(QStringLiteral("media/picture.png")); }
    QString soundFile() const { return home.file(QStringLiteral("media/tone.wav")); }

    // Imports through the bin, as its import command does, and waits for
    // every file to be decoded.
    void importAndDecode(const QStringList& paths);
    MediaItemPtr item(const QString& path) const;
    // Runs the events until every item of the bin is decoded.
    bool waitUntilBinDecoded();
    // A new element on the item, placed at [begin, end) of the track index
    // through the document's add operation.
    std::shared_ptr<CTMedia> addToTimeline(const QString& path, int trackIndex, double begin, double end);
    // Through the File menu's commands and the scripted dialogs.
    void saveAs(const QString& path);
    void open(const QString& path);
    // Closes the frame as the user does, declining to save.
    void closeFrame();
};
