#pragma once

#include <QString>
#include <QStringList>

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
    PictureQuarantined = 9 // a picture that made its decoder fail, set aside for good
};
}

// The user's words for a failure: "not a media file", "damaged or
// truncated", "cannot be read", ...
QString MediaFailureText(int failure);

// What an import did not take, for the message the user sees.
struct MediaImportReport {
    struct Refused {
        QString path;
        int failure = MediaFailure::None;
    };
    std::vector<Refused> refused; // checked and refused, with the reason
    QStringList notTaken;         // of a kind the bin does not take (.mkv, .webm, .flac)
    bool IsEmpty() const { return refused.empty() && notTaken.isEmpty(); }
};

// The message for a report: the bin's warning that some files could not be
// loaded, then each refused file with its reason, then the files the bin
// does not take, grouped by their extension.  Empty for an empty report.
QString MediaImportMessage(const MediaImportReport& report);
