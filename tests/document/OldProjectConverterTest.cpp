// Archives of the oldest project generation: versions, the converted tree
// with its linked transitions, styled captions and volume points, the file
// written and opened by the loader, and damaged archives of every kind.
#include "ProjectFileFixtures.h"
#include "common/OldProjectArchive.h"

#include "../../fuzz/OldProjectConverterFuzzEntry.h"
#include "document/CProjectConverter20.h"
#include "model/elements/CTTrack.h"

#include <cstring>
#include <functional>
#include <json/value.h>
#include <random>

namespace {

// Builds its archives in memory, but the media they name are real files in the test's home folder,
// because the converter looks at the disk and drops elements whose file is gone.
struct OldProjectConverter : ProjectFilesFixture {
    // Writes a file that exists but cannot be decoded, which is enough: the conversion needs its
    // presence, extension and time, not its content. Each call writes the file anew.
    QString media(const QString& name) const
    {
        const QString path = home.file(QStringLiteral("media/") + name);
        EXPECT_TRUE(writeTestFile(path, QByteArray("not decoded here")));
        return path;
    }

    // Two touching videos (the first with a 2 s transition), a missing one,
    // a sound with volume points, a sound taken from a video, a styled
    // caption and media bin entries of which two are of no supported kind.
    OldArchive full() const
    {
        OldArchive a;
        const QString video = media(QStringLiteral("a.mp4")), sound = media(QStringLiteral("b.MP3"));
        // The 9 is the length in seconds and becomes 270 frames at 30 a second; 5000 is the file
        // size. The two .webm entries differ in case, so the check of the extension has to ignore
        // case.
        a.media = {{1, video, 9, 1920, 1080, 5000},
                   {2, sound, 4, 0, 0, 300},
                   {1, media(QStringLiteral("c.webm"))},
                   {1, media(QStringLiteral("d.WEBM"))}};
        a.fontIndex = 7; // 18 points
        OldElement first;
        first.b = 1;
        first.begin = 0;
        first.end = 5;
        first.path = video;
        first.internalEnd = 5;
        first.transition = true;
        first.transitionType = 1;
        first.transitionDuration = 2;
        // Copies the path as well, so both pieces show one file. Its internal range starts at 5,
        // where the first piece stops, and the two touch on the timeline at 5, which lets them
        // share the transition.
        OldElement second = first;
        second.begin = 5;
        second.end = 9;
        second.internalBegin = 5;
        second.internalEnd = 9;
        second.transition = false;
        // Differs from a valid element in its times and path only, so the absent file is the one
        // reason to drop it.
        OldElement missing = second;
        missing.begin = 10;
        missing.end = 11;
        missing.path = home.file(QStringLiteral("media/gone.mp4"));
        OldElement music;
        music.b = 2;
        music.begin = 1;
        music.end = 3;
        music.path = sound;
        music.internalEnd = 2;
        // The second value is an offset from full volume: 0 becomes 100 percent and -40 becomes
        // 60. The time of 1.5 s becomes frame 45.
        music.points = {{0, 0}, {1.5, -40}};
        OldElement fromVideo = music;
        fromVideo.c = 1; // a narration track's entry
        fromVideo.path = video;
        // The points came along with the copy of the music and are removed, so that this entry has
        // none.
        fromVideo.points.clear();
        OldElement caption;
        caption.b = 4;
        caption.text = QStringLiteral("Héllo");
        caption.begin = 2;
        caption.end = 4;
        // These lists hold one value for each of the five characters of the text. The converter
        // joins neighbouring characters of the same style into runs.
        caption.weights = {700, 700, 400, 700, 500};
        caption.italics = {0, 1, 1, 0, 0};
        caption.underlines = {1, 0, 0, 0, 1};
        a.elements = {first, second, missing, music, fromVideo, caption};
        return a;
    }

    // Takes the tree as const, so a missing key reads as null and a failed lookup adds nothing to
    // it. The reference is valid only while root lives.
    static const Json::Value& track(const Json::Value& root, int i) { return root["timeline"]["tracks"][i]; }
};

} // namespace

