#include "recorder/CPixcapDlg.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/WebcamDeviceMonitor.h"
#include "platform/DesktopNotification.h"
#include "platform/MessageEvent.h"
#include "platform/ProgramLog.h"
#include "platform/RevealInFileManager.h"
#include "platform/Trace.h"
#include "platform/X11Hotkeys.h"
#include "recorder/CAboutDlg.h"
#include "core/CDpiHelper.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CCaptionPromptDlg.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CDlgProduceProcess.h"
#include "recorder/CMoSwitchButton.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/RecorderControls.h"
#include "recorder/RecorderOptionGroups.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoTimerStatic.h"
#include "uicontrols/CRoundButton.h"
#include "recorder/COptionDlg.h"
#include "recorder/RecorderChoosers.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CTimeDlg.h"
#include "recorder/RecorderTexts.h"
#include "recorder/StatusLine.h"

#include <QApplication>
#include <QCheckBox>

#include <algorithm>
#include <utility>
#include <chrono>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QKeySequence>
#include <QShortcut>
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
    QRect area;
    // High-DPI scaling is off, so a screen's geometry is in physical pixels.
    for (QScreen* s : QGuiApplication::screens())
        area = area.united(s->geometry());
    return area;
}

CPixcapDlg::CPixcapDlg(CPixaltoCaptureApp* app, MainWindowServices services, QWidget* parent)
    : QDialog(parent), app_(app), services_(std::move(services))
{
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
        source->Release();
    }
    connect(webcam_.get(), &CWebcamPreview::webcamLost, this, &CPixcapDlg::OnWebcamLost, Qt::QueuedConnection);
    if (services_.watchWebcams) {
        // A camera that comes or goes while the switch is on shows in the
        // list at once; the one in use is noticed by its pictures stopping.
        webcamMonitor_ = std::make_unique<KerboVE::WebcamDeviceMonitor>();
        connect(webcamMonitor_.get(), &KerboVE::WebcamDeviceMonitor::devicesChanged, this, [this] {
            if (!webcamSwitch_->isChecked() || state_ != Idle)
                return;
            const QString current = webcamList_->currentData().toString();
            fillWebcamList();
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
            if (!platform::RevealInFileManager(file))
                QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
        };
    if (!services_.choosers) {
        ownChoosers_ = std::make_unique<NativeRecorderChoosers>(app_);
        services_.choosers = ownChoosers_.get();
    }
    if (!services_.captionPrompt)
        services_.captionPrompt = [this] {
            CCaptionPromptDlg prompt({app_, services_.choosers}, this);
            return prompt.exec() == dialogresult::IDOK;
        };
    if (!services_.ui)
        services_.ui =
            std::make_shared<QtTranscribeUi>(this, app_ ? app_->GetLanguageFile() : QString(), services_.choosers);
    setWindowTitle(text(QStringLiteral("About"), QStringLiteral("IDS_ABOUT_PRODUCT_NAME"),
                        QStringLiteral("Pixalto Velmora Video Recorder")));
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
        const QSignalBlocker block(micSwitch_);
        micSwitch_->setChecked(r->GetIsMicrophone() != 0);
        systemSwitch_->setChecked(r->GetIsSystemAudio() != 0);
    }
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
    deviceEvents_.setSingleShot(true);
    deviceEvents_.setInterval(100);
    connect(&deviceEvents_, &QTimer::timeout, this, &CPixcapDlg::OnDevicesChanged);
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
    SetRecordState(Idle);
}

CPixcapDlg::~CPixcapDlg()
{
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
    return LoadLanguageString(section, key, english, app_ ? app_->GetLanguageFile() : QString());
}

QString CPixcapDlg::withLogDetails(const QString& message) const
{
    const QString log = platform::LogFilePath();
    if (log.isEmpty())
        return message;
    return message + u'\n'
           + text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_LOG_DETAILS"),
                  QStringLiteral("Details are in %1."))
                 .arg(log);
}

namespace {

// The client area under the menu: the background picture, drawn 1:1.
class CMainClient : public QWidget {
public:
    CMainClient(const SkinPicture* background, QWidget* parent) : QWidget(parent), background_(background) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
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
        setRange(0, 1 << 15);
    }

