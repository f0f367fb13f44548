/*
 * Runs the recorder's main window, from the capture region and device choices to the record
 * buttons. The constructor fills in each service the caller left empty, builds the controls,
 * restores the region, tries the saved microphone and ends in Idle. From then on SetRecordState is
 * the one place that fits buttons, switches, lists, region frame and screensaver hold to a state,
 * using the table in ControlsOfState. Hotkeys and save cancelling arrive as posted messages in
 * event(), while closeEvent may refuse to close. Controls are placed from one layout table, with
 * those of the collapsible part parented to details_.
 */
#include "recorder/CPixcapDlg.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/WebcamDeviceMonitor.h"
#include "platform/MessageEvent.h"
#include "platform/ProgramLog.h"
#include "platform/RevealInFileManager.h"
#include "platform/X11Hotkeys.h"
#include "core/CDpiHelper.h"
#include "recorder/CCaptionPromptDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CMoSwitchButton.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/RecorderControls.h"
#include "recorder/RecorderOptionGroups.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoTimerStatic.h"
#include "uicontrols/CRoundButton.h"
#include "recorder/RecorderChoosers.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CTimeDlg.h"
#include "recorder/RecorderTexts.h"
#include "recorder/StatusLine.h"

#include <QCheckBox>

#include <algorithm>
#include <utility>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QMoveEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace recorder {

// Recording and Paused differ just in the second and third values, which swap; Saving is Recording
// with the fourth and fifth turned off. An unknown state gets the Idle row.
RecordStateControls ControlsOfState(RecordState state)
{
    switch (state) {
    case Recording: return {false, true, false, true, true, false, true, false};
    case Paused: return {false, false, true, true, true, false, true, false};
    case Saving: return {false, true, false, false, false, false, true, false};
    case Idle:
    default: return {true, false, false, false, false, true, false, true};
    }
}

HotkeyCommand HotkeyCommandOf(int id, RecordState state)
{
    // One key walks through the states: Idle records, Recording pauses, Paused resumes. During
    // Saving it does nothing, so a key press cannot start a new recording over an unfinished save.
    if (id == kHotkeyStartId) {
        switch (state) {
        case Idle: return HotkeyCommand::Record;
        case Recording: return HotkeyCommand::Pause;
        case Paused: return HotkeyCommand::Resume;
        case Saving: return HotkeyCommand::None;
        }
    }
    // The stop command itself refuses Idle and Saving.
    if (id == kHotkeySaveId && (state == Recording || state == Paused))
        return HotkeyCommand::StopAndSave;
    return HotkeyCommand::None;
}

QRect ScreensArea()
{
    // Uniting with a null rectangle yields the other one, so the first screen needs no special
    // case. Two 1920x1080 screens side by side give 3840x1080; with no screens the result stays
    // null.
    QRect area;
    // High-DPI scaling is off, so a screen's geometry is in physical pixels.
    for (QScreen* s : QGuiApplication::screens())
        area = area.united(s->geometry());
    return area;
}

