#pragma once

#include "commands/CommandSupport.h"

#include <utility>
#include <vector>

// Puts prepared audio elements, and any new tracks made for them, on the
// timeline and switches off the sound of the videos they came from.  Each
// audio element arrives with its target track as parent; Redo puts back
// the very same tracks and elements.
class CCommandSeparateAudioFromVideo : public CDocumentCommand {
public:
    using NewTrack = std::pair<int, TrackPtr>; // {index in the document, track}
    CCommandSeparateAudioFromVideo(const DocumentPtr& document, std::vector<NewTrack> newTracks, ElementList audio);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: SEPARATE_AUDIO_FROM_VIDEO"); }

private:
    void finish(CTDocument& doc);

    std::vector<NewTrack> newTracks_;
    ElementList audio_;
    ElementList sources_; // per audio element, the video it came from (held here)
};

// Switches off the sound of videos; Undo switches it on.
class CCommandRemoveAudioFromVideo : public CDocumentCommand {
public:
    CCommandRemoveAudioFromVideo(const DocumentPtr& document, ElementList videos)
        : CDocumentCommand(document), videos_(std::move(videos))
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: REMOVE_AUDIO_FROM_VIDEO"); }

private:
    void setSound(int enabled);

    ElementList videos_;
};

// The element menu's entries: false when no selected video has sound.
bool SeparateAudioFromVideo(CTDocument& doc);
bool RemoveAudioFromVideo(CTDocument& doc);