    void stepBy(int steps) override
    {
        const int v = value();
        if ((steps > 0 && v >= kStepMaximum) || (steps < 0 && v <= kStepMinimum) || steps == 0)
            return;
        setValue(std::clamp(v + steps, kStepMinimum, kStepMaximum));
        if (stepped_)
            stepped_();
    }

protected:
    StepEnabled stepEnabled() const override
    {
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
    QRect r = MainControlRect(c);
    if (InDetailsPart(c))
        r.translate(0, -MainClientSize(false).height());
    w->setGeometry(r);
}

CRoundButton* CPixcapDlg::makeButton(MainControl c, MainPicture picture, bool toggle, platform::COLORREF back)
{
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
    connect(webcamList_, &QComboBox::activated, this, &CPixcapDlg::onWebcamChosen);
    // Where the camera's picture goes in the recording; the live preview
    // covers it while the camera runs.
    positionPreview_ = new CMoTextPosWnd(details_);
    place(positionPreview_, MainControl::PositionPreview);
    if (app_)
        positionPreview_->SetImageFile(app_->GetSkinFolder() +
                                       QStringLiteral("Screen Capture/Screen_Capture_Camera_View.png"));
    ShowWebcamPlacement();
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
        const int rightRoom = MainControlRect(MainControl::WidthLabel).left() - gap - (r.right() + 1);
        const int grow = std::clamp(missing, 0, std::max(0, rightRoom));
        r.setRight(r.right() + grow);
        missing -= grow;
        const int labelEnd = sizeLabel->x() + sizeLabel->fontMetrics().horizontalAdvance(sizeLabel->text()) + gap;
        r.setLeft(r.left() - std::clamp(missing, 0, std::max(0, r.left() - labelEnd)));
        sizeList_->setGeometry(r);
        if (sizeLabel->geometry().right() >= r.left())
            sizeLabel->setFixedWidth(r.left() - sizeLabel->x());
    }
    makeLabel(MainControl::WidthLabel, text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_STATIC_WIDTH"), QStringLiteral("W")));
    makeLabel(MainControl::HeightLabel, text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_STATIC_HEIGHT"), QStringLiteral("H")));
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
    CRoundButton* const tipped[] = {record_, pause_, resume_, stop_, delete_, expand_, collapse_, lock_};
    for (size_t i = 0; i < std::size(tipped); ++i)
        tipped[i]->setToolTip(text(QStringLiteral("PixaltoCapture"), tips[i][0], tips[i][1]));
    expand_->hide();
    connect(expand_, &CRoundButton::clicked, this, &CPixcapDlg::OnExpand);
    connect(collapse_, &CRoundButton::clicked, this, &CPixcapDlg::OnCollapse);
    heightAnimation_.setDuration(200);
    heightAnimation_.setEasingCurve(QEasingCurve::InQuad); // accelerates all the way
    connect(&heightAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { client_->setFixedHeight(v.toInt()); });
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
        static_cast<CMoSwitchButton*>(sw)->SetTakesInput(input);
    }
    micList_->setEnabled(input && micSwitch_->isChecked() && microphoneOn_);
    webcamList_->setEnabled(input && webcamSwitch_->isChecked());
    showRecordAction(state);
    EnableMenus(c.menusEnabled);
    if (regionWnd_)
        regionWnd_->setVisible(state == Idle && isVisible());
    if (sizeList_)
        sizeList_->setEnabled(state == Idle);
    if (widthEdit_) {
        const bool sizes = state == Idle && sizeKind_ == CustomSize;
        widthEdit_->setEnabled(sizes);
        heightEdit_->setEnabled(sizes);
        lock_->setEnabled(state == Idle);
        lock_->SetEnabledState(state == Idle);
    }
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

void CPixcapDlg::listMicrophones() { showMicrophones(services_.microphones()); }

int CPixcapDlg::defaultMicrophoneRow() const
{
    const auto found = std::find_if(microphones_.begin(), microphones_.end(),
                                    [](const platform::AudioSource& s) { return s.isDefault; });
    return found == microphones_.end() ? 0 : int(found - microphones_.begin());
}

void CPixcapDlg::showMicrophones(std::vector<platform::AudioSource> inputs)
{
    microphones_ = std::move(inputs);
    micList_->clear();
    for (const platform::AudioSource& s : microphones_)
        micList_->addItem(s.description, s.name);
}

void CPixcapDlg::endList(QComboBox* list, const char* key, const char* english)
{
    list->addItem(text(QStringLiteral("PixaltoCapture"), QString::fromLatin1(key), QString::fromLatin1(english)));
    list->setCurrentIndex(list->count() - 1);
    list->setEnabled(false);
}

void CPixcapDlg::endMicrophoneList()
{
    // The keys are the language file's, misspelt as they are there.
    if (microphones_.empty())
        endList(micList_, "IDS_NO_MIRCROPHONE", "No microphone detected");
    else
        endList(micList_, "IDS_NO_SELECTMIRCROPHONE", "No microphone selected");
}

void CPixcapDlg::endWebcamList()
{
    if (webcamList_->count() == 0)
        endList(webcamList_, "IDS_NO_WEBCAM", "No webcam detected");
    else
        endList(webcamList_, "IDS_NO_SELECTWEBCAM", "No webcam selected");
}

void CPixcapDlg::RefreshMicrophones() { applyMicrophones(services_.microphones()); }

void CPixcapDlg::applyMicrophones(std::vector<platform::AudioSource> inputs)
{
    const QString current = selectedMicrophone_;
    showMicrophones(std::move(inputs));
    if (microphones_.empty() || !micSwitch_->isChecked()) {
        if (micSwitch_->isChecked()) {
            closeLevelMeter();
            microphoneOn_ = false;
            const QSignalBlocker block(micSwitch_);
            micSwitch_->setChecked(false);
        }
        endMicrophoneList();
        // The switch went off with the last input, not by the user's
        // hand: an input coming back while idle turns it on again.
        if (!microphones_.empty() && microphoneWanted_ && state_ == Idle)
            micSwitch_->setChecked(true);
        return;
    }
    const int again = micList_->findData(current);
    micList_->setCurrentIndex(again >= 0 ? again : defaultMicrophoneRow());
    selectedMicrophone_ = micList_->currentData().toString();
    micList_->setEnabled(microphoneOn_ && state_ == Idle);
}

void CPixcapDlg::onMicrophoneSwitch(bool on)
{
    microphoneWanted_ = on;
    if (!on) {
        closeLevelMeter();
        microphoneOn_ = false;
        endMicrophoneList();
        return;
    }
    listMicrophones();
    if (microphones_.empty()) {
        microphoneWanted_ = false;
        endMicrophoneList();
        tell("IDS_NO_MIRCROPHONE", "No microphone detected");
        const QSignalBlocker block(micSwitch_);
        micSwitch_->setChecked(false);
        return;
    }
    // The server's default input, as every other program's sound takes it.
    selectedMicrophone_ = micList_->itemData(defaultMicrophoneRow()).toString();
    microphoneOn_ = openLevelMeter(selectedMicrophone_);
    if (!microphoneOn_) {
        // The switch stays on; nothing is recorded from the microphone
        // until one opens.
        micList_->setEnabled(false);
        tell("IDS_MICROPHONE_INVALID", "Selected microphone is invalid");
        return;
    }
    micList_->setCurrentIndex(defaultMicrophoneRow());
    micList_->setEnabled(state_ == Idle);
}

void CPixcapDlg::onMicrophoneChosen(int index)
{
    const QString chosen = micList_->itemData(index).toString();
    // The one already open is not opened again.
    if (chosen.isEmpty() || chosen == selectedMicrophone_)
        return;
    selectedMicrophone_ = chosen;
    openLevelMeter(chosen);
}

void CPixcapDlg::fillWebcamList()
{
    webcamList_->clear();
    for (const auto& [name, device] : services_.webcams())
        webcamList_->addItem(name, device);
}

void CPixcapDlg::onWebcamSwitch(bool on)
{
    if (!on) {
        webcam_->Stop();
        endWebcamList();
        return;
    }
    fillWebcamList();
    const char* refusal = nullptr;
    if (webcamList_->count() == 0) {
        endWebcamList();
        refusal = "IDS_NO_WEBCAM";
        tell(refusal, "No webcam detected");
    } else if (!webcam_->Start(webcamList_->itemData(0).toString().toStdU16String(), webcamView_)) {
        webcamList_->setEnabled(false);
        refusal = "IDS_WEBCAM_INVALID";
        tell(refusal, "Selected webcam is invalid");
    }
    if (refusal) {
        const QSignalBlocker block(webcamSwitch_);
        webcamSwitch_->setChecked(false);
        return;
    }
    webcamList_->setCurrentIndex(0);
    webcamList_->setEnabled(state_ == Idle);
}

void CPixcapDlg::onWebcamChosen(int index)
{
    const QString chosen = webcamList_->itemData(index).toString();
    std::u16string current;
    if (chosen.isEmpty() || !webcam_->GetCurrentDevice(&current)
        || QString::fromStdU16String(current).compare(chosen, Qt::CaseInsensitive) == 0)
        return;
    webcam_->Stop();
    if (!webcam_->Start(chosen.toStdU16String(), webcamView_)) {
        // No preview and no camera in the recording: the switch says so.
        tell("IDS_WEBCAM_INVALID", "Selected webcam is invalid");
        const QSignalBlocker block(webcamSwitch_);
        webcamSwitch_->setChecked(false);
        endWebcamList();
    }
}

void CPixcapDlg::OnWebcamLost()
{
    const QString name = webcamList_->currentText();
    webcam_->Stop();
    fillWebcamList();
    endWebcamList();
    const QSignalBlocker block(webcamSwitch_);
    webcamSwitch_->setChecked(false);
    // The recording goes on without the camera: the window and the log say
    // so and when, and the saved file's line says it again.
    QString note;
    if ((state_ == Recording || state_ == Paused) && controller_) {
        webcamLostName_ = name;
        webcamLostAt_ = FormatElapsedTime(std::uint64_t(std::max(0.0, controller_->GetElapsedSeconds())));
        note = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_WEBCAM_LOST_RECORDING"),
                    QStringLiteral("The webcam \"%1\" stopped delivering pictures at %2 of the recording; the rest "
                                   "is recorded without it."))
                   .arg(name, webcamLostAt_);
    } else {
        note = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_WEBCAM_LOST"),
                    QStringLiteral("The webcam \"%1\" stopped delivering pictures at %2."))
                   .arg(name, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    }
    status_->setText(note);
    platform::traceWarning(QStringLiteral("recorder: ") + note);
}

void CPixcapDlg::ReportDeviceLost(std::int32_t* lost, void* context)
{
    if (lost)
        *lost = context ? static_cast<CPixcapDlg*>(context)->microphoneLost_.load() : 0;
}

void CPixcapDlg::buildMenus(QVBoxLayout* layout)
{
    auto menuText = [this](const char* key, const char* english) {
        return text(QStringLiteral("Menu"), QString::fromLatin1(key), QString::fromLatin1(english));
    };
    auto* bar = new QMenuBar(this);
    recordMenu_ = bar->addMenu(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MENU_CAPTURE"), QStringLiteral("Record")));
    recordAction_ = recordMenu_->addAction(menuText("IDS_RECORD", "Start Recording") + QStringLiteral("\tF9"));
    connect(recordAction_, &QAction::triggered, this, &CPixcapDlg::OnStartRecordingCommand);
    recordMenu_->addSeparator();
    exitAction_ = recordMenu_->addAction(menuText("IDS_EXIT", "Exit"));
    // Queued, as a posted close: the menu has closed before the question.
    connect(exitAction_, &QAction::triggered, this, &QDialog::close, Qt::QueuedConnection);

    toolsMenu_ = bar->addMenu(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MENU_SETTING"), QStringLiteral("Tools")));
    QMenu* annotations = toolsMenu_->addMenu(menuText("IDS_ANNOTATION", "Annotation"));
    timeStampAction_ = annotations->addAction(menuText("IDS_ADD_STAMP", "Add System Time Stamp"));
    captionAction_ = annotations->addAction(menuText("IDS_ADD_CAPTION", "Add Caption"));
    watermarkAction_ = annotations->addAction(menuText("IDS_ADD_WARTERMARK", "Add Watermark"));
    for (QAction* a : {timeStampAction_, captionAction_, watermarkAction_}) {
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, a](bool on) { OnToggleAnnotation(a, on); });
        // The skin's check mark in place of the style's.
        connect(a, &QAction::toggled, this, [this, a](bool on) {
            const QImage& mark = Picture(MainPicture::MenuCheck).bitmap;
            a->setIcon(on && !mark.isNull() ? QIcon(QPixmap::fromImage(mark)) : QIcon());
        });
    }
    connect(annotations, &QMenu::aboutToShow, this, &CPixcapDlg::InitAnnotationChecks);
    toolsMenu_->addSeparator();
    optionsAction_ = toolsMenu_->addAction(menuText("IDS_OPTIONS", "Options..."));
    connect(optionsAction_, &QAction::triggered, this, &CPixcapDlg::OnOptions);

    helpMenu_ = bar->addMenu(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MENU_HELP"), QStringLiteral("Help")));
    helpAction_ = helpMenu_->addAction(menuText("IDS_HELP_CONTENTS", "&Help Contents") + QStringLiteral("\tF1"));
    connect(helpAction_, &QAction::triggered, this, [this] { OnHelpContents(); });
    aboutAction_ = helpMenu_->addAction(menuText("IDS_HELP_ABOUT", "About Pixalto Velmora Video Recorder"));
    connect(aboutAction_, &QAction::triggered, this, &CPixcapDlg::OnAbout);
    layout->setMenuBar(bar);

    // The window's own keys, the configured ones. They stay live while the
    // menus are disabled during a recording, so the stop key still stops it.
    startShortcut_ = new QShortcut(this);
    stopShortcut_ = new QShortcut(this);
    for (QShortcut* shortcut : {startShortcut_, stopShortcut_})
        shortcut->setContext(Qt::WindowShortcut);
    connect(startShortcut_, &QShortcut::activated, this, &CPixcapDlg::OnStartRecordingCommand);
    connect(stopShortcut_, &QShortcut::activated, this, &CPixcapDlg::OnStopAndSave);
    useConfiguredKeys();
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { OnHelpContents(); });
}

void CPixcapDlg::useConfiguredKeys()
{
    QKeySequence start(Qt::Key_F9), stop(Qt::Key_F10);
    startKeyText_ = QStringLiteral("F9");
    stopKeyText_ = QStringLiteral("F10");
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetHotkeyOptions();
        COptionsGroupLock<CHotkeyOptions> h(holder);
        const QString language = app_->GetLanguageFile();
        // The shortcut from the English names the key sequence reads, the
        // menu's text in the user's language.
        auto keyOf = [](bool ctrl, bool shift, bool alt, const QString& key) {
            if (platform::KeysymForKeyName(key) == 0)
                return QKeySequence();
            return QKeySequence(CountdownHotkeyText(ctrl, shift, alt, key, QString()), QKeySequence::PortableText);
        };
        start = keyOf(h->GetHotkeyStartCtrl(), h->GetHotkeyStartShift(), h->GetHotkeyStartAlt(), h->GetHotkeyStartKey());
        stop = keyOf(h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(), h->GetHotkeySaveAlt(), h->GetHotkeySaveKey());
        startKeyText_ = start.isEmpty() ? QString()
                                        : CountdownHotkeyText(h->GetHotkeyStartCtrl(), h->GetHotkeyStartShift(),
                                                              h->GetHotkeyStartAlt(), h->GetHotkeyStartKey(), language);
        stopKeyText_ = stop.isEmpty() ? QString()
                                      : CountdownHotkeyText(h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(),
                                                            h->GetHotkeySaveAlt(), h->GetHotkeySaveKey(), language);
    }
    startShortcut_->setKey(start);
    stopShortcut_->setKey(stop);
    startShortcut_->setEnabled(!start.isEmpty());
    stopShortcut_->setEnabled(!stop.isEmpty());
    showRecordAction(state_);
}