TEST_F(OldProjectConverter, VersionsByTheirFirstThreeCharacters)
{
    struct Case {
        const char* version;
        int result;
    } cases[] = {{"1.0", OldProjectResult::Version10},     {"1.0.2", OldProjectResult::Version10},
                 {"2.0.0.123", OldProjectResult::Read},    {"2.05", OldProjectResult::Read},
                 {"10.0", OldProjectResult::UnknownVersion}, {"", OldProjectResult::UnknownVersion},
                 {"3.0", OldProjectResult::UnknownVersion}};
    for (const Case& k : cases) {
        OldArchive a;
        a.version = QString::fromLatin1(k.version);
        CProjectConverter20 c;
        EXPECT_EQ(c.ReadProjectBytes(a.Build()), k.result) << k.version;
    }
    // Version 1.0 is refused before its body: any bytes may follow.
    OldArchiveWriter w;
    w.str("1.0");
    w.bytes.append("\xFF\xFF\xFF");
    CProjectConverter20 c;
    EXPECT_EQ(c.ReadProjectBytes(w.bytes), OldProjectResult::Version10);
    // A file that cannot be opened is a failure, distinct from a file whose version is unknown.
    EXPECT_EQ(c.ReadProject(home.file(QStringLiteral("no/such.mtrp"))), OldProjectResult::Failed);
}

TEST_F(OldProjectConverter, TheConvertedTree)
{
    CProjectConverter20 c;
    // Reading comes first: BuildJson writes the tree from what this call stored, so a failed read
    // ends the test here.
    ASSERT_EQ(c.ReadProjectBytes(full().Build()), OldProjectResult::Read) << c.LastError().toStdString();
    EXPECT_TRUE(c.HadUnsupportedMedia());
    EXPECT_EQ(c.CaptionFontSize(), 18);
    Json::Value root;
    c.BuildJson(root);

    ASSERT_EQ(root["mediabin"].size(), 2u) << "the .webm entries are left out";
    EXPECT_EQ(root["mediabin"][0]["type"].asInt(), 1);
    EXPECT_EQ(root["mediabin"][0]["duration"].asInt(), 270);
    EXPECT_EQ(root["mediabin"][0]["size"].asInt64(), 5000);
    EXPECT_EQ(root["mediabin"][1]["type"].asInt(), 2);
    EXPECT_EQ(root["mediabin"][1]["width"].asInt(), 0);
    // The time comes from the file just written, so only its presence can be checked.
    EXPECT_NE(root["mediabin"][0]["lastmodification"].asString(), "") << "the file's time";
    EXPECT_EQ(root["globalcaptionattributes"]["fontsize"].asInt(), 18);
    EXPECT_EQ(root["canvassetting"]["editrate"].asInt(), 30);
    EXPECT_EQ(root["canvassetting"]["scale"]["scaletext"].asString(), "%100");
    EXPECT_EQ(root["appclient"]["version"].asString(), "3.0.0.1");

    // Index 0 is the virtual track, followed by video, sound, narration and captions. The names
    // count down: five tracks less index 1 gives Track 4, and less index 4 gives Track 1.
    ASSERT_EQ(root["timeline"]["tracks"].size(), 5u);
    EXPECT_EQ(track(root, 0)["isvirtual"].asInt(), 1);
    EXPECT_EQ(track(root, 0)["name"].asString(), "");
    EXPECT_EQ(track(root, 1)["name"].asString(), "Track 4");
    EXPECT_EQ(track(root, 4)["name"].asString(), "Track 1");
    // The count is stored beside the array and has to match it, also after an element was dropped
    // and on an empty track.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(track(root, i)["count"].asUInt(), track(root, i)["telements"].size()) << i;

    // The video track: the missing file's element is gone; the two touching
    // ones share the transition, each with half of it.
    const Json::Value& videos = track(root, 1)["telements"];
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0]["_type"].asString(), "VIDEO");
    EXPECT_EQ(videos[0]["audioEnable"].asInt(), 0);
    // The transition of 2 s is 60 frames, 30 for each side. The first video ends at frame 150, so
    // its half runs from 120 to 150, with direction 1 for the end of an element.
    const Json::Value& out = videos[0]["attributesTransitions"][0];
    EXPECT_EQ(out["direction"].asUInt(), 1u);
    EXPECT_EQ(out["type"].asUInt(), 0u) << "stored type 1 is the first type";
    EXPECT_EQ(out["begintimestamp"].asInt(), 120);
    EXPECT_EQ(out["endtimestamp"].asInt(), 150);
    EXPECT_EQ(out["connectionkey"].asString(), "150");
    // Times here count from the start of the second element, so its half is 0 to 30 although the
    // element begins at frame 150. The key, the frame of the joint, is equal on both sides and
    // ties the halves together.
    const Json::Value& in = videos[1]["attributesTransitions"][0];
    EXPECT_EQ(in["direction"].asUInt(), 0u);
    EXPECT_EQ(in["begintimestamp"].asInt(), 0);
    EXPECT_EQ(in["endtimestamp"].asInt(), 30);
    EXPECT_EQ(in["connectionkey"].asString(), "150");
    EXPECT_EQ(videos[1]["begintimestamp"].asInt(), 150);
    EXPECT_EQ(videos[1]["internalbegintimestamp"].asInt(), 150);

    const Json::Value& sound = track(root, 2)["telements"][0];
    EXPECT_EQ(sound["seperatedFlag"].asInt(), 0) << ".MP3 is a sound file";
    ASSERT_EQ(sound["attributesAudioControlPoints"].size(), 2u);
    EXPECT_EQ(sound["attributesAudioControlPoints"][0]["percent"].asInt(), 100);
    EXPECT_EQ(sound["attributesAudioControlPoints"][0]["default"].asInt(), 1);
    EXPECT_EQ(sound["attributesAudioControlPoints"][1]["percent"].asInt(), 60);
    EXPECT_EQ(sound["attributesAudioControlPoints"][1]["timestamp"].asInt(), 45);
    EXPECT_EQ(track(root, 3)["telements"][0]["seperatedFlag"].asInt(), 1) << "sound of a video file";

    const Json::Value& caption = track(root, 4)["telements"][0];
    EXPECT_EQ(caption["attributes"]["text"].asString(), "Héllo");
    struct Run {
        unsigned kind;
        int start, end;
    };
    // Each run is a style, then its first and last character, counted from 1 with both ends
    // included. Weights 700, 700, 400, 700, 500 give 1 to 2 and 4 to 5, so 500 is bold and 400 is
    // not. Style 2 is italic and 3 underline; a single character gives a run with equal ends, such
    // as 5 to 5.
    const std::vector<Run> runs{{1, 1, 2}, {1, 4, 5}, {2, 2, 3}, {3, 1, 1}, {3, 5, 5}};
    const Json::Value& got = caption["attributes"]["textAttribute"];
    ASSERT_EQ(got.size(), runs.size());
    for (Json::ArrayIndex i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]["name"].asUInt(), runs[i].kind) << i;
        EXPECT_EQ(got[i]["rangeStart"].asInt(), runs[i].start) << i;
        EXPECT_EQ(got[i]["rangeEnd"].asInt(), runs[i].end) << i;
    }
}