CPixcapDlg::CPixcapDlg(CPixaltoCaptureApp* app, MainWindowServices services, QWidget* parent)
    : QDialog(parent), app_(app), services_(std::move(services))
{
    // The defaults below are filled in a fixed order: webcamSource is called a few lines on, and
    // the choosers must be set before the ui object, which receives their pointer. Services given
    // by the caller are left as they are.
    if (services_.libraryFolder.isEmpty())
        services_.libraryFolder = app_ ? app_->GetProgramFolder() : QCoreApplication::applicationDirPath();
    if (!services_.microphones)
        services_.microphones = [] {
            std::vector<platform::AudioSource> all, inputs;
            platform::listAudioSources(QString(), &all, nullptr);
            for (const platform::AudioSource& s : all)
                if (!s.isMonitor)
                    inputs.push_back(s);
            return inputs;
        };
    if (!services_.webcamSource)
        services_.webcamSource = [] {
            return KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Preview)->GetWebcamSource();
        };
    webcam_ = std::make_unique<CWebcamPreview>();
    if (KerboVE::KerboVEWebcamSource* source = services_.webcamSource()) {
        webcam_->SetSource(source);
        // The window gives up its own reference once the source is handed over, so the pointer
        // must not be used after this.
        source->Release();
    }
    // Queued, so the slot runs from the event loop and not inside the preview's own emission,
    // where changing the preview could pull it from under its caller.
    connect(webcam_.get(), &CWebcamPreview::webcamLost, this, &CPixcapDlg::OnWebcamLost, Qt::QueuedConnection);
    if (services_.watchWebcams) {
        // A camera that comes or goes while the switch is on shows in the
        // list at once; the one in use is noticed by its pictures stopping.
        webcamMonitor_ = std::make_unique<KerboVE::WebcamDeviceMonitor>();
        connect(webcamMonitor_.get(), &KerboVE::WebcamDeviceMonitor::devicesChanged, this, [this] {
            // While anything but Idle is active the list is left alone, since the camera in use
            // must not change under a recording.
            if (!webcamSwitch_->isChecked() || state_ != Idle)
                return;
            const QString current = webcamList_->currentData().toString();
            fillWebcamList();
            // Refilling loses the selection, so the device is found again by its id and not by its
            // row, which may have shifted. If the camera is gone, findData gives -1 and the choice
            // made by the refill stands.
            const int again = webcamList_->findData(current);
            if (again >= 0)
                webcamList_->setCurrentIndex(again);
        });
    }
    if (!services_.webcams)
        services_.webcams = [this] {
            std::vector<KerboVE::WebcamDeviceInfo> found;
            webcam_->ListDevices(&found);
            std::vector<std::pair<QString, QString>> cams;
            for (const KerboVE::WebcamDeviceInfo& d : found)
                cams.emplace_back(QString::fromStdU16String(d.name), QString::fromStdU16String(d.id));
            return cams;
        };
    if (!services_.showInFolder)
        services_.showInFolder = [](const QString& file) {
            // When the file manager cannot point at the file itself, its folder is opened instead.
            if (!platform::RevealInFileManager(file))
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        };
    if (!services_.choosers) {
        // ownChoosers_ keeps the default object alive; services_.choosers is a plain pointer, and
        // one passed in by the caller stays the caller's to free.
        ownChoosers_ = std::make_unique<NativeRecorderChoosers>(app_);
        services_.choosers = ownChoosers_.get();
    }
    if (!services_.captionPrompt)
        services_.captionPrompt = [this] {
            // The choosers are read when the prompt opens, not when this function is stored. Any
            // answer other than OK counts as a refusal.
            CCaptionPromptDlg prompt({app_, services_.choosers}, this);
            return prompt.exec() == dialogresult::IDOK;
        };
    if (!services_.ui)
        services_.ui =
            std::make_shared<QtTranscribeUi>(this, app_ ? app_->GetLanguageFile() : QString(), services_.choosers);
    setWindowTitle(text(QStringLiteral("About"), QStringLiteral("IDS_ABOUT_PRODUCT_NAME"),
                        QStringLiteral("Pixalto Velmora Video Recorder")));
    // Must precede the region window, because it loads the pictures that are used for the frame's
    // handles below. The handlers it connects use regionWnd_ later, when the user clicks.
    buildControls();
    // The recorder's dark look.
    setStyleSheet(QStringLiteral("QDialog { background: #1E252B; } QLabel, QMenuBar { color: #AAB0B5; }"
                                 "QMenuBar { background: #21282E; }"
                                 "QMenu { background: #21282E; color: #AAB0B5; border: 1px solid #333D46; }"
                                 "QMenu::item { padding: 4px 24px 4px 20px; }"
                                 "QMenu::item:selected { background: #333D46; color: #FFFFFF; }"
                                 "QMenu::item:disabled { color: #6B645A; }"
                                 "QMenu::separator { height: 1px; background: #333D46; }"
                                 "QSpinBox { background: #111518; color: #FFFFFF; border: 1px solid #333D46; }"
                                 "QSpinBox:disabled { color: #6B645A; }"));
    regionWnd_ = std::make_unique<CRegionWnd>(this);
    regionWnd_->SetBounds(ScreensArea());
    regionWnd_->SetHandlePictures(Picture(MainPicture::RegionMove).bitmap, Picture(MainPicture::RegionSize).bitmap);
    connect(regionWnd_.get(), &CRegionWnd::regionSized, this, &CPixcapDlg::onRegionSized);
    restoreRegion();
    {
        // First place: clear of the region frame where the screen allows.
        adjustSize();
        // adjustSize has just given the window its real size, which the placement needs. If no
        // primary screen or no suitable place is found, the window is not moved here.
        std::vector<QRect> monitors;
        for (QScreen* screen : QGuiApplication::screens())
            monitors.push_back(screen->geometry());
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            if (const auto place = StartPlacement(primary->geometry(), monitors, regionWnd_->geometry(),
                                                  frameGeometry().size(), CDpiHelper::ScaleYStep(1)))
                move(place->topLeft());
    }

    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
        COptionsGroupLock<CRecordOptions> r(holder);
        // The microphone switch is blocked because its toggled signal would run onMicrophoneSwitch
        // before the device list exists. The system audio switch needs no blocker, as
        // buildControls connects nothing to it.
        const QSignalBlocker block(micSwitch_);
        micSwitch_->setChecked(r->GetIsMicrophone() != 0);
        systemSwitch_->setChecked(r->GetIsSystemAudio() != 0);
    }
    // Keeps the saved wish before the code below may turn the switch off, so a microphone that
    // fails to open now does not erase what the user had chosen.
    microphoneWanted_ = micSwitch_->isChecked();
    // The microphone stays on from the last run when the server's default
    // input opens; no message at start.
    listMicrophones();
    if (micSwitch_->isChecked() && !microphones_.empty()) {
        selectedMicrophone_ = micList_->itemData(defaultMicrophoneRow()).toString();
        microphoneOn_ = openLevelMeter(selectedMicrophone_);
        if (microphoneOn_)
            micList_->setCurrentIndex(defaultMicrophoneRow());
    }
    if (!microphoneOn_) {
        // Worked out before the switch is cleared, since it depends on it. A microphone that
        // exists but would not open leaves its list filled and disabled; a switch that was off, or
        // no microphone at all, takes the endMicrophoneList path.
        const bool refused = micSwitch_->isChecked() && !microphones_.empty();
        const QSignalBlocker block(micSwitch_);
        micSwitch_->setChecked(false);
        if (refused)
            micList_->setEnabled(false);
        else
            endMicrophoneList();
    }
    // The webcam is off at start.
    fillWebcamList();
    endWebcamList();
    // Gathers a burst of device events into one update, 100 ms after the first. The timer is not
    // restarted while it runs: events at 0, 30 and 90 ms give one call at 100 ms, and one at 120
    // ms starts the next wait. A steady stream therefore cannot put the update off for good.
    deviceEvents_.setSingleShot(true);
    deviceEvents_.setInterval(100);
    connect(&deviceEvents_, &QTimer::timeout, this, &CPixcapDlg::OnDevicesChanged);
    // A QTimer may be started only from its own thread, so the signal is queued to the window's.
    connect(
        &watcher_, &platform::AudioDeviceWatcher::devicesChanged, this,
        [this] {
            if (!deviceEvents_.isActive())
                deviceEvents_.start();
        },
        Qt::QueuedConnection);
    if (services_.watchDevices)
        watcher_.start(QString(), nullptr);

    SetRecordState(Recording);
    // Idle has to come last: it sets the clock to zero and drops any screensaver hold that the
    // step through Recording took. The window is not visible yet, so neither call shows the region
    // frame.
    SetRecordState(Idle);
}

