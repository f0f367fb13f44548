/*
 * Reads a binary project archive whose version starts with "2.0" and turns it into the JSON of the
 * newer project format. Bytes pass through a bounds-checked Reader into simple media, track and
 * element records, then neighbouring transitions are paired, and the records are finally written
 * out as JSON with times in frames. The records stay in the converter between these stages, so
 * reading comes before BuildJson or WriteConvertedProject. A read appends to the media list and
 * keeps some earlier values, so Reset belongs before each further read. A failed read can leave
 * part of the records behind.
 */
#include "document/CProjectConverter20.h"
#include "model/ProjectFileKeys.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/ProjectFileWriter.h"
#include "model/elements/CTTrack.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <json/value.h>

namespace K = ProjectFileKeys;

namespace {

// No archive of the editor came near this; a bigger file is not one.
constexpr qint64 kMaxArchiveBytes = qint64(512) << 20;
// Fewest bytes each record can take, for checking counts before any
// allocation: every string takes at least its one length byte.
constexpr size_t kMinMediaEntry = 4 + 7 * 4 + 8 + 8 + 20 * 4 + 1 + 1 + 4 * 4 + 8;
// In the order readElements takes them: two kind ints, one int, 16 bytes, the text's length byte,
// two floats, 8 bytes and one int, 49 in all. Each kind of element reads more after that, so this
// stays a lower bound; it has to change with the reading code.
constexpr size_t kMinElement = 8 + 4 + 16 + 1 + 4 + 4 + 8 + 4;
// A double for the time, four skipped ints and the level: 28 bytes.
constexpr size_t kMinVolumePoint = 8 + 4 * 4 + 4;
// The archive stores an index into this table, not a size: index 5 means 14. The order of the
// entries is therefore part of the file format.
constexpr int kFontSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// Tracks stored in the archive; the virtual track that readBody puts in front makes five in
// memory.
constexpr int kTrackCount = 4;

// Times as frames at 30 per second, truncated; a value a damaged file gives
// that no int holds is clamped rather than left undefined.
int frames(double seconds)
{
    // The 0.01 keeps a time just below a frame boundary from losing a frame: 0.7 stored as a float
    // is about 0.69999999, which gives 20.9999996 and would truncate to 20, but with the addition
    // becomes 21.
    const double f = seconds * 30 + 0.01;
    // Infinity gives 0 just as NaN does; the clamps below are for finite values.
    if (!std::isfinite(f))
        return 0;
    if (f >= double(INT_MAX))
        return INT_MAX;
    if (f <= double(INT_MIN))
        return INT_MIN;
    return int(f);
}

// Asks about the path as ResolveMediaPath returns it, not as the archive spells it. A folder, an
// empty result or one with an embedded null character counts as no file.
bool fileExists(const QString& path)
{
    const QString resolved = CTTrack::ResolveMediaPath(path, false, QString());
    return !resolved.isEmpty() && !resolved.contains(QChar(0)) && QFileInfo(resolved).isFile();
}

QString extensionOf(const QString& path)
{
    // The last dot decides, so "clip.final.mp4" gives "MP4". A path without a dot, or ending in
    // one, gives an empty string.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toUpper();
}

} // namespace