TEST_F(OldProjectConverter, EightBitTextsInTheCodePageSetting)
{
    OldArchive a;
    OldElement caption;
    caption.b = 4;
    // The same bytes are decoded in each case, so the setting alone changes the text. A space or
    // the end of the string must follow each escape, because C++ takes in all the hex digits that
    // come after \x.
    caption.text8 = QByteArray("\x80 caf\xe9 \xc1");
    a.elements = {caption};
    struct Case {
        const char* codePage;
        QString text;
    } cases[] = {{"WINDOWS-1252", QStringLiteral("€ café Á")},
                 {"KOI8-R", QString::fromUtf8("─ caf\u0418 \u0430")},
                 {"NO-SUCH-PAGE", QStringLiteral("€ café Á")}}; // falls back to the default
    for (const Case& k : cases) {
        CProjectConverter20 c{QString::fromLatin1(k.codePage)};
        ASSERT_EQ(c.ReadProjectBytes(a.Build()), OldProjectResult::Read) << k.codePage;
        Json::Value root;
        c.BuildJson(root);
        // The tree holds UTF-8 whatever the code page of the archive was.
        EXPECT_EQ(QString::fromStdString(track(root, 4)["telements"][0]["attributes"]["text"].asString()), k.text)
            << k.codePage;
    }
}