CPixcapDlg::~CPixcapDlg()
{
    // Sources of new events are stopped first, so that nothing calls into the window while the
    // countdown and the controller are taken down.
    watcher_.stop();
    meter_.close();
    UnregisterHotkeys();
    // Not owned by the window: a countdown still running goes with it.
    delete countdown_.data();
    // The controller stops and joins without a question.
    controller_.reset();
}

QString CPixcapDlg::text(const QString& section, const QString& key, const QString& english) const
{
    // Without an application object the language file name is empty; the English text is passed
    // along as the fallback.
    return LoadLanguageString(section, key, english, app_ ? app_->GetLanguageFile() : QString());
}

QString CPixcapDlg::withLogDetails(const QString& message) const
{
    const QString log = platform::LogFilePath();
    if (log.isEmpty())
        return message;
    // The path is put into the details sentence alone, because arg binds tighter than the
    // additions. A "%1" inside the message itself is left untouched.
    return message + u'\n'
           + text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_LOG_DETAILS"),
                  QStringLiteral("Details are in %1."))
                 .arg(log);
}

namespace {

// The client area under the menu: the background picture, drawn 1:1.
class CMainClient : public QWidget {
public:
    // Keeps the address of the picture, not a copy, so the picture has to outlive this widget.
    // LoadSkinPictures assigns into the same array element, which keeps the address valid after a
    // reload.
    CMainClient(const SkinPicture* background, QWidget* parent) : QWidget(parent), background_(background) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour goes down first because the picture may be missing, partly transparent or
        // smaller than the client.
        p.fillRect(rect(), platform::colorFromColorref(kMainBackColour));
        if (background_ && !background_->bitmap.isNull())
            p.drawImage(0, 0, background_->bitmap);
    }

private:
    const SkinPicture* background_;
};

// The width and height edits. The arrows (buttons, keys, wheel) step within
// 52 to 4096 and apply at once; a typed size is shown as typed and limited
// when it is applied (the region's minimum, the screens).
class RegionSizeEdit : public QSpinBox {
public:
    static constexpr int kStepMinimum = 52, kStepMaximum = 4096;

    RegionSizeEdit(QWidget* parent, std::function<void()> stepped) : QSpinBox(parent), stepped_(std::move(stepped))
    {
        // Wider than the stepping limits on purpose: the spin box would otherwise reject or alter
        // a number while it is being typed.
        setRange(0, 1 << 15);
    }

    void stepBy(int steps) override
    {
        const int v = value();
        if ((steps > 0 && v >= kStepMaximum) || (steps < 0 && v <= kStepMinimum) || steps == 0)
            return;
        // A typed value outside the limits is brought back by the first step towards them: 30
        // stepped up by 1 becomes 52, and 5000 stepped down by 10 becomes 4096. Stepping further
        // away has already returned above. The callback comes after setValue so that it reads the
        // new value.
        setValue(std::clamp(v + steps, kStepMinimum, kStepMaximum));
        if (stepped_)
            stepped_();
    }

protected:
    StepEnabled stepEnabled() const override
    {
        // Mirrors the limits in stepBy, so an arrow is live exactly when its step would do
        // something: at 30 just the up arrow, at 5000 just the down arrow, and neither in a
        // disabled field.
        StepEnabled e = StepNone;
        if (isEnabled() && value() < kStepMaximum)
            e |= StepUpEnabled;
        if (isEnabled() && value() > kStepMinimum)
            e |= StepDownEnabled;
        return e;
    }

private:
    std::function<void()> stepped_;
};

} // namespace