// The archive's bytes with every read bounded: a read past the end fails
// the whole read and yields zeros.
class CProjectConverter20::Reader {
public:
    // Keeps a pointer into bytes and no copy, so the array must outlive the reader. A code page
    // iconv does not know falls back to WINDOWS-1252; if that cannot be opened either, decode
    // treats the text as Latin-1.
    Reader(const QByteArray& bytes, const QString& codePage) : data_(bytes.constData()), size_(size_t(bytes.size()))
    {
        const QByteArray name = codePage.toLatin1();
        cd_ = iconv_open("UTF-8", name.constData());
        if (cd_ == iconv_t(-1))
            cd_ = iconv_open("UTF-8", "WINDOWS-1252");
    }
    ~Reader()
    {
        if (cd_ != iconv_t(-1))
            iconv_close(cd_);
    }
    // A copy would close the same iconv descriptor a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return ok_; }
    // Cannot wrap below zero, because pos_ moves only after a check against what is left.
    size_t left() const { return size_ - pos_; }
    // Fails unless count records of at least minBytes each can still follow.
    bool countFits(std::int64_t count, size_t minBytes)
    {
        // Dividing what is left avoids the overflow that count * minBytes could have. With 100
        // bytes left and 28 per record, 100 / 28 is 3, so three records pass and four fail. An
        // earlier failure also makes the answer false.
        if (count < 0 || (minBytes > 0 && std::uint64_t(count) > left() / minBytes))
            ok_ = false;
        return ok_;
    }
    bool skip(size_t n)
    {
        // Once ok_ is false it stays false and pos_ stands still, so callers may make a series of
        // reads and check ok() once at the end, before they use the values.
        if (!ok_ || n > left()) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    // T must be a plain fixed-size type. The bytes are copied rather than cast because fields lie
    // at arbitrary, unaligned offsets.
    template <class T> T read()
    {
        T value{};
        if (ok_ && sizeof(T) <= left()) {
            std::memcpy(&value, data_ + pos_, sizeof(T)); // little-endian host
            pos_ += sizeof(T);
        } else {
            ok_ = false;
        }
        return value;
    }
    std::int32_t i32() { return read<std::int32_t>(); }
    void skipInts(int n) { skip(size_t(n) * 4); }
    // Reads a length prefix that grows by escape values, then the characters. A byte below 0xFF is
    // the length; 0xFF leads to 16 bits, 0xFFFF there to 32 bits, and 0xFFFFFFFF there to 64 bits.
    // So FF 2C 01 means 300 characters, while FF FE FF 03 means three 16-bit characters, six
    // bytes.
    QString string()
    {
        bool wide = false;
        std::uint64_t length = 0;
        for (;;) {
            const std::uint8_t l = read<std::uint8_t>();
            if (!ok_)
                return QString();
            if (l < 0xFF) {
                length = l;
                break;
            }
            const std::uint16_t w = read<std::uint16_t>();
            // The marker counts once; after it, a second 0xFFFE is taken as the length 65534, so
            // the loop makes at most two passes.
            if (w == 0xFFFE && !wide) {
                wide = true; // the length starts over
                continue;
            }
            if (w < 0xFFFF) {
                length = w;
                break;
            }
            // A failed read gives zero, which ends the choice with length 0; the ok_ test after
            // the loop then rejects the string.
            const std::uint32_t d = read<std::uint32_t>();
            length = d < 0xFFFFFFFFu ? d : read<std::uint64_t>();
            break;
        }
        const std::uint64_t bytes = wide ? length * 2 : length;
        // Doubling a 64-bit length can wrap: 2^63 characters would give 0 bytes and pass the
        // second comparison. Comparing the length with half of what is left catches that.
        if (!ok_ || (wide && length > left() / 2) || bytes > left()) {
            ok_ = false;
            return QString();
        }
        const char* p = data_ + pos_;
        pos_ += size_t(bytes);
        if (wide) {
            // The stored units are copied straight into the QString as UTF-16, with no use of the
            // code page.
            QString s(qsizetype(length), Qt::Uninitialized);
            std::memcpy(s.data(), p, size_t(bytes));
            return s;
        }
        return decode(p, size_t(bytes));
    }

private:
    QString decode(const char* p, size_t n)
    {
        if (n == 0)
            return QString();
        if (cd_ == iconv_t(-1))
            return QString::fromLatin1(p, qsizetype(n));
        // One descriptor serves every string, so it goes back to its initial state first;
        // otherwise a shift state left by one string could affect the next.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // One 8-bit character is at most three UTF-8 bytes.
        QByteArray out(qsizetype(n * 3 + 3), Qt::Uninitialized);
        char* in = const_cast<char*>(p);
        size_t inLeft = n;
        char* o = out.data();
        size_t outLeft = size_t(out.size());
        while (inLeft > 0) {
            // On a bad byte iconv stops with in pointing at it and keeps the output so far, so the
            // loop can replace that byte and go on behind it.
            if (iconv(cd_, &in, &inLeft, &o, &outLeft) != size_t(-1))
                break;
            // Other errors, such as a full output buffer, end the loop with the text converted up
            // to there.
            if (errno != EILSEQ && errno != EINVAL)
                break;
            // A byte the code page leaves undefined shows as a replacement.
            ++in;
            // Each failed pass uses up one input byte, which is what guarantees the loop ends.
            --inLeft;
            if (outLeft >= 3) {
                std::memcpy(o, "\xEF\xBF\xBD", 3);
                o += 3;
                outLeft -= 3;
            }
        }
        return QString::fromUtf8(out.constData(), qsizetype(o - out.constData()));
    }

    const char* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
    // The value -1 is iconv's own failure result and stands here for having no converter.
    iconv_t cd_ = iconv_t(-1);
};

// Splits an outgoing transition between two adjoining video elements. If one ends at 5.0 s with a
// 2 s transition and another begins there, both get 1 s and the shared key "150", the frame of the
// joint. Without a neighbour the transition keeps its full duration and gets no key. It must run
// once per read, since another pass would halve the durations again.
void CSimpleTrack20::LinkTransitions()
{
    if (kind != CSimpleElement20::Video)
        return;
    for (const auto& e : elements) {
        CSimpleTransition20* t = e->out.get();
        if (!t)
            continue;
        for (const auto& f : elements) {
            // Skipping the element itself matters for one of no length, whose begin equals its own
            // end.
            if (f == e || std::fabs(double(f->begin) - double(e->end)) >= 1e-6)
                continue;
            auto u = std::make_unique<CSimpleTransition20>();
            u->type = t->type;
            u->duration = t->duration * 0.5;
            u->direction = 0;
            u->connectionKey = QString::number(frames(e->end));
            t->connectionKey = u->connectionKey;
            t->duration = u->duration;
            f->in = std::move(u);
            break;
        }
    }
}

CProjectConverter20::CProjectConverter20(QString codePage) : codePage_(std::move(codePage)) {}

// The caption size has to be set here because readBody leaves it alone when the stored index is
// out of range, and error_ has to be cleared because ReadProjectBytes keeps a text that is already
// there.
void CProjectConverter20::Reset()
{
    media_.clear();
    tracks_.clear();
    captionFontSize_ = 14;
    captionFontName_ = QStringLiteral("Arial");
    unsupportedMedia_ = false;
    error_.clear();
}

// Returns 1 for video, 2 for audio and 0 for anything else, by extension alone and in either
// letter case. The file is not opened.
int CProjectConverter20::GetMediaKind20(const QString& path)
{
    static const QStringList audio{"WMA", "MP3", "WAV", "AAC", "AC3", "OGG", "M4A"};
    static const QStringList video{"AVI", "MP4", "MPG", "MPEG", "WMV", "FLV", "MOV", "TS", "MTS", "M2TS", "ASF", "M4V"};
    const QString ext = extensionOf(path);
    if (ext.isEmpty())
        return 0;
    if (video.contains(ext))
        return 1;
    return audio.contains(ext) ? 2 : 0;
}

// Values 2 to 12 keep their number; others, such as 1 or 13, become 0.
int CProjectConverter20::MapTransitionType20(int stored)
{
    return stored >= 2 && stored <= 12 ? stored : 0;
}

int CProjectConverter20::ReadProject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        return OldProjectResult::Failed;
    }
    // Checked before readAll so that an oversized file is never loaded into memory.
    if (file.size() > kMaxArchiveBytes) {
        error_ = QStringLiteral("the file is too big for a project of this generation");
        return OldProjectResult::Failed;
    }
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return just part of the file, so the file's error
    // state is checked.
    if (file.error() != QFileDevice::NoError) {
        error_ = file.errorString();
        return OldProjectResult::Failed;
    }
    return ReadProjectBytes(bytes);
}

