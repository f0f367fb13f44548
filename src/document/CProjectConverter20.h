#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Json {
class Value;
}

// What reading an archive of the oldest, binary generation gave.
namespace OldProjectResult {
enum : int { Failed = 0, UnknownVersion = 1, Read = 3, Version10 = 4 };
}

struct CSimpleMediaItem20 {
    int kindFlag = 1; // 1 video (or unknown kind), 0 audio
    std::int64_t size = 0;
    double duration = 0;
    int width = 0, height = 0;
    QString path;
    std::int64_t modificationTime = 0; // seconds since 1970; 0 when not known
};

struct CSimpleTransition20 {
    int type = 0;         // 1..12 as the archive numbers them
    double duration = 0;  // seconds
    int direction = 0;    // 1 out (at the end), 0 in
    QString connectionKey;
};

struct CSimpleElement20 {
    enum Kind : int { Video = 1, Audio = 2, Caption = 4 };
    int kind = 0;
    float begin = 0, end = 0;
    double internalBegin = 0, internalEnd = 0;
    QString text;
    QString path; // media elements
    // Audio.
    int narration = 0;
    struct VolumePoint {
        double time = 0;
        int level = 0; // 0 is 100 percent
    };
    std::vector<VolumePoint> volumePoints;
    // Video.
    std::unique_ptr<CSimpleTransition20> in, out;
    // Caption: one entry per character.
    std::vector<int> weights, italics, underlines;
};

struct CSimpleTrack20 {
    int locked = 0;
    int kind = 0; // the element key the track takes
    std::vector<std::shared_ptr<CSimpleElement20>> elements;
    // A video's out-transition against a touching successor becomes a linked
    // pair, each half the stored length.
    void LinkTransitions();
};

// Reads a version-2.0 archive into a small model and writes it as a project
// file of the older JSON generation, which the ordinary loader opens.  The
// archive is untrusted: every count and length is checked against the bytes
// left before anything is allocated, and any damage gives Failed.
class CProjectConverter20 {
public:
    // 8-bit strings are in this code page (an iconv name).
    explicit CProjectConverter20(QString codePage = QStringLiteral("WINDOWS-1252"));

    void Reset();
    int ReadProject(const QString& path);
    int ReadProjectBytes(const QByteArray& bytes);
    // The converted project under folder/20ToHigher as temp<n>.mtrpx, written
    // atomically; false, with *error, when it could not be written.
    bool WriteConvertedProject(const QString& tempFolder, QString* path, QString* error) const;
    void BuildJson(Json::Value& root) const;

    bool HadUnsupportedMedia() const { return unsupportedMedia_; }
    // Why the last read failed, for the message the user sees.
    const QString& LastError() const { return error_; }
    const std::vector<CSimpleMediaItem20>& Media() const { return media_; }
    const std::vector<CSimpleTrack20>& Tracks() const { return tracks_; }
    int CaptionFontSize() const { return captionFontSize_; }

    // The archive's media kinds by extension: 1 video, 2 audio, 0 neither.
    static int GetMediaKind20(const QString& path);
    static int MapTransitionType20(int stored);

private:
    class Reader;
    bool readBody(Reader& r);
    bool readElements(Reader& r);

    QString codePage_;
    std::vector<CSimpleMediaItem20> media_;
    std::vector<CSimpleTrack20> tracks_;
    int captionFontSize_ = 14;
    QString captionFontName_ = QStringLiteral("Arial");
    bool unsupportedMedia_ = false;
    QString error_;
};