void CPixcapDlg::LoadSkinPictures()
{
    const QString folder = app_ ? app_->GetSkinFolder() : QString();
    for (int i = 0; i < int(MainPicture::Count); ++i) {
        SkinPicture& picture = pictures_[size_t(i)];
        // Cleared first, so that a file missing on a reload leaves an empty picture and not the
        // one from the previous skin.
        picture = SkinPicture{};
        const MainPictureFile& f = MainPictureFileOf(MainPicture(i));
        if (folder.isEmpty())
            continue;
        QImage image(folder + QLatin1String(f.file));
        if (image.isNull())
            continue;
        PremultiplyImageAlpha(image);
        picture.bitmap = image;
        picture.SetSize(image.width(), image.height());
        picture.frameCount = f.frames;
        picture.framesHorizontal = true;
    }
}

const SkinPicture& CPixcapDlg::Picture(MainPicture which) const { return pictures_[size_t(which)]; }

void CPixcapDlg::place(QWidget* w, MainControl c)
{
    // The layout table gives positions in the full client, but controls of the collapsible part
    // are children of details_, which begins at the compact height. With a compact height of 150,
    // a control at y 200 goes to y 50 inside details_.
    QRect r = MainControlRect(c);
    if (InDetailsPart(c))
        r.translate(0, -MainClientSize(false).height());
    w->setGeometry(r);
}

CRoundButton* CPixcapDlg::makeButton(MainControl c, MainPicture picture, bool toggle, platform::COLORREF back)
{
    // The parent is picked by the same test that place uses to shift coordinates. If the two
    // disagreed, the button would land off by the compact height.
    auto* b = new CRoundButton(InDetailsPart(c) ? details_ : client_);
    b->SetSkin(toggle, Picture(picture).strip(), back, QString(), 0);
    place(b, c);
    return b;
}

QLabel* CPixcapDlg::makeLabel(MainControl c, const QString& caption)
{
    auto* l = new QLabel(caption, InDetailsPart(c) ? details_ : client_);
    l->setFont(smallFont_);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    place(l, c);
    return l;
}