void CPixcapDlg::showRecordAction(RecordState state)
{
    if (!recordAction_)
        return;
    const bool stops = ControlsOfState(state).recordMenuStops;
    const QString caption = stops ? text(QStringLiteral("Menu"), QStringLiteral("IDS_STOP"), QStringLiteral("Stop"))
                                  : text(QStringLiteral("Menu"), QStringLiteral("IDS_RECORD"), QStringLiteral("Record"));
    const QString& key = stops ? stopKeyText_ : startKeyText_;
    recordAction_->setText(key.isEmpty() ? caption : caption + QLatin1Char('\t') + key);
}

void CPixcapDlg::EnableMenus(bool enable)
{
    optionsAction_->setEnabled(enable);
    for (QMenu* m : {recordMenu_, toolsMenu_, helpMenu_})
        m->menuAction()->setEnabled(enable);
}

void CPixcapDlg::OnStartRecordingCommand()
{
    if (state_ == Idle)
        OnRecord();
    else if (state_ != Saving)
        StopAndSave(false);
}

bool CPixcapDlg::OnHelpContents()
{
    const QUrl url(text(QStringLiteral("Menu"), QStringLiteral("IDS_HELP_RECORDER_CONTENTS"),
                        QStringLiteral("https://help.pixalto.example/velmora/recorder")));
    if (!IsOpenableWebAddress(url))
        return false;
    return services_.openUrl ? services_.openUrl(url) : QDesktopServices::openUrl(url);
}