int CProjectConverter20::ReadProjectBytes(const QByteArray& bytes)
{
    Reader r(bytes, codePage_);
    const QString version = r.string();
    if (!r.ok()) {
        error_ = QStringLiteral("the file ends before its version");
        return OldProjectResult::Failed;
    }
    // Returned with nothing of the body read and no error text; the caller tells it apart by the
    // result code.
    if (version.startsWith(QLatin1String("1.0")))
        return OldProjectResult::Version10;
    if (!version.startsWith(QLatin1String("2.0"))) {
        error_ = QStringLiteral("the version \"%1\" is not known").arg(version.left(32));
        return OldProjectResult::UnknownVersion;
    }
    if (!readBody(r)) {
        // Keeps the more exact reason readElements may have set.
        if (error_.isEmpty())
            error_ = QStringLiteral("the file is damaged or cut short");
        return OldProjectResult::Failed;
    }
    return OldProjectResult::Read;
}

// Walks the archive in its fixed order: four strings, media, caption settings, tracks, elements
// and a last string. Fields the conversion does not use are still skipped at their exact size, as
// one wrong width would shift everything after it.
bool CProjectConverter20::readBody(Reader& r)
{
    for (int i = 0; i < 4; ++i)
        r.string();
    const std::int32_t mediaCount = r.i32();
    if (!r.countFits(mediaCount, kMinMediaEntry))
        return false;
    for (std::int32_t i = 0; i < mediaCount && r.ok(); ++i) {
        CSimpleMediaItem20 m;
        const std::int32_t kind = r.i32();
        // Stored kind 2 becomes flag 0, which clears width and height below and is written as type
        // 2 by BuildJson; other kinds become 1 and are written as type 1.
        m.kindFlag = kind == 2 ? 0 : 1;
        r.skipInts(7);
        m.size = r.read<std::int64_t>();
        m.duration = r.read<double>();
        r.skipInts(20);
        r.string();
        m.path = r.string();
        r.skipInts(4);
        m.width = r.i32();
        m.height = r.i32();
        if (!r.ok())
            return false;
        if (m.kindFlag == 0)
            m.width = m.height = 0;
        if (GetMediaKind20(m.path) == 0) {
            // The record has been read completely by now, so dropping it leaves the reader at the
            // next one.
            unsupportedMedia_ = true;
            continue;
        }
        // Unlike a timeline element, a bin entry whose file is gone is kept, without a
        // modification time read from disk.
        if (fileExists(m.path))
            m.modificationTime = QFileInfo(m.path).lastModified().toSecsSinceEpoch();
        media_.push_back(std::move(m));
    }
    const std::int32_t fontIndex = r.i32();
    // An index outside the table keeps the size the converter was reset to.
    if (fontIndex >= 0 && fontIndex < std::int32_t(std::size(kFontSizes)))
        captionFontSize_ = kFontSizes[fontIndex];
    r.skipInts(2);
    // The two strings that follow are read past and not kept, so the font name is Arial for every
    // project.
    captionFontName_ = QStringLiteral("Arial");
    r.string();
    r.string();
    r.skipInts(1);
    tracks_.clear();
    tracks_.push_back(CSimpleTrack20{}); // the virtual track, not in the file
    for (int i = 0; i < kTrackCount && r.ok(); ++i) {
        CSimpleTrack20 t;
        r.string();
        r.skipInts(1);
        t.locked = r.i32();
        // readElements uses this value to find the track an element belongs to.
        t.kind = r.i32();
        r.skip(16);
        r.skip(16);
        r.skipInts(3);
        tracks_.push_back(std::move(t));
    }
    if (!r.ok() || !readElements(r))
        return false;
    // Waits until all elements are read, because the neighbour of a transition may come later in
    // the file. Elements left out for a missing file no longer count as neighbours.
    for (CSimpleTrack20& t : tracks_)
        t.LinkTransitions();
    r.string();
    return r.ok();
}