void CPixcapDlg::buildControls()
{
    // Pictures and fonts come before any control, because the make functions below read both.
    LoadSkinPictures();
    smallFont_ = QFont(QStringLiteral("Tahoma"));
    smallFont_.setPixelSize(CDpiHelper::ScaleYStep(14));
    timerFont_ = QFont(QStringLiteral("Tahoma"));
    timerFont_.setPixelSize(CDpiHelper::ScaleYStep(27));
    if (!Picture(MainPicture::Icon).bitmap.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(Picture(MainPicture::Icon).bitmap)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window keeps the size of its client, so it follows the height
    // animation.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildMenus(layout);

    client_ = new CMainClient(&Picture(MainPicture::Background), this);
    client_->setFixedSize(MainClientSize(true));
    layout->addWidget(client_);
    // The part the compact window hides; it draws no background of its own.
    details_ = new QWidget(client_);
    // Covers the strip from the compact height down to the full height, so shrinking the client
    // cuts off precisely this part.
    details_->setGeometry(0, MainClientSize(false).height(), MainClientSize(true).width(),
                          MainClientSize(true).height() - MainClientSize(false).height());

    const SkinStrip track = Picture(MainPicture::SwitchTrack).strip();
    const SkinStrip activeTrack = Picture(MainPicture::SwitchActiveTrack).strip();
    const SkinStrip thumb = Picture(MainPicture::SwitchThumb).strip();
    auto makeSwitch = [&](MainControl c, const QString& caption) {
        auto* sw = new CMoSwitchButton(caption, details_);
        sw->SetPictures(track, activeTrack, thumb, kMainBackColour);
        place(sw, c);
        return sw;
    };
    auto makeCombo = [&](MainControl c) {
        CMoComboBox* combo = MakeRecorderCombo(details_, app_);
        place(combo, c);
        return combo;
    };
    const QString webcamText = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_WEBCAM"), QStringLiteral("Webcam"));
    const QString micText =
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MICROPHONE"), QStringLiteral("Microphone"));
    const QString systemText =
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_SYSTEM_AUDIO"), QStringLiteral("System Audio"));
    makeLabel(MainControl::WebcamLabel, webcamText);
    makeLabel(MainControl::MicrophoneLabel, micText);
    makeLabel(MainControl::SystemAudioLabel, systemText);
    webcamSwitch_ = makeSwitch(MainControl::WebcamSwitch, webcamText);
    webcamList_ = makeCombo(MainControl::WebcamList);
    webcamList_->setEnabled(false);
    connect(webcamSwitch_, &QCheckBox::toggled, this, &CPixcapDlg::onWebcamSwitch);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the code that
    // refills and reselects the lists does not trigger the chosen handlers.
    connect(webcamList_, &QComboBox::activated, this, &CPixcapDlg::onWebcamChosen);
    // Where the camera's picture goes in the recording; the live preview
    // covers it while the camera runs.
    positionPreview_ = new CMoTextPosWnd(details_);
    place(positionPreview_, MainControl::PositionPreview);
    if (app_)
        positionPreview_->SetImageFile(app_->GetSkinFolder() +
                                       QStringLiteral("Screen Capture/Screen_Capture_Camera_View.png"));
    ShowWebcamPlacement();
    // Shares the placement preview's rectangle and is created after it, which stacks it on top:
    // showing it covers the preview and hiding it brings the preview back.
    webcamView_ = new CWebcamView(details_);
    place(webcamView_, MainControl::PositionPreview);
    webcamView_->hide();
    micSwitch_ = makeSwitch(MainControl::MicrophoneSwitch, micText);
    micList_ = makeCombo(MainControl::MicrophoneList);
    systemSwitch_ = makeSwitch(MainControl::SystemAudioSwitch, systemText);
    connect(micSwitch_, &QCheckBox::toggled, this, &CPixcapDlg::onMicrophoneSwitch);
    level_ = new CMoVolumeSlider(details_);
    level_->setOrientation(Qt::Horizontal);
    {
        const SkinPicture& lit = Picture(MainPicture::VolumeLeft);
        level_->SetSkin(kMainBackColour, &lit, &Picture(MainPicture::VolumeRight), nullptr, QSize(), lit.GetSize(), true);
    }
    level_->setRange(0, platform::AudioLevelMeter::MaxLevel);
    level_->SetPos(0);
    place(level_, MainControl::LevelMeter);
    // Queued, so the slider is updated from the window's event loop and not from wherever the
    // meter reports its level.
    connect(&meter_, &platform::AudioLevelMeter::levelChanged, level_, &CMoSlider::SetPos, Qt::QueuedConnection);
    connect(micList_, &QComboBox::activated, this, &CPixcapDlg::onMicrophoneChosen);

    QLabel* sizeLabel =
        makeLabel(MainControl::SizeLabel, text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_STATIC_SIZE"), QStringLiteral("Size")));
    CMoComboBox* sizeCombo = MakeRecorderCombo(client_, app_);
    sizeList_ = sizeCombo;
    place(sizeList_, MainControl::SizeList);
    {
        const QString wide = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_TYPE_WIDE_SCREEN"),
                                  QStringLiteral("Wide Screen"));
        const QString standard = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_TYPE_STANDARD_SCREEN"),
                                      QStringLiteral("Standard Screen"));
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const int kind : SizeListKinds(primary ? primary->geometry().size() : ScreensArea().size())) {
            QString line;
            // The label depends on the order of the size constants: presets up to and including
            // Size854x480 read as wide screen, later ones as standard. A new preset has to be
            // inserted on the right side of that border.
            if (kind == FullScreenSize)
                line = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_TYPE_FULL_SCREEN"),
                            QStringLiteral("Full Screen"));
            else if (kind == CustomSize)
                line = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_TYPE_CUSTOM"),
                            QStringLiteral("Custom Dimension"));
            else
                line = QStringLiteral("%1X%2 - %3")
                           .arg(PresetSize(kind).width())
                           .arg(PresetSize(kind).height())
                           .arg(kind <= Size854x480 ? wide : standard);
            // The kind travels as item data and is what ChooseSize receives, so neither the row
            // order nor the translated text carries meaning.
            sizeList_->addItem(line, kind);
        }
    }
    {
        // The longest size line is wider than the list's place at some
        // sizes of the font: the list grows into the free room up to the
        // width field's label, then into the unused end of its own label.
        const int gap = CDpiHelper::ScaleXStep(4);
        QRect r = sizeList_->geometry();
        int missing = sizeCombo->WidthForItems() - r.width();
        // QRect::right() is the last pixel inside, hence the 1. With 30 pixels missing, 20 free on
        // the right and 15 on the left, the list grows 20 to the right and then 10 to the left. A
        // negative missing width clamps to 0 and changes nothing, and the max with 0 keeps each
        // clamp's upper bound from falling below its lower one.
        const int rightRoom = MainControlRect(MainControl::WidthLabel).left() - gap - (r.right() + 1);
        const int grow = std::clamp(missing, 0, std::max(0, rightRoom));
        r.setRight(r.right() + grow);
        missing -= grow;
        const int labelEnd = sizeLabel->x() + sizeLabel->fontMetrics().horizontalAdvance(sizeLabel->text()) + gap;
        r.setLeft(r.left() - std::clamp(missing, 0, std::max(0, r.left() - labelEnd)));
        sizeList_->setGeometry(r);
        // The label's own box may still reach under the widened list, so it is cut to end where
        // the list begins; its text fits as long as the left growth respected labelEnd.
        if (sizeLabel->geometry().right() >= r.left())
            sizeLabel->setFixedWidth(r.left() - sizeLabel->x());
    }
    makeLabel(MainControl::WidthLabel, text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_STATIC_WIDTH"), QStringLiteral("W")));
    makeLabel(MainControl::HeightLabel, text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_STATIC_HEIGHT"), QStringLiteral("H")));
    // Steps report through this callback, typed sizes through editingFinished below; both end in
    // onSizeEdited, where true means that the width was the field changed.
    widthEdit_ = new RegionSizeEdit(client_, [this] { onSizeEdited(true); });
    heightEdit_ = new RegionSizeEdit(client_, [this] { onSizeEdited(false); });
    for (QSpinBox* edit : {widthEdit_, heightEdit_}) {
        edit->setFont(smallFont_);
        edit->installEventFilter(this); // Enter applies, letters are dropped
    }
    place(widthEdit_, MainControl::WidthEdit);
    place(heightEdit_, MainControl::HeightEdit);
    lock_ = makeButton(MainControl::LockRatio, MainPicture::Lock, true, kMainBackColour);
    connect(sizeList_, &QComboBox::activated, this, [this](int index) { ChooseSize(sizeList_->itemData(index).toInt()); });
    connect(widthEdit_, &QSpinBox::editingFinished, this, [this] { onSizeEdited(true); });
    connect(heightEdit_, &QSpinBox::editingFinished, this, [this] { onSizeEdited(false); });
    // Locks the ratio the region has at the moment of the click: 1280x720 gives about 1.78. The
    // cast prevents integer division, which would give 1, and a region without height passes 0
    // instead of dividing by zero.
    connect(lock_, &CRoundButton::clicked, this, [this] {
        regionWnd_->SetRatioLock(lock_->IsChecked(),
                                 region_.height() > 0 ? double(region_.width()) / region_.height() : 0);
    });

    time_ = new CMoTimerStatic(client_);
    time_->SetBackColor(kMainBackColour);
    time_->SetTextColor(0xFFFFFF);
    time_->SetFont(&timerFont_);
    place(time_, MainControl::ElapsedTime);
    {
        // The timer font is narrow (27 high, 10 wide on average); a font
        // has no width of its own here, so a stretch makes the longest
        // running time fit its place.
        const int need = QFontMetrics(timerFont_).horizontalAdvance(QStringLiteral("00:00:00"));
        const int room = time_->width() - CDpiHelper::ScaleXStep(4);
        // If the text needs 140 pixels and 120 are free, the stretch becomes 85 percent. It does
        // not go below 50, so in a very small place the text may still be wider than the room.
        if (need > room && need > 0)
            timerFont_.setStretch(std::max(50, 100 * room / need));
    }
    stop_ = makeButton(MainControl::StopAndSave, MainPicture::Save, false, kMainBackColour);
    delete_ = makeButton(MainControl::Delete, MainPicture::Discard, false, kMainBackColour);
    record_ = makeButton(MainControl::Record, MainPicture::Record, false, kMainBackColour);
    resume_ = makeButton(MainControl::Resume, MainPicture::Start, false, kMainBackColour);
    pause_ = makeButton(MainControl::Pause, MainPicture::Pause, false, kMainBackColour);
    expand_ = makeButton(MainControl::Expand, MainPicture::Extend, false, kStripBackColour);
    collapse_ = makeButton(MainControl::Collapse, MainPicture::Shrink, false, kStripBackColour);
    const QString tips[][2] = {{QStringLiteral("IDS_RECORD"), QStringLiteral("Record")},
                               {QStringLiteral("IDS_PAUSE"), QStringLiteral("Pause")},
                               {QStringLiteral("IDS_RESUME"), QStringLiteral("Resume")},
                               {QStringLiteral("IDS_STOP_SAVE"), QStringLiteral("Stop")},
                               {QStringLiteral("IDS_DELETE"), QStringLiteral("Delete")},
                               {QStringLiteral("IDS_EXPAND"), QStringLiteral("More")},
                               {QStringLiteral("IDS_COLLAPSE"), QStringLiteral("Less")},
                               {QStringLiteral("IDS_LOCK_RATIO"), QStringLiteral("Lock")}};
    // Matched with tips by index, so the two arrays must keep the same order, and tips needs an
    // entry for each button here.
    CRoundButton* const tipped[] = {record_, pause_, resume_, stop_, delete_, expand_, collapse_, lock_};
    for (size_t i = 0; i < std::size(tipped); ++i)
        tipped[i]->setToolTip(text(QStringLiteral("PixaltoCapture"), tips[i][0], tips[i][1]));
    // The client starts at its full height, so collapsing is the first action on offer.
    expand_->hide();
    connect(expand_, &CRoundButton::clicked, this, &CPixcapDlg::OnExpand);
    connect(collapse_, &CRoundButton::clicked, this, &CPixcapDlg::OnCollapse);
    heightAnimation_.setDuration(200);
    heightAnimation_.setEasingCurve(QEasingCurve::InQuad); // accelerates all the way
    connect(&heightAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { client_->setFixedHeight(v.toInt()); });
    // The lower part is hidden only when the movement has ended, so it stays visible while the
    // window closes over it. expanded_ is read at that moment, which makes the last click decide.
    connect(&heightAnimation_, &QVariantAnimation::finished, this, [this] { details_->setVisible(expanded_); });
    status_ = new StatusLine(client_);
    status_->setFont(smallFont_);
    status_->SetDetailsLinkText(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_STATUS_DETAILS"), QStringLiteral("Details")));
    place(status_, MainControl::Status);
    // A saved path or a failure longer than the line is read in full here.
    connect(status_, &StatusLine::detailsRequested, this, [this](const QString& whole) {
        services_.choosers->ShowMessage(this, whole, CMyMessageBox::OkOnly, CMyMessageBox::WarningIcon,
                                        QSize(CDpiHelper::ScaleXStep(520), CDpiHelper::ScaleYStep(300)));
    });
    connect(record_, &CRoundButton::clicked, this, &CPixcapDlg::OnRecord);
    connect(pause_, &CRoundButton::clicked, this, &CPixcapDlg::OnPause);
    connect(resume_, &CRoundButton::clicked, this, &CPixcapDlg::OnResume);
    connect(stop_, &CRoundButton::clicked, this, &CPixcapDlg::OnStopAndSave);
    connect(delete_, &CRoundButton::clicked, this, &CPixcapDlg::OnDeleteRecording);
}

// Shows and enables everything for the new state and stores state_ last. Whatever reads state_
// during these steps still sees the previous state, so the new one is handed to showRecordAction
// as an argument.
void CPixcapDlg::SetRecordState(RecordState state)
{
    const RecordStateControls c = ControlsOfState(state);
    record_->setVisible(c.recordShown);
    pause_->setVisible(c.pauseShown);
    resume_->setVisible(c.resumeShown);
    for (auto [button, on] : {std::pair{stop_, c.stopEnabled}, std::pair{delete_, c.deleteEnabled}}) {
        button->setEnabled(on);
        button->SetEnabledState(on);
    }
    const bool input = c.switchesTakeInput;
    for (QCheckBox* sw : {micSwitch_, systemSwitch_, webcamSwitch_}) {
        sw->setEnabled(input);
        // The cast holds because makeSwitch creates all three as CMoSwitchButton; a switch made in
        // another way must not join this list.
        static_cast<CMoSwitchButton*>(sw)->SetTakesInput(input);
    }
    // A checked switch is not enough: the list also stays off when the microphone did not open.
    micList_->setEnabled(input && micSwitch_->isChecked() && microphoneOn_);
    webcamList_->setEnabled(input && webcamSwitch_->isChecked());
    showRecordAction(state);
    EnableMenus(c.menusEnabled);
    // The frame marks the region while the user can still change it and is gone during a
    // recording. It also depends on this window being visible, so during construction it stays
    // hidden until showEvent.
    if (regionWnd_)
        regionWnd_->setVisible(state == Idle && isVisible());
    if (sizeList_)
        sizeList_->setEnabled(state == Idle);
    if (widthEdit_) {
        // The number fields take input for the custom size alone, since a preset dictates both.
        // The ratio lock depends on Idle but not on the chosen size.
        const bool sizes = state == Idle && sizeKind_ == CustomSize;
        widthEdit_->setEnabled(sizes);
        heightEdit_->setEnabled(sizes);
        lock_->setEnabled(state == Idle);
        lock_->SetEnabledState(state == Idle);
    }
    // The hold taken in Recording lasts through Paused and Saving, as neither branch touches it
    // then, and ends on the return to Idle.
    if (state == Idle) {
        recordingMicrophone_.clear();
        time_->SetText(FormatElapsedTime(0));
        time_->update();
        screensaver_.Release();
    } else if (state == Recording && holdScreensaver_) {
        screensaver_.Hold(QStringLiteral("velmora-recorder"), QStringLiteral("Recording the screen"));
    }
    state_ = state;
}

void CPixcapDlg::tell(const char* key, const char* english)
{
    services_.choosers->ShowMessage(this, text(QStringLiteral("PixaltoCapture"), QString::fromLatin1(key),
                                               QString::fromLatin1(english)),
                                    CMyMessageBox::OkOnly, CMyMessageBox::WarningIcon);
}

void CPixcapDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape and Enter never end the main window; only Exit and close do.
    switch (e->key()) {
    // QDialog would reject on Escape and press a default button on Enter, so these keys are
    // accepted here and go no further.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: e->accept(); return;
    default: QDialog::keyPressEvent(e);
    }
}

void CPixcapDlg::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    // The exchange stands first so that the first move event clears the flag even if one of the
    // other tests would also return. That first move is not recorded as the user's placement.
    if (std::exchange(firstMove_, false) || !regionWnd_ || !app_)
        return;
    // The frame is widened by one pixel on each side so that touching counts as linked: a window
    // ending at x 499 beside a region starting at 500 is linked, while one ending at 498 is not.
    const bool linked = regionWnd_->geometry().intersects(frameGeometry().adjusted(-1, -1, 1, 1));
    OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
    COptionsGroupLock<CRecordOptions> r(holder);
    r->SetWndLinkedRegionWnd(linked ? 1 : 0);
}