void CPixcapDlg::OnAbout()
{
    CAboutDlg box(this, app_ ? app_->GetLanguageFile() : QString(),
                  app_ ? app_->GetProgramFolder() : QCoreApplication::applicationDirPath(),
                  app_ ? app_->GetAboutBannerImage() : QImage());
    box.DoModal();
}

void CPixcapDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape and Enter never end the main window; only Exit and close do.
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: e->accept(); return;
    default: QDialog::keyPressEvent(e);
    }
}

void CPixcapDlg::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    if (std::exchange(firstMove_, false) || !regionWnd_ || !app_)
        return;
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
        minimizedFrom_ = frameGeometry();
    } else if (wasMinimized && !isMinimized() && state_ == Recording && minimizedFrom_.intersects(region_)) {
        std::vector<QRect> monitors;
        for (QScreen* screen : QGuiApplication::screens())
            monitors.push_back(screen->geometry());
        if (const auto place = RestorePlacement(monitors, region_, frameGeometry().size(), CDpiHelper::ScaleYStep(1)))
            move(place->topLeft());
    }
}

void CPixcapDlg::mousePressEvent(QMouseEvent* e)
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QDialog::mousePressEvent(e);
}

bool CPixcapDlg::focusNextPrevChild(bool next)
{
    QWidget* at = focusWidget();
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
        if (!(key->modifiers() & Qt::ControlModifier) && !typed.isEmpty() && typed.at(0).isPrint() &&
            !typed.at(0).isDigit())
            return true;
    }
    return QDialog::eventFilter(watched, e);
}

void CPixcapDlg::InitAnnotationChecks()
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    timeStampAction_->setChecked(a->GetTimeStampAdd() != 0);
    captionAction_->setChecked(a->GetCaptionAdd() != 0);
    watermarkAction_->setChecked(a->GetWatermarkAdd() != 0);
}

void CPixcapDlg::OnToggleAnnotation(QAction* which, bool on)
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    if (which == timeStampAction_)
        a->SetTimeStampAdd(on);
    else if (which == captionAction_)
        a->SetCaptionAdd(on);
    else if (which == watermarkAction_)
        a->SetWatermarkAdd(on);
}

void CPixcapDlg::AnimateClientTo(int height)
{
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
    details_->show();
    AnimateClientTo(MainClientSize(true).height());
}

void CPixcapDlg::OnCollapse()
{
    collapse_->hide();
    expand_->show();
    expanded_ = false;
    AnimateClientTo(MainClientSize(false).height());
}

bool CPixcapDlg::openLevelMeter(const QString& source)
{
    closeLevelMeter();
    ++levelMeterOpens_;
    bool opened = true;
    if (services_.openLevelMeter)
        opened = services_.openLevelMeter(source);
    else if (services_.watchDevices)
        opened = meter_.open(QString(), source, nullptr);
    if (opened)
        platform::trace(QStringLiteral("recorder: the level meter listens to %1").arg(source));
    else
        platform::traceWarning(QStringLiteral("recorder: the level meter cannot open %1").arg(source));
    if (opened) {
        meterSource_ = source;
        const auto it = std::find_if(microphones_.begin(), microphones_.end(),
                                     [&](const platform::AudioSource& s) { return s.name == source; });
        meterIndex_ = it == microphones_.end() ? -1 : it->index;
    }
    return opened;
}

void CPixcapDlg::closeLevelMeter()
{
    meter_.close();
    meterSource_.clear();
    meterIndex_ = -1;
    level_->SetPos(0);
}

namespace {

bool SameInputs(const std::vector<platform::AudioSource>& a, const std::vector<platform::AudioSource>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const platform::AudioSource& x, const platform::AudioSource& y) {
                          return x.name == y.name && x.description == y.description && x.index == y.index
                                 && x.isMonitor == y.isMonitor;
                      });
}

} // namespace

