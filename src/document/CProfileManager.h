#pragma once

#include <QString>
#include <QStringList>

// One option list of a produce profile: the entries offered, the one in use
// and the profile's default.
struct ProduceParameterList {
    int currentIndex = 0;
    int defaultIndex = 0;
    QStringList values;
};

// The produce setting lists of the profile being set up, each named by the
// profile file's element that fills it.
struct ProduceFormatLists {
    QString name;
    QString description;
    ProduceParameterList audioCodec;      // "AudioCodec"
    ProduceParameterList audioChannels;   // "AudioChannels"
    ProduceParameterList audioBitrate;    // "AudioBitrate"
    ProduceParameterList audioSampleRate; // "AudioSampleRate"
    ProduceParameterList videoCodec;      // "VideoCodec"
    ProduceParameterList videoBitrate;    // "VideoBitrate"
    ProduceParameterList videoFrameRate;  // "VideoFramRate", so spelled in the files
    ProduceParameterList size;            // "Size"
};

class CProfileManager {
public:
    // Leaves the list with one empty entry that both indexes select.
    static void ResetParameterList(ProduceParameterList& list);
    // All eight lists; the two strings stay.
    static void ResetFormatLists(ProduceFormatLists& lists);
    // Fills the lists from a profile file: each from the element of its
    // name (DefID 1-based, Value a comma list); a profile without a usable
    // "AudioParam" element gets the four audio lists reset.  False, with
    // *error, for a file that cannot be read as XML; the lists are then
    // left as they were.
    static bool LoadProfile(const QString& path, ProduceFormatLists& lists, QString* error = nullptr);
};
