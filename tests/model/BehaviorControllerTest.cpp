// The behaviour controller's drop preview and the merging of added groups.
#include "ModelFixtures.h"

#include "model/BehaviorLiveEdits.h"
#include "model/CBehaviorPresetManager.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/elements/CTImage.h"
#include "model/properties/CBehaviorProperty.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These have to match the "id" values in the files written below. The first two are in behaviours
// (type 0), the third is a during behaviour (type 1).
constexpr int kIn = 111, kOtherIn = 112, kDuring = 211;

// Three presets in the library folder under a temporary $XDG_DATA_HOME.
struct ControllerPresets {
    QTemporaryDir home;
    // Member initializers run before the constructor's body, so this reads the variable before the
    // body overwrites it.
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");

    ControllerPresets()
    {
        // Comes before the folder is asked for, because the preset folder is found through this
        // variable.
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        const QString folder = CBehaviorPresetManager::GetBehaviorPresetFolder();
        QDir().mkpath(folder);
        write(folder + "/in.json", R"({"id": 111, "type": 0, "duration": 1})");
        write(folder + "/in2.json", R"({"id": 112, "type": 0, "duration": 2})");
        write(folder + "/during.json", R"({"id": 211, "type": 1, "duration": 1.5})");
        CBehaviorPresetManager::Instance().LoadAll();
    }
    ~ControllerPresets()
    {
        // A null value means the variable was not set at all. It is then removed again, since
        // setting it to an empty text would be a different state.
        if (oldHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldHome);
        // The preset manager is a singleton shared by the whole test program; reading again with
        // the old variable keeps these presets out of later tests.
        CBehaviorPresetManager::Instance().LoadAll();
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. The file is
    // closed, and its text flushed, when f goes out of scope.
    static void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

struct BehaviorControllerFixture : ::testing::Test {
    // Declared before the document, so the presets are loaded before it is built and are put back
    // after it is gone.
    ControllerPresets presets;
    DocumentFixture f;
    std::shared_ptr<CTImage> image;
    CBehaviorPropertyController* controller = nullptr;

    void SetUp() override
    {
        image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
        // Begins at 2 and not at 0, so a preview that took its times from anywhere but the element
        // would show.
        image->SetBeginTime(2);
        image->SetEndTime(12);
        f.track->AddChild(image);
        controller = image->GetController()->GetBehaviorController();
        ASSERT_TRUE(controller);
    }
    // Builds a behaviour for the image without placing it; the tests hand it to the controller
    // themselves. Each preset goes into the group its own type names, so one id per type can be
    // given.
    BehaviorPropertyPtr made(std::initializer_list<int> ids)
    {
        auto b = std::dynamic_pointer_cast<CBehaviorProperty>(
            CPropertyController::CreateProperty(image->GetController(), PropertyTypeId::Behavior, -1));
        for (int id : ids) {
            BehaviorDataPtr preset = CBehaviorPresetManager::Instance().Find(id);
            EXPECT_TRUE(preset) << id;
            if (preset)
                b->SetBehavior(preset->type, preset);
        }
        b->UpdateSegments();
        return b;
    }
    // -1 for an empty group lets a comparison fail with a readable number in place of a null
    // dereference.
    static int idOf(const BehaviorDataPtr& d) { return d ? d->id : -1; }
};

} // namespace

TEST_F(BehaviorControllerFixture, DropPreviewComparesGroupByGroupAndFillsFromThePlacedOne)
{
    // Nothing placed: any preset differs.
    EXPECT_TRUE(controller->PreviewDrop(kIn, TRect()));
    controller->SetPendingBehavior(nullptr);

    controller->SetBehavior(made({kIn}));
    EXPECT_FALSE(controller->PreviewDrop(kIn, TRect())) << "the same in behaviour again";
    EXPECT_TRUE(controller->PreviewDrop(kOtherIn, TRect())) << "another in behaviour";
    EXPECT_EQ(idOf(controller->GetPendingBehavior()->GetInBehavior()), kOtherIn);

    // The during preset has a group of its own, so it joins the in group already placed. ASSERT,
    // because the lines below dereference the preview.
    ASSERT_TRUE(controller->PreviewDrop(kDuring, TRect()));
    const BehaviorPropertyPtr& preview = controller->GetPendingBehavior();
    ASSERT_TRUE(preview);
    EXPECT_EQ(idOf(preview->GetInBehavior()), kIn);
    EXPECT_EQ(idOf(preview->GetDuringBehavior()), kDuring);
    EXPECT_EQ(preview->GetOutBehavior(), nullptr);
    EXPECT_DOUBLE_EQ(preview->GetBeginTime(), 2);
    EXPECT_DOUBLE_EQ(preview->GetEndTime(), 12);
    EXPECT_EQ(preview->previewFlag, 1);
    // The placed behaviour is left as it was.
    EXPECT_EQ(controller->GetBehavior()->GetDuringBehavior(), nullptr);
    EXPECT_EQ(controller->GetBehavior()->previewFlag, 0);
    // The preview's groups are copies: editing them leaves the placed one.
    EXPECT_NE(preview->GetInBehavior(), controller->GetBehavior()->GetInBehavior());
}

TEST_F(BehaviorControllerFixture, AddedGroupsJoinThePlacedBehaviour)
{
    // None yet: one is made for the added groups.
    controller->AddBehaviorData(*made({kIn}));
    ASSERT_TRUE(controller->GetBehavior());
    EXPECT_EQ(idOf(controller->GetBehavior()->GetInBehavior()), kIn);

    // A during group joins; the in group stays; loop values come along.
    BehaviorPropertyPtr during = made({kDuring});
    during->loopCount = 3;
    during->loopForever = 0;
    controller->AddBehaviorData(*during);
    // A copy of the pointer, so the comparison further down can tell whether adding changed this
    // object or put a new one in its place.
    const BehaviorPropertyPtr placed = controller->GetBehavior();
    EXPECT_EQ(idOf(placed->GetInBehavior()), kIn);
    EXPECT_EQ(idOf(placed->GetDuringBehavior()), kDuring);
    EXPECT_EQ(placed->loopCount, 3);
    EXPECT_EQ(placed->loopForever, 0);

    // Another in group replaces the in group only.
    controller->AddBehaviorData(*made({kOtherIn}));
    EXPECT_EQ(controller->GetBehavior(), placed);
    EXPECT_EQ(idOf(placed->GetInBehavior()), kOtherIn);
    EXPECT_EQ(idOf(placed->GetDuringBehavior()), kDuring);

    // Restoring for undo puts back exactly what is given, empty too.
    controller->SetBehavior(nullptr);
    EXPECT_EQ(controller->GetBehavior(), nullptr);
}

namespace {
struct CodeRecorder : CObserver {
    std::vector<int> codes;
    // Keeps the codes in order of arrival, so the tests can check both which notification came and
    // how often.
    void Notify(CObservable*, CObserverNotificationData* d) override { codes.push_back(d->code); }
};
} // namespace

TEST_F(BehaviorControllerFixture, LiveEditsReachEverySelectedBehaviourAndRedrawOnce)
{
    auto second = CTImage::Create(f.track, f.doc, MakeMedia("/m/b.png", 0, MediaKind::Image));
    second->SetBeginTime(20);
    second->SetEndTime(30);
    f.track->AddChild(second);
    auto unselected = CTImage::Create(f.track, f.doc, MakeMedia("/m/c.png", 0, MediaKind::Image));
    unselected->SetBeginTime(40);
    unselected->SetEndTime(50);
    f.track->AddChild(unselected);

    // Three starting states: in and during here, during alone on the second, and an in group on an
    // element that is never selected.
    controller->SetBehavior(made({kIn, kDuring}));
    // The second holds only a during group.
    second->GetController()->GetBehaviorController()->SetBehavior(made({kDuring}));
    unselected->GetController()->GetBehaviorController()->SetBehavior(made({kIn}));
    image->Select(1);
    second->Select(1);
    CodeRecorder recorder;
    f.doc->Attach(&recorder);

    // Read before the edits, as the value the unselected element must still have after them.
    const float untouchedSpeed =
        unselected->GetController()->GetBehaviorController()->GetBehavior()->GetInBehavior()->speed;
    const float inDuration = controller->GetBehavior()->GetInBehavior()->duration;
    struct Case {
        float given, stored;
    };
    // The given value is stored as the in group's speed, limited to 0 to 1: 1.7 becomes 1.0, -0.2
    // becomes 0.0 and 0.4 stays.
    for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}}) {
        recorder.codes.clear();
        BehaviorLiveEdits::SetInOutBehaviorDuration(*f.doc, 0, c.given);
        EXPECT_FLOAT_EQ(controller->GetBehavior()->GetInBehavior()->speed, c.stored) << c.given;
        // Two elements are selected, yet the document sends a single notification for each edit.
        EXPECT_EQ(recorder.codes, std::vector<int>{21});
    }
    // An element without an in group is passed over; the edit does not create one.
    EXPECT_EQ(second->GetController()->GetBehaviorController()->GetBehavior()->GetInBehavior(), nullptr);
    EXPECT_FLOAT_EQ(unselected->GetController()->GetBehaviorController()->GetBehavior()->GetInBehavior()->speed,
                    untouchedSpeed)
        << "not selected, not changed";
    EXPECT_FLOAT_EQ(controller->GetBehavior()->GetInBehavior()->duration, inDuration) << "the duration stays";

    recorder.codes.clear();
    // The three values arrive as loopTime, loopCount and loopForever, here on both selected
    // elements.
    BehaviorLiveEdits::SetDuringBehaviorParameters(*f.doc, 0.75f, 4, 0);
    for (const auto& e : {std::static_pointer_cast<CTElement>(image), std::static_pointer_cast<CTElement>(second)}) {
        const BehaviorPropertyPtr& b = e->GetController()->GetBehaviorController()->GetBehavior();
        EXPECT_FLOAT_EQ(b->loopTime, 0.75f);
        EXPECT_EQ(b->loopCount, 4);
        EXPECT_EQ(b->loopForever, 0);
    }
    EXPECT_EQ(unselected->GetController()->GetBehaviorController()->GetBehavior()->loopCount, 1);
    EXPECT_EQ(recorder.codes, std::vector<int>{21});
    // The document lives on in the fixture after this local recorder is gone, so it must not keep
    // the pointer.
    f.doc->Detach(&recorder);
}