void CPixcapDlg::OnDevicesChanged()
{
    std::vector<platform::AudioSource> inputs = services_.microphones();
    // An output coming or going leaves the inputs as they were: nothing the
    // window shows or listens to changes.
    if (SameInputs(inputs, microphones_))
        return;
    ++deviceListRefreshes_;
    platform::trace(QStringLiteral("recorder: the sound inputs changed, %1 listed").arg(inputs.size()));
    applyMicrophones(std::move(inputs));
    const bool gone = !recordingMicrophone_.isEmpty() && micList_->findData(recordingMicrophone_) < 0;
    const bool toldBefore = microphoneLost_.load() != 0;
    if ((state_ == Recording || state_ == Paused) && gone)
        microphoneLost_ = 1; // the sound library ends the microphone's file there
    const QString why = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_MICROPHONE_LOST"),
                             QStringLiteral("the microphone \"%1\" was removed"))
                            .arg(recordingMicrophoneName_);
    if (state_ == Paused && gone && !toldBefore) {
        // A paused recording is not stopped: it goes on without the
        // microphone, and the window says so.
        const QString note = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_MICROPHONE_LOST_PAUSED"),
                                  QStringLiteral("While paused, %1: the recording goes on without its sound."))
                                 .arg(why);
        status_->setText(note);
        platform::traceWarning(QStringLiteral("recorder: ") + note);
    }
    if (state_ == Recording && gone) {
        deviceLost_ = true;
        if (controller_)
            controller_->SetStopCause(why);
        stoppedByItself(why, QString());
        return;
    }
    // The meter listens to the input the list now shows; one it already
    // listens to is left open (opening it again is itself a server event).
    if (state_ == Idle && micSwitch_->isChecked()) {
        const auto shown = std::find_if(microphones_.begin(), microphones_.end(),
                                        [&](const platform::AudioSource& s) { return s.name == selectedMicrophone_; });
        const bool listening = microphoneOn_ && !meterSource_.isEmpty() && meterSource_ == selectedMicrophone_
                               && shown != microphones_.end() && shown->index == meterIndex_;
        if (!listening)
            microphoneOn_ = openLevelMeter(selectedMicrophone_);
        micList_->setEnabled(microphoneOn_);
    }
}

void CPixcapDlg::storeSwitches()
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
    COptionsGroupLock<CRecordOptions> r(holder);
    const QRect frame = regionWnd_->geometry();
    r->SetLastSrcX(frame.x());
    r->SetLastSrcY(frame.y());
    r->SetLastRecordWidth(frame.width());
    r->SetLastRecordHeight(frame.height());
    // The user's choice, not a switch the loss of its input turned off.
    r->SetIsMicrophone(micSwitch_->isChecked() || microphoneWanted_);
    r->SetIsSystemAudio(systemSwitch_->isChecked());
}

void CPixcapDlg::OnRecord()
{
    if (state_ != Idle || countdown_ || terminating_)
        return;
    if (app_) {
        // A network or USB drive may not keep up: Yes (change the folder) or
        // closing the box records nothing, No records there all the same.
        QString output;
        {
            OptionsHolderRef holder = app_->GetOptions()->GetGeneralOptions();
            COptionsGroupLock<CGeneralOptions> g(holder);
            output = g->GetOutputFolder();
        }
        if (app_->IsNetworkOrUsbPath(output)
            && services_.choosers->ShowMessage(this, OutputDriveWarning(app_->GetLanguageFile()), CMyMessageBox::YesNo,
                                               CMyMessageBox::WarningIcon,
                                               QSize(CDpiHelper::ScaleXStep(450), CDpiHelper::ScaleYStep(270)))
                   != dialogresult::IDNO)
            return;
    }
    region_ = sizeKind_ == FullScreenSize ? monitorOfRegion() : regionWnd_->geometry();
    if (region_.width() <= 0 || region_.height() <= 0) {
        services_.ui->ShowMessage(text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_SEL_RECORDREGION"),
                                       QStringLiteral("Please select a recording region!")));
        return;
    }
    if (app_) {
        bool prompt = false;
        {
            OptionsHolderRef holder = app_->GetOptions()->GetAnnotationOptions();
            COptionsGroupLock<CAnnotationOptions> a(holder);
            prompt = a->GetCaptionPrompt() != 0 && a->GetCaptionAdd() != 0;
        }
        if (prompt && !services_.captionPrompt())
            return;
    }
    status_->clear();
    regionWnd_->hide();
    if (!services_.countdown) {
        startAfterCountdown();
        return;
    }
    // A window of its own: window managers take an owned dialog along when
    // its owner is minimized.
    auto* count = new CTimeDlg(nullptr);
    count->setAttribute(Qt::WA_DeleteOnClose);
    count->SetRegion(region_);
    count->SetBackground(Picture(MainPicture::TimeCount).bitmap);
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetHotkeyOptions();
        COptionsGroupLock<CHotkeyOptions> h(holder);
        const QString key = CountdownHotkeyText(h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(),
                                                h->GetHotkeySaveAlt(), h->GetHotkeySaveKey(), app_->GetLanguageFile());
        count->SetHotkeyText(key, CountdownInstruction(key, app_->GetLanguageFile()));
    }
    countdown_ = count;
    connect(count, &QDialog::finished, this, [this](int result) {
        if (result == CTimeDlg::kFinished)
            startAfterCountdown();
    });
    // Out of the recording until the user restores it; restored while
    // recording, it moves off the region.
    showMinimized();
    count->open();
}