bool CProjectConverter20::readElements(Reader& r)
{
    const std::int32_t count = r.i32();
    if (!r.countFits(count, kMinElement))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t b = r.i32();
        const std::int32_t c = r.i32();
        // A nonzero second int overrides the first: 2 and 0 give key 2, 2 and 1 give key 3. Key 1
        // is video, 4 a caption, 2 and 3 are audio, with 3 marked as narration.
        const int key = c != 0 ? 3 : b;
        if (!r.ok())
            return false;
        CSimpleTrack20* track = nullptr;
        for (CSimpleTrack20& t : tracks_)
            if (t.kind == key) {
                track = &t;
                break;
            }
        // A record of no known class cannot be skipped: its length is unknown.
        if (key < 1 || key > 4 || !track) {
            error_ = QStringLiteral("an element of kind %1 has no place in the project").arg(key);
            return false;
        }
        auto e = std::make_shared<CSimpleElement20>();
        e->kind = key == 1 ? CSimpleElement20::Video : key == 4 ? CSimpleElement20::Caption : CSimpleElement20::Audio;
        r.skipInts(1);
        r.skip(16);
        e->text = r.string();
        e->begin = r.read<float>();
        e->end = r.read<float>();
        r.skip(8);
        r.skipInts(1);
        if (e->kind != CSimpleElement20::Caption) {
            e->path = r.string();
            r.skip(24);
            e->internalBegin = r.read<double>();
            e->internalEnd = r.read<double>();
        }
        if (e->kind == CSimpleElement20::Audio) {
            e->narration = key == 3;
            const std::int32_t points = r.i32();
            // Checked before reserve, so a damaged count cannot ask for a huge allocation.
            if (!r.countFits(points, kMinVolumePoint))
                return false;
            e->volumePoints.reserve(size_t(points));
            for (std::int32_t p = 0; p < points; ++p) {
                CSimpleElement20::VolumePoint v;
                v.time = r.read<double>();
                r.skipInts(4);
                v.level = r.i32();
                e->volumePoints.push_back(v);
            }
        } else if (e->kind == CSimpleElement20::Video) {
            // A nonzero int announces a transition record; zero means the element ends here.
            if (r.i32() != 0) {
                auto t = std::make_unique<CSimpleTransition20>();
                r.skipInts(1);
                t->type = r.i32();
                r.string();
                t->duration = r.read<double>();
                // Direction 1 places it at the end of its element, 0 at the start; see
                // transitionJson.
                t->direction = 1;
                e->out = std::move(t);
            }
        } else {
            const std::int32_t n = r.i32();
            // Each of the n characters has one int in each of the three lists, hence 12 bytes.
            if (!r.countFits(n, 3 * 4))
                return false;
            // The lists lie one after another, all weights first, then italics, then underlines,
            // so this order must match the file.
            for (std::vector<int>* list : {&e->weights, &e->italics, &e->underlines}) {
                list->reserve(size_t(n));
                for (std::int32_t k = 0; k < n; ++k)
                    list->push_back(r.i32());
            }
        }
        if (!r.ok())
            return false;
        // A media element whose file is gone is left out.
        if (e->kind != CSimpleElement20::Caption && !fileExists(e->path))
            continue;
        track->elements.push_back(std::move(e));
    }
    return true;
}

