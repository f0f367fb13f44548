/*
 * Turns the drag of one volume envelope point into an undo step and checks that a drag ending
 * where it began leaves the history empty. The fixture puts a sound on a track and adds a control
 * point at 2 s and 100 percent. Its drag() moves that live point and returns the old and new
 * values, which the recorder under test receives together with the audio property.
 */
#include "CommandFixture.h"

#include "commands/EnvelopeCommands.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudio.h"

namespace {

struct EnvelopeFixture : CommandFixture {
    std::shared_ptr<CTAudio> sound;
    std::shared_ptr<CAudioProperty> audio;
    ControlPointPtr point;

    void SetUp() override
    {
        CommandFixture::SetUp();
        auto media = std::make_shared<CAudioInfo>();
        media->fullPath = QStringLiteral("/m/song.mp3");
        media->state = MediaState::Decoded;
        media->SetDuration(30);
        sound = CTAudio::Create(f.track, doc, media);
        sound->SetEndTime(8);
        sound->SetSourceEnd(8);
        f.track->AddChild(sound);
        audio = sound->GetController()->GetAudioProperty();
        point = audio->MakeControlPoint(2.0, 100, 0, false);
        audio->AddControlPoint(point);
    }
    // The edit a drag of the point to (t, percent) reports.
    CAudioProperty::EnvelopeEdit drag(double t, std::int32_t percent)
    {
        // The old time and percent are copied before the assignments below overwrite the shared
        // point; read afterwards, both halves of the edit would be equal.
        CAudioProperty::EnvelopeEdit edit{{point}, {{point->timestamp, point->percent}}, {{t, percent}}};
        point->timestamp = t;
        point->percent = percent;
        audio->PointsChanged();
        return edit;
    }
};

} // namespace

TEST_F(EnvelopeFixture, RecordedDragUndoesAndRedoesAndAStillDragIsNoEntry)
{
    const CAudioProperty::EditRecorder recorder = MakeEnvelopeEditRecorder();
    Reset();
    recorder(*audio, drag(2.0, 100)); // let go where it was taken
    EXPECT_EQ(history.UndoCount(), 0);

    recorder(*audio, drag(3.0, 40));
    ASSERT_EQ(history.UndoCount(), 1);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_DOUBLE_EQ(point->timestamp, 2.0);
    EXPECT_EQ(point->percent, 100);
    // The snapshot is read as well as the point, because undo has to refresh the derived envelope
    // too.
    EXPECT_EQ(audio->GetEnvelopeSnapshot()->ValueAt(2.0), 100);
    history.Redo();
    EXPECT_DOUBLE_EQ(point->timestamp, 3.0);
    EXPECT_EQ(audio->GetEnvelopeSnapshot()->ValueAt(3.0), 40);
}