void CPixcapDlg::startAfterCountdown()
{
    status_->clear();
    controller_.reset();
    controller_ = std::make_unique<CTranscribe>(services_.libraryFolder, services_.ui.get(),
                                                app_ ? app_->GetLanguageFile() : QString());
    CTranscribe* c = controller_.get();
    if (app_) {
        COptions* options = app_->GetOptions();
        {
            OptionsHolderRef holder = options->GetGeneralOptions();
            COptionsGroupLock<CGeneralOptions> g(holder);
            holdScreensaver_ = g->GetScreensaver() != 0;
            c->SetScreensaver(holdScreensaver_);
            c->SetPromptFileName(g->GetPrompt() != 0);
            c->SetTempFolder(g->GetTempFolder());
            c->SetOutputFolder(g->GetOutputFolder());
            c->SetGpu(g->GetUseGPU() != 0, g->GetGPUType());
        }
        {
            // The overlays come from the annotation options.
            OptionsHolderRef holder = options->GetAnnotationOptions();
            COptionsGroupLock<CAnnotationOptions> a(holder);
            c->SetCaption(a->GetCaptionAdd() != 0, a->GetCaptionFont(), a->GetCurrentCaption(), a->GetCaptionPosition(),
                          std::uint32_t(a->GetCaptionFontColor()), std::uint32_t(a->GetCaptionBkColor()),
                          a->GetCaptionBkTransparent() != 0);
            c->SetTimeStamp(a->GetTimeStampAdd() != 0, a->GetTimeStampFont(), a->GetTimeStampPosition(),
                            std::uint32_t(a->GetTimeStampFontColor()), std::uint32_t(a->GetTimeStampBkColor()),
                            a->GetTimeStampBkTransparent() != 0);
            c->SetWatermark(a->GetWatermarkAdd() != 0, a->GetWatermarkPosition(), a->GetWatermarkPath(),
                            a->GetWatermarkOpacity());
        }
        {
            OptionsHolderRef holder = options->GetInputOptions();
            COptionsGroupLock<CInputOptions> in(holder);
            c->SetFrameRateChoice(in->GetVideoFrameRateSel());
        }
    }
    c->SetSystemAudio(systemSwitch_->isChecked());
    c->SetMicrophone(micSwitch_->isChecked() && microphoneOn_);
    c->SetRegion(region_.x(), region_.y(), region_.width(), region_.height());
    c->SetMonitorArea(ScreensArea());
    c->SetMonitorCount(unsigned(QGuiApplication::screens().size()));
    recordingMicrophone_.clear();
    const int chosen = micList_->currentIndex();
    if (micSwitch_->isChecked() && microphoneOn_ && chosen >= 0 && chosen < int(microphones_.size())) {
        // The server's own number: a list position would name another input
        // once the list changes.
        c->SetMicrophoneDevice(microphones_[size_t(chosen)].index);
        recordingMicrophone_ = micList_->currentData().toString();
        recordingMicrophoneName_ = micList_->currentText();
    }
    microphoneLost_ = 0;
    webcamLostName_.clear();
    webcamLostAt_.clear();
    c->SetDeviceLostQuery(&CPixcapDlg::ReportDeviceLost, this);
    if (webcam_->IsRunning()) {
        // Read on the capture thread for every frame, under the options' lock.
        COptions* options = app_ ? app_->GetOptions() : nullptr;
        webcam_->SetPlacement([options](int* position, int* size) {
            if (!options)
                return;
            OptionsHolderRef holder = options->GetWebCamOptions();
            COptionsGroupLock<CWebCamOptions> w(holder);
            *position = w->GetWebCamPosition();
            *size = w->GetWebCamSize();
        });
        int position = 4, size = 10;
        if (options) {
            OptionsHolderRef holder = options->GetWebCamOptions();
            COptionsGroupLock<CWebCamOptions> w(holder);
            position = w->GetWebCamPosition();
            size = w->GetWebCamSize();
        }
        c->SetWebcam(true, &CWebcamPreview::FrameCallback, webcam_.get(), position, size);
    }
    connect(c, &CTranscribe::tick, this, &CPixcapDlg::onTick);
    connect(c, &CTranscribe::saveProgress, this, &CPixcapDlg::onSaveProgress, Qt::QueuedConnection);
    connect(c, &CTranscribe::captureStopped, this, &CPixcapDlg::onCaptureStopped);
    if (!c->StartRecording()) {
        // Nothing runs: the window stays Idle and says why.
        const QString why = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_RECORD_FAILED"),
                                 QStringLiteral("The recording could not start: %1"))
                                .arg(c->LastError());
        platform::traceFailure(QStringLiteral("recorder: ") + why);
        status_->setText(withLogDetails(why));
        controller_.reset();
        regionWnd_->setVisible(isVisible());
        return;
    }
    deviceLost_ = false;
    bool linked = false;
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
        COptionsGroupLock<CRecordOptions> r(holder);
        linked = r->GetWndLinkedRegionWnd() != 0;
    }
    QPoint beside;
    if (linked && PlaceBesideRegion(frameGeometry(), region_, ScreensArea(), &beside))
        move(beside);
    SetRecordState(Recording);
    platform::trace(QStringLiteral("recorder: recording started"));
}

void CPixcapDlg::onTick()
{
    if (state_ == Recording && controller_) {
        time_->SetText(FormatElapsedTime(std::uint64_t(std::max(0.0, controller_->GetElapsedSeconds()))));
        time_->update();
    }
}

void CPixcapDlg::OnPause()
{
    if (state_ != Recording)
        return;
    if (controller_)
        controller_->TogglePause();
    SetRecordState(Paused);
}

void CPixcapDlg::OnResume()
{
    if (state_ != Paused)
        return;
    if (controller_)
        controller_->TogglePause();
    SetRecordState(Recording);
}

void CPixcapDlg::OnStopAndSave()
{
    if (state_ == Recording || state_ == Paused)
        StopAndSave(false);
}

void CPixcapDlg::StopAndSave(bool deviceLost, bool ask)
{
    if (!controller_)
        return;
    if (ask)
        showNormal();
    // The time recorded as the window counts it, pauses left out: what the
    // saved file's length is checked against.
    platform::trace(QStringLiteral("recorder: stopping after %1 s recorded")
                        .arg(QString::number(controller_->GetElapsedSeconds(), 'f', 3)));
    if (controller_->SaveRecording(deviceLost, ask)) {
        SetRecordState(Saving);
        showProgress();
        return;
    }
    if (deviceLost) {
        SetRecordState(Idle);
        controller_.reset();
    }
}

void CPixcapDlg::showProgress()
{
    progress_ = new CDlgProduceProcess(this, app_ ? app_->GetLanguageFile() : QString());
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->open();
}

void CPixcapDlg::onCaptureStopped()
{
    if (!controller_ || (state_ != Recording && state_ != Paused))
        return;
    const std::int64_t refused = controller_->CaptureStopTickMs();
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    stoppedByItself(controller_->StopCause(),
                    QStringLiteral(", %1 ms after the first refused frame").arg(refused > 0 ? now - refused : -1));
}

void CPixcapDlg::stoppedByItself(const QString& why, const QString& logDetail)
{
    const QString warning = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_RECORDING_STOPPED"),
                                 QStringLiteral("The recording stopped: %1. What was recorded is being saved."))
                                .arg(why);
    status_->setText(warning);
    if (services_.notify)
        services_.notify(windowTitle(), warning);
    else
        platform::ShowDesktopNotification(windowTitle(), windowTitle(), warning);
    platform::traceWarning(QStringLiteral("recorder: warned that the recording stopped (%1)%2").arg(warning, logDetail));
    // The recording cannot go on: a cancelled save dialog still keeps it.
    StopAndSave(true);
}