void CPixcapDlg::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimized) {
        // Remembers where the window stood, to be compared with the region when it returns.
        minimizedFrom_ = frameGeometry();
    } else if (wasMinimized && !isMinimized() && state_ == Recording && minimizedFrom_.intersects(region_)) {
        std::vector<QRect> monitors;
        for (QScreen* screen : QGuiApplication::screens())
            monitors.push_back(screen->geometry());
        // A window that had overlapped the region would come back into the picture being recorded,
        // so another place is looked for. When RestorePlacement finds none, the window stays where
        // the system restores it.
        if (const auto place = RestorePlacement(monitors, region_, frameGeometry().size(), CDpiHelper::ScaleYStep(1)))
            move(place->topLeft());
    }
}

void CPixcapDlg::mousePressEvent(QMouseEvent* e)
{
    // A click on the window's empty area takes the focus from a size field, which makes the spin
    // box emit editingFinished and so applies the typed size.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QDialog::mousePressEvent(e);
}

bool CPixcapDlg::focusNextPrevChild(bool next)
{
    QWidget* at = focusWidget();
    // Returning true reports the key as handled without moving the focus, so Tab stops at the
    // record button and Shift+Tab at the width field instead of wrapping round.
    if ((next && at == record_) || (!next && at == widthEdit_))
        return true;
    return QDialog::focusNextPrevChild(next);
}

