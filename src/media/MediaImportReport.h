#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Why a file did not become a media bin item.
namespace MediaFailure {
enum : int {
    None = 0,
    Missing = 1,          // the file does not exist
    NotMedia = 2,         // no media format knows its bytes
    Damaged = 3,          // a known format whose content does not read
    Unreadable = 4,       // the file itself cannot be read
    NoVideo = 5,          // media, but no picture to show (sound only, a single picture)
    NoSound = 6,          // media, but no sound to play
    PictureUnreadable = 7, // a picture file no plug-in could read
    UnknownLength = 8,     // media that does not say how long it is
    PictureQuarantined = 9, // a picture that made its decoder fail, set aside for good
    BadPictureSize = 10,    // the picture's stated size cannot be (negative, of no width, too large)
    BadSoundFormat = 11,    // the sound's sample rate or channel count is missing or cannot be
    BadLength = 12,         // the stated length cannot be (negative, years long)
    NotTaken = 13,          // of a kind the bin does not take (.mkv, .webm, .flac)
    PictureDamaged = 14,    // a picture whose header reads and whose pixels do not decode
    PictureTooLarge = 15,   // a picture the decoder had no memory for
    PictureFeature = 16,    // a picture that uses what the decoder does not read
    VideoDamaged = 17,      // a video whose first frame does not decode
    VideoUnsupported = 18,  // a video coded in what no decoder here reads (a missing codec)
    PictureOverLimit = 19,  // a legal picture larger than the decoders take
    EditedPastEnd = 20      // whole, but edited to start past the end of its media: nothing to show
};

// The kind of reason, which the first line of the refusal names (Other:
// none of these, only the files' own lines say why).
enum class Kind { Damaged, Unsupported, Unreadable, Other };
Kind KindOf(int failure);
}

// The user's words for a failure: "not a media file", "damaged or
// truncated", "cannot be read", ...
QString MediaFailureText(int failure);

// The failure of a file whose probe refused the facts in refused
// (KerboVE::RefusedFact bits) and that is unusable for lack of them, or
// fallback when none of them explains it.
int MediaFailureOfRefusedFacts(std::uint32_t refused, int fallback);

// What an import did not take, for the message the user sees.
struct MediaImportReport {
    struct Refused {
        QString path;
        int failure = MediaFailure::None;
    };
    // In the order of the paths: checked and refused, or of a kind the bin
    // does not take (.mkv, .webm, .flac), each with the reason.
    std::vector<Refused> refused;
    bool IsEmpty() const { return refused.empty(); }
};

// The message for a report: the bin's warning that some files could not be
// loaded, naming the kind of reason when all share one (damaged files are
// not said to be of an unsupported type), then each refused file with its
// reason.  Empty for an empty
// report.
QString MediaImportMessage(const MediaImportReport& report);