bool CPixcapDlg::closeOpenBoxes()
{
    bool any = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        // A running save's progress stays: its Cancel would end the save.
        if (!dialog || dialog == this || !dialog->isVisible() || !dialog->isModal()
            || (dialog == progress_.data() && state_ == Saving))
            continue;
        dialog->reject();
        any = true;
    }
    return any;
}

void CPixcapDlg::OnTerminate()
{
    if (!terminating_)
        platform::trace(QStringLiteral("recorder: asked to end"));
    terminating_ = true;
    // A box open above the window runs an event loop of its own, which
    // would keep the program waiting for an answer: it is closed as Cancel
    // (what it asked is not done; a recording it offered is kept for the
    // next start), and the request goes on once its loop has returned.
    if (closeOpenBoxes()) {
        QTimer::singleShot(0, this, &CPixcapDlg::OnTerminate);
        return;
    }
    if (state_ == Recording || state_ == Paused) {
        quitAfterSave_ = true;
        StopAndSave(true, false);
        if (state_ == Saving)
            return;
    } else if (state_ == Saving) {
        quitAfterSave_ = true;
        return;
    }
    delete countdown_;
    SetRecordState(Idle);
    controller_.reset();
    storeSwitches();
    done(QDialog::Rejected);
}

void CPixcapDlg::OfferRecovery()
{
    if (!app_ || state_ != Idle || controller_)
        return;
    QString temp;
    {
        OptionsHolderRef holder = app_->GetOptions()->GetGeneralOptions();
        COptionsGroupLock<CGeneralOptions> g(holder);
        temp = g->GetTempFolder();
    }
    recoveries_ = FindUnfinishedRecordings(temp);
    recoverNext();
}

void CPixcapDlg::recoverNext()
{
    while (!recoveries_.isEmpty() && state_ == Idle && !quitAfterSave_ && !terminating_) {
        const UnfinishedRecording r = recoveries_.takeFirst();
        const QString question = RecoveryQuestion(r, app_->GetLanguageFile());
        platform::trace(QStringLiteral("recorder: offering the unfinished recording %1: %2")
                            .arg(r.video, QString(question).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        const TranscribeUi::Answer answer = services_.ui->Ask(question);
        if (answer != TranscribeUi::Answer::Ok) {
            // Only Cancel deletes, as the question says: a box closed without
            // an answer, or one the ending program closed, keeps the files,
            // and the next start asks again.
            if (terminating_ || answer == TranscribeUi::Answer::Closed) {
                platform::trace(QStringLiteral("recorder: the unfinished recording %1 is kept").arg(r.video));
                if (terminating_)
                    return;
                continue;
            }
            RemoveWorkFolder(r.folder);
            platform::trace(QStringLiteral("recorder: the unfinished recording %1 was deleted").arg(r.video));
            continue;
        }
        controller_ = std::make_unique<CTranscribe>(services_.libraryFolder, services_.ui.get(),
                                                    app_ ? app_->GetLanguageFile() : QString());
        CTranscribe* c = controller_.get();
        {
            OptionsHolderRef holder = app_->GetOptions()->GetGeneralOptions();
            COptionsGroupLock<CGeneralOptions> g(holder);
            c->SetPromptFileName(g->GetPrompt() != 0);
            c->SetOutputFolder(g->GetOutputFolder());
        }
        connect(c, &CTranscribe::saveProgress, this, &CPixcapDlg::onSaveProgress, Qt::QueuedConnection);
        // Cancel in the save dialog saves under the automatic name: the
        // user has just chosen to keep it.
        if (c->AdoptUnfinished(r) && c->SaveRecording(true)) {
            SetRecordState(Saving);
            showProgress();
            return;
        }
        controller_.reset();
    }
}

void CPixcapDlg::onSaveProgress(int code, int percent)
{
    if (progress_)
        progress_->SetProgress(percent);
    if (code == SaveEnd::Progress || !controller_)
        return;
    const QString target = controller_->TargetPath();
    if (code == SaveEnd::Failed) {
        const QString why = controller_->SaveFailureMessage();
        platform::traceFailure(QStringLiteral("recorder: ") + why);
        status_->setText(withLogDetails(why));
        if (progress_)
            progress_->ShowFailed(withLogDetails(why));
    } else if (progress_) {
        progress_->Close(code == SaveEnd::Done);
    }
    SetRecordState(Idle);
    if (code == SaveEnd::Done) {
        platform::trace(QStringLiteral("recorder: saved %1").arg(target));
        const QString cause = controller_->StopCause();
        if (!cause.isEmpty())
            status_->setText(text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_STOPPED_SAVED"),
                                  QStringLiteral("Stopped: %1. Saved as %2."))
                                 .arg(cause, target));
        else if (!webcamLostName_.isEmpty())
            status_->setText(text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_WEBCAM_LOST_SAVED"),
                                  QStringLiteral("The webcam \"%1\" stopped delivering pictures at %2 of the "
                                                 "recording. Saved as %3."))
                                 .arg(webcamLostName_, webcamLostAt_, target));
        else
            status_->setText(target);
        // The session is ending: nothing more is opened.
        if (!quitAfterSave_) {
            services_.showInFolder(target);
            if (services_.handOff)
                services_.handOff(target);
        }
        emit recordingSaved(target);
    } else if (code == SaveEnd::Failed) {
        platform::traceFailure(QStringLiteral("recorder: the save failed: %1").arg(controller_->SaveFailureMessage()));
    }
    if (quitAfterSave_) {
        done(QDialog::Rejected);
        return;
    }
    if (!recoveries_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (state_ == Idle) {
                controller_.reset();
                recoverNext();
            }
        });
}

void CPixcapDlg::OnDeleteRecording()
{
    if (!controller_)
        return;
    if (controller_->DeleteIfRecording()) {
        SetRecordState(Idle);
        controller_.reset();
    }
}

void CPixcapDlg::OnHotKey(int id)
{
    switch (HotkeyCommandOf(id, state_)) {
    case HotkeyCommand::Record: OnRecord(); break;
    case HotkeyCommand::Pause: OnPause(); break;
    case HotkeyCommand::Resume: OnResume(); break;
    case HotkeyCommand::StopAndSave: OnStopAndSave(); break;
    case HotkeyCommand::None: break;
    }
}