bool CPixcapDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == widthEdit_ || watched == heightEdit_)) {
        auto* key = static_cast<QKeyEvent*>(e);
        auto* edit = static_cast<QSpinBox*>(watched);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Applies the typed size at once and goes no further.
            edit->interpretText();
            onSizeEdited(watched == widthEdit_);
            return true;
        }
        // Ctrl combinations (paste, copy) pass; other non-digit characters
        // are swallowed.
        const QString typed = key->text();
        // Keys without text, such as the arrows, and unprintable ones, such as Backspace, still
        // reach the field. A typed "5" passes, while "a" and "-" are dropped.
        if (!(key->modifiers() & Qt::ControlModifier) && !typed.isEmpty() && typed.at(0).isPrint() &&
            !typed.at(0).isDigit())
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

void CPixcapDlg::AnimateClientTo(int height)
{
    // Starts from the present height, so a click during a running animation turns round from
    // there: stopped at 450 on the way from 600 to 300, an expand runs from 450 back to 600.
    // Stopping early does not emit finished, so the lower part's visibility is settled by the new
    // run.
    heightAnimation_.stop();
    heightAnimation_.setStartValue(client_->height());
    heightAnimation_.setEndValue(height);
    heightAnimation_.start();
}

void CPixcapDlg::OnExpand()
{
    expand_->hide();
    collapse_->show();
    expanded_ = true;
    // Shown before the window grows, so the controls are uncovered by the movement instead of
    // popping in at its end.
    details_->show();
    AnimateClientTo(MainClientSize(true).height());
}

