/*
 * Splits the sound of videos off into audio elements, or just switches it off, as undoable
 * commands. The two functions at the end gather the work from the document and run a command only
 * if there is some. Separation puts tracks in before elements, and its Undo takes elements out
 * before tracks. The videos keep their audio property throughout; only its enabled flag changes.
 */
#include "commands/AudioSeparationCommands.h"

#include "commands/CommandRunHelpers.h"
#include "document/AudioSeparation.h"
#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CAudioProperty.h"

#include <algorithm>

using namespace CommandSupport;

namespace {

CAudioProperty* soundOf(const ElementPtr& element)
{
    CPropertyController* c = element ? element->GetController() : nullptr;
    return c ? c->GetAudioProperty().get() : nullptr;
}

} // namespace

CCommandSeparateAudioFromVideo::CCommandSeparateAudioFromVideo(const DocumentPtr& document,
                                                               std::vector<NewTrack> newTracks, ElementList audio)
    : CDocumentCommand(document), newTracks_(std::move(newTracks)), audio_(std::move(audio))
{
    // Nulls go before sources_ is built, so that both lists match index for index.
    audio_.erase(std::remove(audio_.begin(), audio_.end(), nullptr), audio_.end());
    for (const ElementPtr& e : audio_) {
        auto sound = std::dynamic_pointer_cast<CTAudio>(e);
        // Locking the weak link here keeps the video alive for as long as the command. An element
        // without a source still gets a null entry, which keeps the indexes aligned.
        sources_.push_back(sound ? sound->separatedFrom.lock() : nullptr);
    }
}

bool CCommandSeparateAudioFromVideo::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || audio_.empty())
        return false;
    doc->Select(0);
    // Undo leaves a track in place if it still has children; the index test then keeps Redo from
    // inserting it twice.
    for (const auto& [index, track] : newTracks_)
        if (track && doc->IndexOfChild(track.get()) < 0)
            doc->InsertChild(track, index);
    for (size_t i = 0; i < audio_.size(); ++i) {
        audio_[i]->Select(1);
        PutBack(audio_[i]);
        // With two audio elements from one video, the first pass switches the sound off and the
        // second finds it off already.
        if (CAudioProperty* sound = soundOf(sources_[i]); sound && sound->enabled) {
            sources_[i]->Select(1);
            sound->enabled = 0;
        }
    }
    finish(*doc);
    return true;
}

void CCommandSeparateAudioFromVideo::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    doc->Select(0);
    for (size_t i = 0; i < audio_.size(); ++i) {
        TakeOut(audio_[i]);
        if (CAudioProperty* sound = soundOf(sources_[i]); sound && !sound->enabled) {
            sources_[i]->Select(1);
            sound->enabled = 1;
        }
    }
    // A new track holds nothing but the audio elements taken out above.
    for (const auto& [index, track] : newTracks_)
        if (track && track->GetChildCount() == 0)
            doc->RemoveChild(track);
    finish(*doc);
}

// The duration is updated before the notifications, so listeners that read it get the new one.
void CCommandSeparateAudioFromVideo::finish(CTDocument& doc)
{
    UpdateDuration(doc);
    doc.NotifyElementsChanged();
    NotifySelectionChanged(doc, 1);
    MarkProjectModified();
}

void CCommandRemoveAudioFromVideo::setSound(int enabled)
{
    for (const ElementPtr& e : videos_)
        if (dynamic_cast<CTVideo*>(e.get()))
            if (CAudioProperty* sound = soundOf(e))
                sound->enabled = enabled;
}

bool CCommandRemoveAudioFromVideo::Execute()
{
    DocumentPtr doc = Document();
    if (!doc || videos_.empty())
        return false;
    setSound(0);
    doc->NotifyElementsChanged();
    MarkProjectModified();
    return true;
}

void CCommandRemoveAudioFromVideo::Undo()
{
    DocumentPtr doc = Document();
    if (!doc)
        return;
    // No earlier flag is stored, so the list must hold only videos whose sound was on;
    // RemoveAudioFromVideo collects it that way.
    setSound(1);
    doc->NotifyElementsChanged();
    MarkProjectModified();
}

bool SeparateAudioFromVideo(CTDocument& doc)
{
    AudioSeparation::Plan plan = AudioSeparation::PlanSeparateAudioFromVideo(doc);
    if (plan.IsEmpty())
        return false;
    return RunSeparateAudioFromVideoCommand(SharedDocument(doc), std::move(plan.newTracks), std::move(plan.elements));
}

bool RemoveAudioFromVideo(CTDocument& doc)
{
    ElementList videos = AudioSeparation::CollectVideosWithSound(doc);
    if (videos.empty())
        return false;
    return RunRemoveAudioFromVideoCommand(SharedDocument(doc), std::move(videos));
}