namespace {

Json::Value color(int r, int g, int b)
{
    Json::Value c(Json::objectValue);
    c[K::kR] = r;
    c[K::kG] = g;
    c[K::kB] = b;
    return c;
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Runs of one style over the per-character values: a run starts at on and
// ends before off or at the last character; other values change nothing.
void appendRuns(Json::Value& runs, const std::vector<int>& values, int on, int off, unsigned kind)
{
    // -1 means no run is open. Written ranges count from 1 and include both ends: weights 400,
    // 700, 700, 400 open a run at index 1 and close it at index 2, giving 2 to 3.
    int start = -1;
    auto close = [&](int last) {
        Json::Value run(Json::objectValue);
        run[K::kName] = Json::UInt(kind);
        run[K::kRangeStart] = start + 1;
        run[K::kRangeEnd] = last + 1;
        runs.append(run);
        start = -1;
    };
    const int n = int(values.size());
    for (int i = 0; i < n; ++i) {
        if (start < 0 && values[size_t(i)] == on)
            start = i;
        else if (start >= 0 && values[size_t(i)] == off)
            close(i - 1);
    }
    // A run still open at the end covers the last character too: 700, 700 gives 1 to 2.
    if (start >= 0)
        close(n - 1);
}

// Times are frames from the start of the owning element. For a 5 s element and a 1 s transition,
// direction 1 gives 120 to 150 and any other direction 0 to 30.
Json::Value transitionJson(const CSimpleTransition20& t, const CSimpleElement20& owner)
{
    Json::Value o(Json::objectValue);
    o[K::kType] = Json::UInt(CProjectConverter20::MapTransitionType20(t.type));
    // A negative direction would turn into a huge number in the unsigned conversion.
    o[K::kDirection] = Json::UInt(std::max(t.direction, 0));
    if (t.direction == 1) {
        const double d = double(owner.end) - double(owner.begin);
        o[K::kBeginTimestamp] = frames(d - t.duration);
        o[K::kEndTimestamp] = frames(d);
    } else {
        o[K::kBeginTimestamp] = 0;
        o[K::kEndTimestamp] = frames(t.duration);
    }
    // The key is present just for transitions that LinkTransitions paired; both halves carry the
    // same one.
    if (!t.connectionKey.isEmpty())
        o[K::kConnectionKey] = utf8(t.connectionKey);
    return o;
}

Json::Value elementJson(const CSimpleElement20& e)
{
    Json::Value o(Json::objectValue);
    const char* type = e.kind == CSimpleElement20::Video ? "VIDEO" : e.kind == CSimpleElement20::Audio ? "AUDIO" : "CAPTION";
    o[K::kElementType] = type;
    o[K::kBeginTimestamp] = frames(e.begin);
    o[K::kDuration] = frames(double(e.end) - double(e.begin));
    o[K::kInternalBeginTimestamp] = frames(e.internalBegin);
    o[K::kInternalDuration] = frames(e.internalEnd - e.internalBegin);
    o[K::kLayers] = Json::Value();
    if (e.kind != CSimpleElement20::Caption) {
        Json::Value file(Json::objectValue);
        file[K::kFileName] = utf8(e.path);
        // Size and time are left blank here; BuildJson writes them with the entries of the media
        // bin.
        file[K::kSize] = 0;
        file[K::kLastModification] = "";
        o[K::kMediaFile] = file;
    }
    if (e.kind == CSimpleElement20::Audio) {
        // Sound whose path has an audio extension gets 0, and sound taken from another file gets
        // 1: "a.mp3" gives 0, "a.mp4" gives 1.
        o[K::kSeparatedFlag] = CProjectConverter20::GetMediaKind20(e.path) == 2 ? 0 : 1;
        Json::Value points(Json::arrayValue);
        for (const auto& p : e.volumePoints) {
            Json::Value v(Json::objectValue);
            // Stored levels are offsets from 100 percent: 0 becomes 100 and -50 becomes 50. The
            // test keeps the addition from overflowing near INT_MAX.
            v[K::kPercent] = p.level > INT_MAX - 100 ? INT_MAX : p.level + 100;
            v[K::kTimestamp] = frames(p.time);
            // The point at time zero is marked as the default one.
            v[K::kDefault] = std::fabs(p.time) < 1e-6 ? 1 : 0;
            points.append(v);
        }
        o[K::kAudioControlPoints] = points;
    } else if (e.kind == CSimpleElement20::Video) {
        o[K::kAudioEnable] = 0;
        o[K::kAudioControlPoints] = Json::Value();
        // The member is left out altogether when there is no transition; otherwise the incoming
        // one comes first.
        if (e.in || e.out) {
            Json::Value list(Json::arrayValue);
            if (e.in)
                list.append(transitionJson(*e.in, e));
            if (e.out)
                list.append(transitionJson(*e.out, e));
            o[K::kTransitions] = list;
        }
    } else {
        Json::Value runs(Json::arrayValue);
        // Weight 700 starts a bold run and 400 ends it; the other two lists use 1 and 0. The last
        // argument is the style number written as the run's name.
        appendRuns(runs, e.weights, 700, 400, 1);
        appendRuns(runs, e.italics, 1, 0, 2);
        appendRuns(runs, e.underlines, 1, 0, 3);
        Json::Value attributes(Json::objectValue);
        attributes[K::kText] = utf8(e.text);
        attributes[K::kTextAttribute] = runs;
        o[K::kAttributes] = attributes;
    }
    return o;
}

} // namespace

// Replaces whatever root held and leaves the converter unchanged, so it can be called repeatedly.
// Canvas, scale and most caption settings are fixed values; the caption size, bin, tracks and
// elements come from the records.
void CProjectConverter20::BuildJson(Json::Value& root) const
{
    root = Json::Value(Json::objectValue);
    Json::Value app(Json::objectValue);
    app[K::kName] = K::kProductName;
    app[K::kPlatform] = K::kPlatformName;
    app[K::kVersion] = "3.0.0.1";
    root[K::kAppClient] = app;
    Json::Value settings(Json::objectValue);
    settings[K::kIsZip] = 0;
    settings[K::kIsAutoSave] = 0;
    root[K::kProjectSetting] = settings;
    Json::Value canvas(Json::objectValue);
    canvas[K::kDimensionPreset] = 2;
    canvas[K::kWidth] = 1920;
    canvas[K::kHeight] = 1080;
    // Must agree with the 30 frames per second that frames() uses, or every time written below
    // would be off.
    canvas[K::kEditRate] = 30;
    canvas[K::kLockRatio] = 1;
    canvas[K::kBackgroundColor] = color(0, 0, 0);
    Json::Value scale(Json::objectValue);
    scale[K::kScaleFitChecked] = 1;
    scale[K::kScaleType] = 8;
    scale[K::kScaleValue] = 100;
    scale[K::kScaleText] = "%100";
    canvas[K::kScale] = scale;
    root[K::kCanvasSetting] = canvas;
    Json::Value captions(Json::objectValue);
    captions[K::kFontName] = utf8(captionFontName_);
    captions[K::kFontSize] = captionFontSize_;
    captions[K::kAlignment] = 2;
    captions[K::kOpacity] = 100;
    captions[K::kPosition] = 0;
    captions[K::kBackgroundColor] = color(0, 0, 0);
    captions[K::kForegroundColor] = color(255, 255, 255);
    root[K::kCaptionAttributes] = captions;

    Json::Value bin(Json::arrayValue);
    for (const CSimpleMediaItem20& m : media_) {
        Json::Value o(Json::objectValue);
        o[K::kType] = m.kindFlag == 1 ? 1 : 2;
        o[K::kMediaSource] = utf8(m.path);
        o[K::kWidth] = m.width;
        o[K::kHeight] = m.height;
        // Written as 64 bits so that files over 2 GB keep their size.
        o[K::kSize] = Json::Int64(m.size);
        o[K::kLastModification] =
            utf8(QDateTime::fromSecsSinceEpoch(m.modificationTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        o[K::kDuration] = frames(m.duration);
        bin.append(o);
    }
    root[K::kMediaBin] = bin;

    Json::Value timeline(Json::objectValue);
    // Duration, selection and playhead are written as zero and not worked out from the elements.
    timeline[K::kDuration] = 0;
    timeline[K::kLeftSelection] = 0;
    timeline[K::kRightSelection] = 0;
    timeline[K::kPlayhead] = 0;
    timeline[K::kTrackCount] = int(tracks_.size());
    Json::Value tracks(Json::arrayValue);
    const QString trackName =
        LoadLangString(QStringLiteral("TrackViewer"), QStringLiteral("IDS_TRACK_NAME"), QStringLiteral("Track"));
    for (size_t i = 0; i < tracks_.size(); ++i) {
        const CSimpleTrack20& t = tracks_[i];
        Json::Value o(Json::objectValue);
        o[K::kCount] = int(t.elements.size());
        o[K::kIndex] = int(i);
        // Numbers run against the index: with five tracks, index 1 is "Track 4" and index 4 is
        // "Track 1". The virtual track at index 0 has no name.
        const QString name = i == 0 ? QString() : QStringLiteral("%1 %2").arg(trackName).arg(int(tracks_.size() - i));
        o[K::kDefaultName] = utf8(name);
        o[K::kName] = utf8(name);
        o[K::kIsLock] = t.locked;
        o[K::kIsDisable] = 0;
        o[K::kIsVirtual] = i == 0 ? 1 : 0;
        o[K::kHeight] = CDpiHelper::ScaleXStep(55);
        Json::Value list(Json::arrayValue);
        for (const auto& e : t.elements)
            list.append(elementJson(*e));
        o[K::kElements] = list;
        tracks.append(o);
    }
    timeline[K::kTracks] = tracks;
    root[K::kTimeline] = timeline;
}

// Writes the JSON of the records already read to a new file and reports its name through path,
// which may be null. The path is cleared first and set after a successful write, so a failure
// leaves it empty.
bool CProjectConverter20::WriteConvertedProject(const QString& tempFolder, QString* path, QString* error) const
{
    if (path)
        path->clear();
    if (tempFolder.isEmpty()) {
        if (error)
            *error = QStringLiteral("no folder for temporary files is set");
        return false;
    }
    const QString folder = QDir(tempFolder).filePath(QStringLiteral("20ToHigher"));
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    QString target;
    // Takes the first unused number: with temp1 and temp2 present the file becomes temp3.mtrpx.
    // After 99999 names it gives up with an error.
    for (int n = 1; n < 100000 && target.isEmpty(); ++n) {
        const QString candidate = QDir(folder).filePath(QStringLiteral("temp%1.mtrpx").arg(n));
        if (!QFileInfo::exists(candidate))
            target = candidate;
    }
    if (target.isEmpty()) {
        if (error)
            *error = QStringLiteral("the folder %1 holds no free name").arg(folder);
        return false;
    }
    Json::Value root;
    BuildJson(root);
    if (!platform::writeFileAtomically(target, ProjectFileWriter::SerializeProjectJson(root), error))
        return false;
    if (path)
        *path = target;
    return true;
}