void CPixcapDlg::OnCollapse()
{
    collapse_->hide();
    expand_->show();
    // Must be set before the animation ends, as its finished handler hides details_ by this flag.
    expanded_ = false;
    AnimateClientTo(MainClientSize(false).height());
}

void CPixcapDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Showing the window again must not bring the region frame back during a countdown, when the
    // state may still be Idle.
    regionWnd_->setVisible(state_ == Idle && !countdown_);
}

bool CPixcapDlg::event(QEvent* e)
{
    // The type test is what makes the cast below valid. Messages with other ids fall through to
    // QDialog.
    if (e->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(e);
        if (m->id() == platform::kHotkeyMessage) {
            OnHotKey(int(m->wParam()));
            return true;
        }
        if (m->id() == kSaveCancelMessage) {
            // The message is posted, so the controller may be gone by the time it arrives; it is
            // then swallowed.
            if (controller_)
                controller_->CancelSave();
            return true;
        }
    }
    return QDialog::event(e);
}

void CPixcapDlg::closeEvent(QCloseEvent* e)
{
    // During Saving the close is refused outright and DeleteIfRecording is not called. Otherwise a
    // false answer from it keeps the window open, with the countdown and controller untouched.
    if (state_ == Saving || (controller_ && !controller_->DeleteIfRecording())) {
        e->ignore();
        return;
    }
    delete countdown_;
    // Releases the screensaver hold and resets the controls while they still exist. The switches
    // are stored before the base class handles the close.
    SetRecordState(Idle);
    controller_.reset();
    storeSwitches();
    QDialog::closeEvent(e);
}

} // namespace recorder