TEST_F(OldProjectConverter, WrittenUnderTheTempFolderAndOpenedByTheLoader)
{
    CProjectConverter20 c;
    ASSERT_EQ(c.ReadProjectBytes(full().Build()), OldProjectResult::Read);
    const QString folder = home.file(QStringLiteral("tmp"));
    // Occupies the first two names, so the writer has to go on to temp3 and may not overwrite a
    // file that is there.
    for (int n : {1, 2})
        ASSERT_TRUE(writeTestFile(folder + QStringLiteral("/20ToHigher/temp%1.mtrpx").arg(n), "taken"));
    QString path, error;
    ASSERT_TRUE(c.WriteConvertedProject(folder, &path, &error)) << error.toStdString();
    EXPECT_EQ(path, folder + QStringLiteral("/20ToHigher/temp3.mtrpx"));

    Json::Value root;
    // Goes through the reader's steps one at a time, so that a failure shows which one refused the
    // file, before the full load below.
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(path, &root));
    int major = 0;
    ASSERT_TRUE(ProjectFileReader::ReadProjectHeader(root, &major));
    EXPECT_EQ(major, 3);
    EXPECT_TRUE(ProjectFileReader::CheckProjectStructure(root, major));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const LoadedProject l = load(file.readAll(), path);
    ASSERT_TRUE(l.parsed);
    ASSERT_EQ(l.result.failure, 0) << l.result.reason.toStdString();
    EXPECT_TRUE(CheckTimelineInvariants(*l.document).isEmpty());
    // At least five, since the loader may hold more tracks than the file.
    ASSERT_GE(l.document->GetChildCount(), 5);
    // A missing track gives -1, which fails the comparison instead of crashing the test.
    auto countOn = [&](int i) { return l.document->GetTrack(i) ? l.document->GetTrack(i)->GetChildCount() : -1; };
    EXPECT_EQ(countOn(1), 2);
    EXPECT_EQ(countOn(4), 1);

    // A folder that cannot be made: reported, nothing written.
    ASSERT_TRUE(writeTestFile(home.file(QStringLiteral("plain")), "a file, not a folder"));
    // Filled beforehand to prove that a failure clears the path, so a caller cannot go on to open
    // an old one.
    path = QStringLiteral("stale");
    EXPECT_FALSE(c.WriteConvertedProject(home.file(QStringLiteral("plain")), &path, &error));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(OldProjectConverter, TruncationAtEveryOffsetFails)
{
    const QByteArray bytes = full().Build();
    // Runs from no bytes at all to all but the last, so even the final byte has to be needed. An
    // empty input must fail as damaged, while a complete archive with an empty version text is an
    // unknown version.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        CProjectConverter20 c;
        ASSERT_EQ(c.ReadProjectBytes(bytes.left(n)), OldProjectResult::Failed) << "cut at " << n;
    }
}

TEST_F(OldProjectConverter, HugeCountsAndLengthsFailWithoutAllocating)
{
    // Each case writes the archive up to one number and puts a huge one in
    // its place, with a little filler after it.
    struct Case {
        const char* what;
        std::function<QByteArray()> build;
    };
    // Writes a valid start, the version and four empty strings, so that fill puts its number where
    // the media count belongs. The zeros keep the input from ending right at that number.
    auto prefixed = [](auto fill) {
        OldArchiveWriter w;
        w.str("2.0");
        for (int i = 0; i < 4; ++i)
            w.str("");
        fill(w);
        w.zeros(64);
        return w.bytes;
    };
    const Case cases[] = {
        {"media count", [&] { return prefixed([](OldArchiveWriter& w) { w.i32(0x7FFFFFFF); }); }},
        {"negative media count", [&] { return prefixed([](OldArchiveWriter& w) { w.i32(-5); }); }},
        {"32-bit string length", [&] {
             // The length grows in steps: 0xFF in the byte passes it on to 16 bits, and 0xFFFF
             // there to 32 bits. 0xFFFFFFF0 is below the next mark, so it is itself the length,
             // nearly 4 GB. It stands where the version text is read.
             OldArchiveWriter w;
             w.put(std::uint8_t(0xFF));
             w.put(std::uint16_t(0xFFFF));
             w.put(std::uint32_t(0xFFFFFFF0u));
             return w.bytes;
         }},
        {"64-bit string length", [&] {
             OldArchiveWriter w;
             w.put(std::uint8_t(0xFF));
             w.put(std::uint16_t(0xFFFF));
             // All bits set here passes the length on to 64 bits. The value that follows is 2^64 -
             // 256, which turns into -256 if it is read as signed, so a check of the upper bound
             // alone would let it through.
             w.put(std::uint32_t(0xFFFFFFFFu));
             w.put(std::uint64_t(0xFFFFFFFFFFFFFF00ull));
             return w.bytes;
         }},
        {"wide string length", [&] {
             OldArchiveWriter w;
             w.put(std::uint8_t(0xFF));
             // 0xFFFE marks a text of two-byte characters, after which the length starts again
             // from the single byte. 0x7FFFFFFF characters need 4294967294 bytes, which overflows
             // a signed 32-bit size.
             w.put(std::uint16_t(0xFFFE));
             w.put(std::uint8_t(0xFF));
             w.put(std::uint16_t(0xFFFF));
             w.put(std::uint32_t(0x7FFFFFFFu));
             return w.bytes;
         }},
    };
    for (const Case& k : cases) {
        CProjectConverter20 c;
        EXPECT_EQ(c.ReadProjectBytes(k.build()), OldProjectResult::Failed) << k.what;
    }
    // Counts inside records: volume points and caption characters.
    OldArchive sound;
    OldElement music;
    music.b = 2;
    music.path = media(QStringLiteral("m.wav"));
    // A level of four equal bytes can be found in the finished archive whatever the byte order,
    // which spares the test from computing offsets.
    music.points = {{0.0, 0x5A5A5A5A}};
    sound.elements = {music};
    // The level of the one point marks its count, 28 bytes before it.
    QByteArray bytes = sound.Build();
    const qsizetype level = bytes.indexOf(QByteArray("\x5A\x5A\x5A\x5A"));
    // Also covers a marker that was not found, which gives -1, and keeps the write 28 bytes
    // earlier inside the array.
    ASSERT_GT(level, 32);
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + level - 28, &huge, 4);
    CProjectConverter20 c;
    EXPECT_EQ(c.ReadProjectBytes(bytes), OldProjectResult::Failed) << "volume points";

    OldArchive styled;
    OldElement caption;
    caption.b = 4;
    // Another marker of four equal bytes. The number of characters lies directly before the first
    // weight, hence the 4 bytes back from it below.
    caption.weights = {0x3C3C3C3C};
    caption.italics = {0};
    caption.underlines = {0};
    styled.elements = {caption};
    bytes = styled.Build();
    const qsizetype weight = bytes.indexOf(QByteArray("\x3C\x3C\x3C\x3C"));
    std::memcpy(bytes.data() + weight - 4, &huge, 4);
    CProjectConverter20 d;
    EXPECT_EQ(d.ReadProjectBytes(bytes), OldProjectResult::Failed) << "caption characters";

    // An element of a kind no track takes cannot be skipped.
    OldArchive stray;
    OldElement odd;
    odd.b = 7;
    stray.elements = {odd};
    CProjectConverter20 e;
    EXPECT_EQ(e.ReadProjectBytes(stray.Build()), OldProjectResult::Failed);
    EXPECT_FALSE(e.LastError().isEmpty());
}

