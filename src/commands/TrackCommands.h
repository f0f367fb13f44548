/*
 * Declares the undoable track edits, each an object that keeps its document and what it needs to
 * repeat or reverse the change. Adding, inserting and removing one track rest on the same two
 * protected steps, and removal simply runs them the other way round. The commands hold on to their
 * tracks, so a removed track survives with its elements until Undo puts it back. The height,
 * enable and lock commands keep plain values and write them to the track again.
 */
#pragma once

#include "commands/CommandSupport.h"
#include "model/elements/CTTrack.h"

#include <vector>

// Adds a track at an index (the track header's add command).
class CCommandTrackAdd : public CDocumentCommand {
public:
    // The index is the place among the document's children at which the track goes in.
    CCommandTrackAdd(DocumentPtr document, TrackPtr track, int index = 1)
        : CDocumentCommand(std::move(document)), track_(std::move(track)), index_(index)
    {
    }
    // Execute passes a refusal on to its caller; it is false, for example, when the track is
    // already in the document.
    bool Execute() override { return insertTrack(); }
    void Undo() override { removeTrack(); }
    void Redo() override { insertTrack(); }
    QString GetName() const override { return QStringLiteral("COMMAND:TRACK_ADD"); }

protected:
    bool insertTrack();
    bool removeTrack();

    TrackPtr track_;
    // Removal does not touch it, so each later insertion goes to the same place.
    int index_;
};

// Inserts a new track above or below a clicked one.
class CCommandTrackInsert : public CCommandTrackAdd {
public:
    CCommandTrackInsert(DocumentPtr document, TrackPtr track, int index, int above)
        : CCommandTrackAdd(std::move(document), std::move(track), index), above_(above)
    {
    }
    bool Execute() override;
    // Runs Execute rather than insertTrack so that the announcement with above_ is repeated. Undo
    // is the inherited removal.
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND:TRACK_INSERT"); }

private:
    // Goes into the notification only. It does not shift index_, so the caller must already have
    // worked out the index for the wanted side.
    int above_;
};

// Removes one track with its elements; Undo puts the same track back.
class CCommandTrackRemove : public CCommandTrackAdd {
public:
    // The index must be the track's place before the removal, because Undo inserts it there.
    CCommandTrackRemove(DocumentPtr document, TrackPtr track, int index)
        : CCommandTrackAdd(std::move(document), std::move(track), index)
    {
    }
    bool Execute() override { return removeTrack(); }
    void Undo() override { insertTrack(); }
    void Redo() override { removeTrack(); }
    QString GetName() const override { return QStringLiteral("COMMAND:TRACK_REMOVE"); }
};

// Removes several tracks.  Undo puts back only those the document actually
// gave up, so a refused removal never doubles a track.
class CCommandTracksRemove : public CDocumentCommand {
public:
    // indexes[i] belongs to tracks[i]. Both lists must be in ascending order of index, with the
    // indexes taken before any track is removed, or Undo puts tracks in the wrong places.
    CCommandTracksRemove(DocumentPtr document, std::vector<TrackPtr> tracks, std::vector<int> indexes)
        : CDocumentCommand(std::move(document)), tracks_(std::move(tracks)), indexes_(std::move(indexes))
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND:TRACKS_REMOVE"); }

private:
    std::vector<TrackPtr> tracks_;
    std::vector<int> indexes_;
    std::vector<char> removed_; // per track: taken out by the last Execute
};

// A track height change; executed once, outside the history.
class CCommandAdjustTrackHeight : public CDocumentCommand {
public:
    // Both heights come from the caller: oldHeight is what Undo restores, and the change Execute
    // announces is newHeight less oldHeight, so 60 to 80 is announced as 20.
    CCommandAdjustTrackHeight(DocumentPtr document, TrackPtr track, int oldHeight, int newHeight)
        : CDocumentCommand(std::move(document)), track_(std::move(track)), oldHeight_(oldHeight), newHeight_(newHeight)
    {
    }
    bool Execute() override;
    void Undo() override;
    void Redo() override;
    QString GetName() const override { return QStringLiteral("COMMAND:ADJUST_TRACK_HEIGHT"); }

private:
    TrackPtr track_;
    int oldHeight_;
    int newHeight_;
};

// Every track's height at once; executed once, outside the history.
class CCommandAdjustAllTrackHeights : public CDocumentCommand {
public:
    CCommandAdjustAllTrackHeights(DocumentPtr document,
                                  int height) : CDocumentCommand(std::move(document)), height_(height) {}
    bool Execute() override;
    // The tracks' earlier heights are not kept, so there is nothing to put back.
    void Undo() override {}
    void Redo() override {}
    QString GetName() const override { return QStringLiteral("COMMAND:ADJUST_ALL_TRACK_HEIGHTS"); }

private:
    int height_;
};

// Switches a track on or off. Undo applies the opposite of value_ instead of a remembered state,
// so the command presupposes that the track was in the other state before.
class CCommandSetTrackEnable : public CDocumentCommand {
public:
    // A non-zero argument is stored as 1, so value_ and its negation are exactly the two flag
    // values.
    CCommandSetTrackEnable(DocumentPtr document, TrackPtr track, int enabled)
        : CDocumentCommand(std::move(document)), track_(std::move(track)), value_(enabled ? 1 : 0)
    {
    }
    bool Execute() override;
    void Undo() override { apply(!value_); }
    void Redo() override { apply(value_); }
    QString GetName() const override { return QStringLiteral("COMMAND:TRACK_SET_ENABLE_DISABLE"); }

private:
    void apply(int enabled);

    TrackPtr track_;
    int value_;
};

// Locks or unlocks a track, with the same reversal by negation as the enable command. Locking also
// deselects the track, and unlocking it again does not bring that selection back.
class CCommandSetTrackLock : public CDocumentCommand {
public:
    CCommandSetTrackLock(DocumentPtr document, TrackPtr track, int locked)
        : CDocumentCommand(std::move(document)), track_(std::move(track)), value_(locked ? 1 : 0)
    {
    }
    bool Execute() override;
    void Undo() override { apply(!value_); }
    void Redo() override { apply(value_); }
    QString GetName() const override { return QStringLiteral("COMMAND:TRACK_SET_LOCK_UNLOCK"); }

private:
    void apply(int locked);

    TrackPtr track_;
    int value_;
};
