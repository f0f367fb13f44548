#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One option list of a produce profile: the entries offered, the one in use
// and the profile's default.
struct ProduceParameterList {
    int currentIndex = 0; // for the size, -1 marks a custom size
    int defaultIndex = 0;
    QStringList values;
};

// The produce setting lists of the profile being set up, each named by the
// profile file's element that fills it.
struct ProduceFormatLists {
    QString name;
    QString description;
    QString fileExt; // the output's extension without the dot; "gif" marks an animated GIF
    ProduceParameterList audioCodec;      // "AudioCodec"
    ProduceParameterList audioChannels;   // "AudioChannels"
    ProduceParameterList audioBitrate;    // "AudioBitrate"
    ProduceParameterList audioSampleRate; // "AudioSampleRate"
    ProduceParameterList videoCodec;      // "VideoCodec"
    ProduceParameterList videoBitrate;    // "VideoBitrate"
    ProduceParameterList videoFrameRate;  // "VideoFramRate", so spelled in the files
    ProduceParameterList size;            // "Size"
    int loopCount = 0;                    // an animated GIF's plays; 0 loops for ever
};

// One output format of an output type in the library's index.
struct ProfileEntry {
    QString langId; // the key of its name in the language section "MediaFormat"
    QString profId; // its element in the type's parameter file
    QString icon;
    QString appearance;
};

// The output profile library: an index of output types with their
// profiles, and one parameter file per type with each profile's lists.
// UI thread only.
class CProfileManager {
public:
    // The index's scale class of a vertical DPI: 100, 125, 150 or 200.
    static int ScaleClass(int dpi);

    // Reads <profiles>/<class>/index.xml.  False when the file is missing or
    // holds no XML; the library is then empty.
    bool LoadIndex(const QString& profilesFolder, int dpi);
    // The library beside the program at the screen's DPI.
    bool LoadIndex();

    QString ProfilesFolder() const { return folder_; }
    // Every output type's id and icon, in the index's order.
    void GetCategories(QStringList* ids, QStringList* icons) const;
    // The profiles of the first type with that id; always true.
    bool GetCategoryProfiles(const QString& categoryId, std::vector<ProfileEntry>* profiles) const;
    // The parameter file of the first type with that id that names one.
    QString GetCategoryDefID(const QString& categoryId) const;

    // Fills the lists from the profile's element of a parameter file (a
    // path inside the profiles folder).  False for a file that is missing,
    // outside the folder or no XML; the lists are then left as they were,
    // but the extension is emptied.
    bool LoadProfile(const QString& profileId, const QString& relativeFile, ProduceFormatLists& lists,
                     QString* error = nullptr) const;

    // Leaves the list with one empty entry that both indexes select.
    static void ResetParameterList(ProduceParameterList& list);
    // All eight lists; the two strings stay.
    static void ResetFormatLists(ProduceFormatLists& lists);

private:
    struct Category {
        QString langId;
        QString icon;
        QString defId;
        bool hasDefId = false;
        std::vector<ProfileEntry> profiles;
    };
    QString folder_;
    std::vector<Category> categories_;
};