// The fuzz target's entry point over a fixed corpus made from the full
// archive by byte flips, cuts, insertions and huge numbers.
TEST_F(OldProjectConverter, FuzzEntryOverAFixedCorpus)
{
    const QByteArray seed = full().Build();
    // The fixed seed gives the same inputs on each run, and mt19937 is exactly defined by the
    // standard. The remainders below take the place of the library's distributions, whose results
    // may differ between implementations. Adding or moving a draw changes the whole corpus after
    // it.
    std::mt19937 random(20261219);
    int converted = 0;
    for (int i = 0; i < 1500; ++i) {
        QByteArray input = seed;
        const int edits = 1 + int(random() % 3);
        // A cut at 0 leaves nothing, and the position below would then be a remainder by zero, so
        // the edits stop there.
        for (int k = 0; k < edits && !input.isEmpty(); ++k) {
            const qsizetype at = qsizetype(random() % quint32(input.size()));
            switch (random() % 4) {
            case 0: input[at] = char(random() % 256); break;
            case 1: input.truncate(at); break;
            case 2: {
                const std::int32_t v = std::int32_t(random());
                // A number that would run past the end is left out, as a write there would go
                // beyond the array.
                if (at + 4 <= input.size())
                    std::memcpy(input.data() + at, &v, 4);
                break;
            }
            // Inserts 1 to 8 bytes of 0xFF, the value that passes a string length on to a wider
            // field, and shifts all that follows.
            default: input.insert(at, QByteArray(int(1 + random() % 8), char(0xFF))); break;
            }
        }
        // Reads the input separately just to count how many mutations still convert. The entry
        // point is run on each input, readable or not, and explains a failure through why.
        CProjectConverter20 probe;
        converted += probe.ReadProjectBytes(input) == OldProjectResult::Read ? 1 : 0;
        QString why;
        EXPECT_TRUE(FuzzOldProjectConverterOnce(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                                size_t(input.size()), &why))
            << why.toStdString();
    }
    EXPECT_GT(converted, 20) << "the corpus reaches the writer and the loader";
    // The unchanged archive has to pass as well, so the corpus starts from an input that is known
    // to work.
    EXPECT_TRUE(FuzzOldProjectConverterOnce(reinterpret_cast<const std::uint8_t*>(seed.constData()), size_t(seed.size())));
}