void CPixcapDlg::RegisterHotkeys()
{
    if (!app_ || !app_->Hotkeys())
        return;
    for (int which : {0, 1}) {
        const RecorderHotkey h = app_->GetHotkey(which);
        RegisterRecorderHotKey(app_->Hotkeys(), this, which == 0 ? kHotkeyStartId : kHotkeySaveId, h.hasKey,
                               h.modifierCode, h.keysym);
    }
}

void CPixcapDlg::OnOptions()
{
    if (!app_ || state_ != Idle)
        return;
    UnregisterHotkeys();
    if (services_.runOptions) {
        services_.runOptions();
    } else {
        NativeRecorderChoosers choosers(app_);
        COptionDlg dialog({app_, &choosers}, this);
        dialog.DoModal();
    }
    app_->UpdateHotkeys();
    RegisterHotkeys();
    useConfiguredKeys();
    ShowWebcamPlacement();
}

void CPixcapDlg::ShowWebcamPlacement()
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetWebCamOptions();
    COptionsGroupLock<CWebCamOptions> w(holder);
    positionPreview_->SetPosition(w->GetWebCamPosition());
    positionPreview_->SetPictureSizePercent(std::clamp(int(w->GetWebCamSize()), 1, 100));
}

void CPixcapDlg::UnregisterHotkeys()
{
    if (app_ && app_->Hotkeys()) {
        app_->Hotkeys()->Unregister(kHotkeyStartId);
        app_->Hotkeys()->Unregister(kHotkeySaveId);
    }
}

void CPixcapDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    regionWnd_->setVisible(state_ == Idle && !countdown_);
}

bool CPixcapDlg::event(QEvent* e)
{
    if (e->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(e);
        if (m->id() == platform::kHotkeyMessage) {
            OnHotKey(int(m->wParam()));
            return true;
        }
        if (m->id() == kSaveCancelMessage) {
            if (controller_)
                controller_->CancelSave();
            return true;
        }
    }
    return QDialog::event(e);
}

QRect CPixcapDlg::monitorOfRegion() const
{
    const QRect probe = regionWnd_ && !regionWnd_->geometry().isEmpty() ? regionWnd_->geometry() : region_;
    QScreen* screen = QGuiApplication::screenAt(probe.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : ScreensArea();
}

void CPixcapDlg::restoreRegion()
{
    bool full = true;
    QRect last;
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
        COptionsGroupLock<CRecordOptions> r(holder);
        last = QRect(r->GetLastSrcX(), r->GetLastSrcY(), r->GetLastRecordWidth(), r->GetLastRecordHeight());
        full = r->GetIsFullScreen() != 0;
    }
    std::vector<QRect> monitors;
    for (QScreen* screen : QGuiApplication::screens())
        monitors.push_back(screen->geometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    const RestoredRegion restored =
        RestoreRegion(full, last, primary ? primary->geometry().size() : ScreensArea().size(), monitors);
    region_ = restored.rect;
    placing_ = true;
    regionWnd_->Place(PlacePresetSize(region_, region_.size(), regionWnd_->GetBounds()));
    placing_ = false;
    ChooseSize(restored.fullScreen ? int(FullScreenSize) : FindSizeKind(region_.size(), monitorOfRegion().size()));
}

void CPixcapDlg::SetRegionRect(const QRect& r)
{
    region_ = r;
    placing_ = true;
    regionWnd_->Place(r);
    placing_ = false;
    ChooseSize(CustomSize);
}

void CPixcapDlg::ChooseSize(int kind)
{
    placing_ = true;
    const Edges bounds = regionWnd_->GetBounds();
    if (kind == FullScreenSize) {
        region_ = monitorOfRegion();
        regionWnd_->Place(region_);
    } else if (const QSize preset = PresetSize(kind); preset.isValid()) {
        region_ = PlacePresetSize(regionWnd_->geometry(), preset, bounds);
        regionWnd_->Place(region_);
    } else {
        kind = CustomSize;
        region_ = regionWnd_->geometry();
        regionWnd_->Place(region_);
    }
    placing_ = false;
    sizeKind_ = kind;
    regionWnd_->ShowMoveHandle(kind != FullScreenSize);
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
        COptionsGroupLock<CRecordOptions> r(holder);
        r->SetIsFullScreen(kind == FullScreenSize);
        r->SetDimensionSel(sizeList_->findData(kind));
    }
    syncSizeControls();
}

void CPixcapDlg::syncSizeControls()
{
    previous_ = region_.size();
    const QSignalBlocker blockW(widthEdit_), blockH(heightEdit_), blockList(sizeList_);
    widthEdit_->setValue(region_.width());
    heightEdit_->setValue(region_.height());
    sizeList_->setCurrentIndex(sizeList_->findData(sizeKind_));
    const bool custom = sizeKind_ == CustomSize;
    widthEdit_->setEnabled(custom && state_ == Idle);
    heightEdit_->setEnabled(custom && state_ == Idle);
    lock_->setVisible(custom);
}

void CPixcapDlg::onSizeEdited(bool widthLast)
{
    EditedSize e;
    e.width = widthEdit_->value();
    e.height = heightEdit_->value();
    e.previousWidth = previous_.width();
    e.previousHeight = previous_.height();
    e.locked = lock_->IsChecked();
    e.ratio = previous_.height() > 0 ? double(previous_.width()) / previous_.height() : 0;
    e.widthEditedLast = widthLast;
    const Edges b = regionWnd_->GetBounds();
    e.boundsWidth = b.width();
    e.boundsHeight = b.height();
    const QSize size = ApplyEditedSize(e);
    placing_ = true;
    region_ = PlaceEditedSize(regionWnd_->geometry(), size, b);
    regionWnd_->Place(region_);
    placing_ = false;
    sizeKind_ = FindSizeKind(size, monitorOfRegion().size());
    syncSizeControls();
}

void CPixcapDlg::onRegionSized()
{
    if (placing_ || state_ != Idle)
        return;
    region_ = regionWnd_->geometry();
    sizeKind_ = FindSizeKind(region_.size(), monitorOfRegion().size());
    regionWnd_->ShowMoveHandle(sizeKind_ != FullScreenSize);
    syncSizeControls();
}

void CPixcapDlg::closeEvent(QCloseEvent* e)
{
    if (state_ == Saving || (controller_ && !controller_->DeleteIfRecording())) {
        e->ignore();
        return;
    }
    delete countdown_;
    SetRecordState(Idle);
    controller_.reset();
    storeSwitches();
    QDialog::closeEvent(e);
}

} // namespace recorder
