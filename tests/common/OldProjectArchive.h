#pragma once

// A writer of version-2.0 archives of the oldest project generation, for
// tests: the record layout the converter reads, little-endian, with
// strings under the archive's length-prefix rules.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <vector>

class OldArchiveWriter {
public:
    QByteArray bytes;

    template <class T> void put(T v)
    {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        bytes.append(b, sizeof(T));
    }
    void i32(std::int32_t v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
    void zeros(int n) { bytes.append(QByteArray(n, '\0')); }
    void ints(int n) { zeros(4 * n); }
    // The length prefix: one byte below 0xFF, else 0xFF and 16 bits below
    // 0xFFFF, else 0xFFFF and 32 bits.
    void length(std::uint64_t n)
    {
        if (n < 0xFF) {
            put(std::uint8_t(n));
            return;
        }
        put(std::uint8_t(0xFF));
        if (n < 0xFFFF) {
            put(std::uint16_t(n));
            return;
        }
        put(std::uint16_t(0xFFFF));
        put(std::uint32_t(n));
    }
    // 8-bit characters as they stand.
    void str(const QByteArray& eightBit)
    {
        length(std::uint64_t(eightBit.size()));
        bytes.append(eightBit);
    }
    void str(const char* latin) { str(QByteArray(latin)); }
    // UTF-16, marked by 0xFF 0xFFFE before the length.
    void wstr(const QString& s)
    {
        put(std::uint8_t(0xFF));
        put(std::uint16_t(0xFFFE));
        length(std::uint64_t(s.size()));
        bytes.append(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    }
};

struct OldMedia {
    int kind = 1; // 1 video, 2 audio
    QString path;
    double duration = 10;
    int width = 1920, height = 1080;
    std::int64_t size = 1234;
};

struct OldElement {
    int b = 1, c = 0; // key: 3 when c is set, else b
    QString text;
    QByteArray text8; // when set, the text as 8-bit characters instead
    float begin = 0, end = 1;
    QString path;
    double internalBegin = 0, internalEnd = 1;
    std::vector<std::pair<double, int>> points; // audio: time, level
    bool transition = false;                    // video: an out-transition
    int transitionType = 1;
    double transitionDuration = 2;
    std::vector<int> weights, italics, underlines; // caption
};

struct OldTrack {
    int locked = 0;
    int kind = 1;
};

inline std::vector<OldTrack> fourTracks()
{
    std::vector<OldTrack> tracks;
    for (int kind = 1; kind <= 4; ++kind)
        tracks.push_back(OldTrack{0, kind});
    return tracks;
}

struct OldArchive {
    QString version = QStringLiteral("2.0.0.1");
    std::vector<OldMedia> media;
    // Built in a loop: GCC takes a braced list of these for uninitialised.
    std::vector<OldTrack> tracks = fourTracks();
    std::vector<OldElement> elements;
    int fontIndex = 5;

    QByteArray Build() const
    {
        OldArchiveWriter w;
        w.str(version.toLatin1());
        for (int i = 0; i < 4; ++i)
            w.str("ignored");
        w.i32(std::int32_t(media.size()));
        for (const OldMedia& m : media) {
            w.i32(m.kind);
            w.ints(7);
            w.put(m.size);
            w.f64(m.duration);
            w.ints(20);
            w.str("name");
            w.wstr(m.path);
            w.ints(4);
            w.i32(m.width);
            w.i32(m.height);
        }
        w.i32(fontIndex);
        w.ints(2);
        w.str("");
        w.str("");
        w.ints(1);
        for (const OldTrack& t : tracks) {
            w.str("track");
            w.ints(1);
            w.i32(t.locked);
            w.i32(t.kind);
            w.zeros(32);
            w.ints(3);
        }
        w.i32(std::int32_t(elements.size()));
        for (const OldElement& e : elements) {
            w.i32(e.b);
            w.i32(e.c);
            const int key = e.c ? 3 : e.b;
            w.ints(1);
            w.zeros(16);
            if (e.text8.isEmpty())
                w.wstr(e.text);
            else
                w.str(e.text8);
            w.f32(e.begin);
            w.f32(e.end);
            w.zeros(8);
            w.ints(1);
            if (key != 4) {
                w.wstr(e.path);
                w.zeros(24);
                w.f64(e.internalBegin);
                w.f64(e.internalEnd);
            }
            if (key == 2 || key == 3) {
                w.i32(std::int32_t(e.points.size()));
                for (auto [time, level] : e.points) {
                    w.f64(time);
                    w.ints(4);
                    w.i32(level);
                }
            } else if (key == 1) {
                w.i32(e.transition ? 1 : 0);
                if (e.transition) {
                    w.ints(1);
                    w.i32(e.transitionType);
                    w.str("fade");
                    w.f64(e.transitionDuration);
                }
            } else if (key == 4) {
                w.i32(std::int32_t(e.weights.size()));
                for (const std::vector<int>* list : {&e.weights, &e.italics, &e.underlines})
                    for (int v : *list)
                        w.i32(v);
            }
        }
        w.str("end");
        return w.bytes;
    }
};
