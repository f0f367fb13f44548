/*
 * Records a chosen microphone to a temporary file and, on stop, copies it to a WAV file the user
 * picks and hands that to the media import. The page forwards tab changes to the pane, which holds
 * the device list, level meter and clock and drives a backend over the sound server and the
 * recording library. A recording runs through StartRecording, StopRecording and FinishRecording in
 * that order, and the last one gives the file's path. Levels and device changes may come from
 * other threads and reach the pane through queued calls. The pane and the recording library share
 * one atomic flag that tells of a lost microphone.
 */
#include "library/CAudioRecorderWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "outside/RecordingSettings.h"
#include "platform/AtomicFile.h"
#include "platform/AudioLevelMeter.h"
#include "platform/Folders.h"
#include "platform/RecorderLibraries.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoTimerStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {

QString recorderText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("LibraryAudioRecorder"), QString::fromLatin1(key),
                          QString::fromUtf8(english));
}

int X(int v) { return CDpiHelper::ScaleX(v); }
int Y(int v) { return CDpiHelper::ScaleY(v); }
int AudioRecorderYs(int v) { return CDpiHelper::ScaleYStep(v); }

// A recording is an hour of stereo at 48 kHz at most in practice; a file
// far larger is not copied into memory-sized blocks anyway, but is refused.
constexpr qint64 kMaxRecordingBytes = qint64(4) * 1024 * 1024 * 1024;
// Bounds the memory a save takes: a 600 KiB recording is copied as blocks of 256, 256 and 88 KiB.
constexpr qint64 kCopyBlock = 256 * 1024;
constexpr int kNoCaption = 4; // a round button's alignment that draws no text

void setRecordString(RecordString* slot, const QString& text)
{
    // The length passed on counts UTF-16 units, not bytes or characters; an empty text goes as
    // null with length 0.
    const std::u16string u = text.toStdU16String();
    AssignRecordString(slot, text.isEmpty() ? nullptr : u.data(), u.size());
}

// libraries_ is set only between a successful StartRecording and FinishRecording, so it doubles as
// the "recording in progress" mark. record_ and audio_ are members because the library is given a
// pointer to record_, which points to audio_, and audio_ is read again when the recording
// finishes.
class MervoxBackend final : public IMicrophoneBackend {
public:
    explicit MervoxBackend(QString folder) : folder_(std::move(folder)) {}
    ~MervoxBackend() override
    {
        // The two sources of callbacks are shut first, so none runs while the recording is wound
        // up. A recording still open is then stopped and waited for before its library is let go.
        watcher_.stop();
        CloseMeter();
        if (libraries_) {
            StopRecording();
            FinishRecording();
        }
    }

    std::vector<platform::AudioSource> Microphones() override
    {
        // On failure the list stays as the call left it and only a warning is traced; the pane
        // treats an empty list as "no microphone".
        std::vector<platform::AudioSource> all, microphones;
        QString why;
        if (!platform::listAudioSources(QString(), &all, &why))
            platform::traceWarning(QStringLiteral("The sound server cannot list its inputs: %1").arg(why));
        for (const platform::AudioSource& s : all)
            if (!s.isMonitor)
                microphones.push_back(s);
        return microphones;
    }

    bool OpenMeter(const QString& source, std::function<void(int)> onLevel) override
    {
        // One meter at a time: the former one is shut before its replacement is made, so two
        // inputs never feed the same callback.
        CloseMeter();
        meter_ = std::make_unique<platform::AudioLevelMeter>();
        // The direct connection runs onLevel on whichever thread emits the level, so the callback
        // must not touch widgets; the pane's callback only emits a signal.
        QObject::connect(meter_.get(), &platform::AudioLevelMeter::levelChanged, meter_.get(),
                         [onLevel](int level) { onLevel(level); }, Qt::DirectConnection);
        QString why;
        if (!meter_->open(QString(), source, &why)) {
            platform::traceWarning(QStringLiteral("The level meter cannot listen to %1: %2").arg(source, why));
            // Dropping the meter also drops the callback it holds, so a failed open leaves the
            // same state as CloseMeter.
            meter_.reset();
            return false;
        }
        return true;
    }

    void CloseMeter() override
    {
        // close() returns only when no level is being delivered any more.
        if (meter_)
            meter_->close();
        meter_.reset();
    }

    bool StartRecording(int microphone, const MicrophoneFormat& format, const QString& folder,
                        const std::atomic<int>* aborted) override
    {
        // The library is loaded afresh for each recording and let go in release(), so a failed
        // load affects only this attempt and the next start tries again.
        libraries_ = std::make_unique<platform::RecorderLibraries>(folder_);
        QString why;
        if (!libraries_->loadAudio(&why)) {
            platform::traceWarning(QStringLiteral("The recording library cannot be used: %1").arg(why));
            libraries_.reset();
            return false;
        }
        // Clears what an earlier recording left, above all MicrophoneFile, which the library fills
        // in and FinishRecording reads.
        audio_ = AudioRecordSettings{};
        audio_.InputDevice = microphone;
        audio_.Channels = format.channels;
        audio_.BitsPerSample = format.bitsPerSample;
        audio_.SamplesPerSecond = format.samplesPerSecond;
        audio_.InterleaveEvery = 100;
        audio_.InterleaveInFrames = 0;
        audio_.Interleave = 1;
        audio_.SystemAudio = 0;
        audio_.Microphone = 1;
        record_.Audio = &audio_;
        record_.AudioEnabled = 1;
        setRecordString(&record_.TempFolder, folder);
        setRecordString(&record_.TargetPath, folder);
        // The lambda captures nothing, so it can serve as a plain function pointer; the flag
        // reaches it through the user pointer instead.
        record_.DeviceLostQuery = [](std::int32_t* lost, void* user) {
            if (lost && user)
                *lost = static_cast<const std::atomic<int>*>(user)->load();
        };
        // The const is cast away only to fit the field's type; the callback above casts it back
        // and does no more than load the value. The flag must outlive the recording.
        record_.DeviceLostQueryUser = const_cast<std::atomic<int>*>(aborted);
        // Zero means success. After a refusal release() also frees the folder strings set just
        // above.
        if (libraries_->InitAudio(&record_) != 0) {
            platform::traceWarning(QStringLiteral("The recording library refused the microphone"));
            release();
            return false;
        }
        libraries_->StartAudio();
        return true;
    }

    void StopRecording() override
    {
        if (libraries_)
            libraries_->StopAudio();
    }

    void WatchDevices(std::function<void()> changed) override
    {
        // Stopping and disconnecting first lets this be called again: without it the former
        // callback would still run beside the new one.
        watcher_.stop();
        QObject::disconnect(&watcher_, nullptr, nullptr, nullptr);
        QObject::connect(&watcher_, &platform::AudioDeviceWatcher::devicesChanged, &watcher_,
                         [changed] { changed(); }, Qt::DirectConnection);
        QString why;
        if (!watcher_.start(QString(), &why))
            platform::traceWarning(QStringLiteral("Microphones that come or go are not noticed: %1").arg(why));
    }

    QString FinishRecording() override
    {
        if (!libraries_)
            return {};
        // Blocks the calling thread, here the UI thread, until the library is done; the path in
        // audio_ is read only after that.
        libraries_->WaitAudio();
        // The path is copied into a QString here because release() frees the string it comes from.
        // A null path becomes an empty QString, which callers take as "nothing recorded".
        const QString path = audio_.MicrophoneFile
                                 ? QString::fromUtf16(audio_.MicrophoneFile,
                                                      qsizetype(RecordStringLength(audio_.MicrophoneFile)))
                                 : QString();
        release();
        return path;
    }

private:
    // Serves both a refused start and a finished recording. The library goes first, so the strings
    // and pointers it was given are cleared only once it is no longer held.
    void release()
    {
        libraries_.reset();
        FreeRecordString(&audio_.MicrophoneFile);
        FreeRecordString(&audio_.SystemAudioFile);
        FreeRecordString(&record_.TempFolder);
        FreeRecordString(&record_.TargetPath);
        record_.Audio = nullptr;
        record_.DeviceLostQuery = nullptr;
        record_.DeviceLostQueryUser = nullptr;
    }

    QString folder_;
    platform::AudioDeviceWatcher watcher_;
    std::unique_ptr<platform::AudioLevelMeter> meter_;
    std::unique_ptr<platform::RecorderLibraries> libraries_;
    RecordingSettings record_{};
    AudioRecordSettings audio_{};
};

QString recordingFolder()
{
    const QString folder = platform::cacheFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/AudioRecorderTemp");
    // Runs at each start, so a folder deleted in the meantime is made again; a folder that exists
    // is no error.
    QDir().mkpath(folder);
    return folder;
}

} // namespace

std::unique_ptr<IMicrophoneBackend> MakeMervoxMicrophoneBackend(const QString& libraryFolder)
{
    return std::make_unique<MervoxBackend>(libraryFolder);
}

// The pane ------------------------------------------------------------------

CAudioRecorderLibrarySubWnd::CAudioRecorderLibrarySubWnd(const LibraryServices& services,
                                                         std::unique_ptr<IMicrophoneBackend> backend, QWidget* parent)
    : QWidget(parent), services_(services), backend_(std::move(backend))
{
    setObjectName(QStringLiteral("CAudioRecorderLibrarySubWnd"));
    // Qt then skips clearing the background, which holds only because paintEvent fills the whole
    // rectangle before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // As tall as the display allows while "00:00:00" still fits its width.
    timeFont_ = std::make_unique<QFont>(QStringLiteral("Tahoma"));
    // Tries sizes downwards and keeps the first that fits; 7 pixels is the smallest tried and
    // stays even if it is too wide. The limit of 110 leaves a little room in the 114 that
    // layoutControls gives the display.
    for (int size = Y(30); size > 6; --size) {
        timeFont_->setPixelSize(size);
        if (QFontMetrics(*timeFont_).horizontalAdvance(QStringLiteral("00:00:00")) <= X(110))
            break;
    }

    timeDisplay_ = new CMoTimerStatic(this);
    timeDisplay_->SetFont(timeFont_.get());
    timeDisplay_->SetBackColor(CColorScheme::AudioRecorderBack());
    timeDisplay_->SetTextColor(CColorScheme::AudioRecorderText());
    timeDisplay_->SetText(QStringLiteral("00:00:00"));

    levelMeter_ = new CMoSlider(this);
    if (SkinPicture* left = CSkinResources::AudioRecorderVolumeLeft())
        levelMeter_->SetSkin(CColorScheme::EditToolbarBack(), left, CSkinResources::AudioRecorderVolumeRight(), nullptr,
                             left->bitmap.size(), left->bitmap.size(), true);
    levelMeter_->setRange(0, platform::AudioLevelMeter::MaxLevel);
    levelMeter_->SetPos(0);
    levelMeter_->setEnabled(false); // it shows; the user does not move it

    deviceList_ = new CMoComboBox(this);
    deviceList_->SetEditReadOnly();
    deviceList_->SetArrowImage(CSkinResources::ComboBoxArrow());
    // activated fires for a choice by the user and not for setCurrentIndex, so refilling the list
    // does not come back through OnDeviceSelected.
    connect(deviceList_, &QComboBox::activated, this, &CAudioRecorderLibrarySubWnd::OnDeviceSelected);

    refreshButton_ = new CMoButton(this, 2083);
    if (SkinPicture* picture = CSkinResources::AudioRecorderRefresh())
        refreshButton_->SetSkin(picture->strip(), CColorScheme::LibraryPaneBack(), CColorScheme::ButtonHoverBack(),
                                CColorScheme::ButtonPressedBack(), CColorScheme::ButtonCheckedBack(),
                                CColorScheme::ButtonBorder(),
                                recorderText("IDS_LIBRARY_AUDIO_RECORDER_REFRESH", "Refresh"));
    connect(refreshButton_, &CMoButton::clicked, this, [this] {
        if (!recording_)
            RefreshDevices();
    });

    // The skin's record and stop pictures are round marks with no room for
    // a caption: the text shows as the button's tip.
    auto round = [this](int id, SkinPicture* picture, const QString& text) {
        auto* b = new CRoundButton(this, id);
        // Without a skin picture the button still exists and works, but gets neither this text nor
        // a frame from here; layoutControls therefore allows for a frame size of zero.
        if (picture)
            b->SetSkin(false, picture->strip(), CColorScheme::LibraryPaneBack(), text, kNoCaption);
        b->SetTextFont(400, 17);
        connect(b, &CRoundButton::roundButtonHover, this, [this](CRoundButton* button) {
            const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
            ShowTooltipWindow(services_.tip, r.bottomRight(), button->text(), QString(), 500, 5000);
        });
        connect(b, &CRoundButton::roundButtonLeave, this, [this] { HideTooltipWindow(services_.tip); });
        return b;
    };
    startButton_ = round(2086, CSkinResources::AudioRecorderRecord(),
                         recorderText("IDS_LIBRARY_AUDIO_RECORDER_START", "Start Audio Recorder"));
    stopButton_ = round(2087, CSkinResources::AudioRecorderStop(),
                        recorderText("IDS_LIBRARY_AUDIO_RECORDER_STOP", "Stop Audio Recorder"));
    // Start and stop share one rectangle, and just one of them is shown at a time.
    stopButton_->hide();
    connect(startButton_, &CRoundButton::clicked, this, [this] { StartRecording(); });
    connect(stopButton_, &CRoundButton::clicked, this, [this] { StopAndSave(); });
    // The signal is emitted on the meter's thread; the queued connection moves the slider update
    // to the UI thread.
    connect(this, &CAudioRecorderLibrarySubWnd::levelArrived, this, [this](int level) { levelMeter_->SetPos(level); },
            Qt::QueuedConnection);

    // Ten milliseconds is one step of the display's last two digits.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &CAudioRecorderLibrarySubWnd::OnTimer);
    // Needs the list and both buttons, so it comes after they are made. The meter is not opened
    // here; that waits for Activate.
    FillDeviceList();
    // The sound server tells on its own thread; the pane answers on its own.
    backend_->WatchDevices([this] {
        QMetaObject::invokeMethod(this, &CAudioRecorderLibrarySubWnd::OnDevicesChanged, Qt::QueuedConnection);
    });
}

CAudioRecorderLibrarySubWnd::~CAudioRecorderLibrarySubWnd()
{
    // Closing the program mid-recording keeps nothing half-made.
    if (recording_) {
        timer_.stop();
        backend_->StopRecording();
        // The path is needed only to delete the file: unlike StopAndSave, this way out asks
        // nothing and saves nothing.
        const QString recorded = backend_->FinishRecording();
        if (!recorded.isEmpty())
            QFile::remove(recorded);
    }
    // The meter's callback emits a signal of this pane, so it has to be silenced before the
    // members go.
    CloseLevelMeter();
}

int CAudioRecorderLibrarySubWnd::Level() const
{
    return levelMeter_->value();
}

void CAudioRecorderLibrarySubWnd::setButtonsActive(bool active)
{
    // Both are switched together, so the stop button is already in the right state when it takes
    // the start button's place.
    startButton_->SetEnabledState(active);
    stopButton_->SetEnabledState(active);
}

void CAudioRecorderLibrarySubWnd::FillDeviceList()
{
    // Row i of the list stands for devices_[i]. With no microphone the list still has one row, the
    // notice, so an index must be checked against devices_.size() and not against the row count.
    devices_ = backend_->Microphones();
    deviceList_->clear();
    for (const platform::AudioSource& d : devices_)
        deviceList_->addItem(d.description.isEmpty() ? d.name : d.description);
    if (!devices_.empty()) {
        // Looks for the remembered microphone by its shown text, since its index may have moved.
        // The first row that starts with that text wins, ignoring case: "USB Mic" also finds "usb
        // mic (2)". With no match the first row is taken and remembered.
        int found = -1;
        if (!rememberedDeviceName_.isEmpty())
            for (int i = 0; i < deviceList_->count() && found < 0; ++i)
                if (deviceList_->itemText(i).startsWith(rememberedDeviceName_, Qt::CaseInsensitive))
                    found = i;
        if (found < 0) {
            found = 0;
            rememberedDeviceName_ = deviceList_->itemText(0);
        }
        deviceList_->setCurrentIndex(found);
        deviceList_->SetDisabled(false);
        setButtonsActive(true);
        currentDevice_ = found;
    } else {
        rememberedDeviceName_.clear();
        deviceList_->addItem(recorderText("IDS_LIBRARY_AUDIO_RECORDER_NO_DEVICE", "No microphone detected"));
        deviceList_->setCurrentIndex(0);
        deviceList_->SetDisabled(true);
        setButtonsActive(false);
        // Makes OpenLevelMeter return false, which its callers turn into MeterFailed.
        currentDevice_ = -1;
    }
}

void CAudioRecorderLibrarySubWnd::MeterFailed(bool forget)
{
    if (forget)
        rememberedDeviceName_.clear();
    if (deviceList_->count() > 0)
        deviceList_->setCurrentIndex(0);
    // The refresh button is left alone, as it is the way back: RefreshDevices fills the list again
    // and enables it if there is a microphone.
    deviceList_->SetDisabled(true);
    setButtonsActive(false);
}

void CAudioRecorderLibrarySubWnd::RefreshDevices()
{
    // Must come before the refill: while meterRunning_ is set, OpenLevelMeter returns at once and
    // would go on listening to the old input.
    CloseLevelMeter();
    FillDeviceList();
    if (!OpenLevelMeter())
        MeterFailed(true);
}

void CAudioRecorderLibrarySubWnd::OnDeviceSelected(int index)
{
    if (index < 0 || index >= int(devices_.size()))
        return;
    // Remembered even when the choice is unchanged, so a later refresh looks for what the user
    // last picked.
    rememberedDeviceName_ = deviceList_->itemText(index);
    if (index == currentDevice_)
        return;
    CloseLevelMeter();
    currentDevice_ = index;
    if (!OpenLevelMeter())
        MeterFailed(false);
}

bool CAudioRecorderLibrarySubWnd::OpenLevelMeter()
{
    // A second call changes nothing, so callers need not ask whether the meter already runs.
    if (meterRunning_)
        return true;
    if (currentDevice_ < 0 || currentDevice_ >= int(devices_.size()))
        return false;
    // The level crosses to the UI thread by a queued signal.
    meterRunning_ = backend_->OpenMeter(devices_[size_t(currentDevice_)].name,
                                        [this](int level) { emit levelArrived(level); });
    // A meter that opens shows the input is there, so the loss flag set by OnDevicesChanged is
    // cleared here.
    if (meterRunning_)
        aborted_.store(0);
    return meterRunning_;
}

void CAudioRecorderLibrarySubWnd::CloseLevelMeter()
{
    if (!meterRunning_)
        return;
    // The flag goes first and the backend second; after CloseMeter returns, no further level is
    // sent from the meter's thread.
    meterRunning_ = false;
    backend_->CloseMeter();
}

bool CAudioRecorderLibrarySubWnd::StartRecording()
{
    if (recording_)
        return false;
    const int device = deviceList_->currentIndex();
    // The format the options hold now.
    format_ = CurrentAudioRecorderFormat();
    // The range test comes first, so the backend never sees the index of a notice row: with no
    // devices the row is 0 and the size is 0, and the start fails here.
    if (device < 0 || device >= int(devices_.size()) ||
        !backend_->StartRecording(device, format_, recordingFolder(), &aborted_)) {
        const QString text = recorderText("IDS_LIBRARY_AUDIO_RECORDER_START_FAILED",
                                          "Failed to start audio recorder. Please refresh the device and try again.");
        if (services_.showWarning)
            services_.showWarning(text);
        // The list now holds a single notice while devices_ keeps its entries; with the list and
        // buttons disabled, the next refresh brings the two back in step.
        deviceList_->clear();
        deviceList_->addItem(recorderText("IDS_LIBRARY_AUDIO_RECORDER_DEVICE_INVALID", "Selected microphone is invalid"));
        deviceList_->setCurrentIndex(0);
        deviceList_->SetDisabled(true);
        setButtonsActive(false);
        return false;
    }
    recording_ = true;
    startButton_->hide();
    stopButton_->show();
    // The devices stay as they are while a recording runs.
    refreshButton_->SetEnabledState(false);
    deviceList_->SetDisabled(true);
    aborted_.store(0);
    // The time shown runs from this point, after the library has started; it is not read from the
    // recording itself.
    clock_.start();
    timer_.start();
    return true;
}

QString CAudioRecorderLibrarySubWnd::TimeText(double x)
{
    // Each part is cut off, not rounded: 75.5 gives 1 minute, leaves 15.5, then 15 seconds and 50
    // hundredths, shown as "01:15:50". Minutes do not roll over into hours, so 3600 shows as
    // "60:00:00".
    const int minutes = int(x / 60.0);
    x -= 60.0 * minutes;
    const int seconds = int(x);
    const int hundredths = int((x - seconds) * 100.0);
    return QStringLiteral("%1:%2:%3")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(hundredths, 2, 10, QLatin1Char('0'));
}

void CAudioRecorderLibrarySubWnd::OnTimer()
{
    if (!recording_)
        return;
    // The time comes from the clock and not from counting ticks, so late or merged timer events
    // make the display coarser but never slow.
    timeDisplay_->SetText(TimeText(double(clock_.elapsed()) / 1000.0));
    timeDisplay_->repaint();
}

bool CAudioRecorderLibrarySubWnd::saveRecording(const QString& recorded, const QString& target)
{
    QFile source(recorded);
    // A file of exactly the limit still passes; a larger one or one that cannot be opened fails
    // before the target is touched.
    if (!source.open(QIODevice::ReadOnly) || source.size() > kMaxRecordingBytes)
        return false;
    QString why;
    // The chosen file is replaced only by a complete copy.
    const bool saved = platform::writeFileAtomicallyWith(
        target,
        [&source](QFile& temp, QString* error) {
            QByteArray block;
            while (!(block = source.read(kCopyBlock)).isEmpty())
                if (temp.write(block) != block.size()) {
                    *error = temp.errorString();
                    return false;
                }
            // read() gives an empty block both at the end and on an error, so only this test keeps
            // a recording cut short by a read error from passing as complete.
            if (source.error() != QFileDevice::NoError) {
                *error = source.errorString();
                return false;
            }
            return true;
        },
        &why);
    if (!saved)
        platform::traceFailure(QStringLiteral("The recording was not saved to %1: %2").arg(target, why));
    return saved;
}

void CAudioRecorderLibrarySubWnd::StopAndSave()
{
    if (!recording_)
        return;
    // Cleared before anything else because the file dialog runs its own event loop: a device
    // change or second stop arriving meanwhile must not stop the recording again.
    recording_ = false;
    startButton_->show();
    stopButton_->hide();
    refreshButton_->SetEnabledState(true);
    deviceList_->SetDisabled(false);
    timeDisplay_->SetText(QStringLiteral("00:00:00"));
    timeDisplay_->repaint();
    timer_.stop();
    // Comes before the dialog, so the sound ends at the click and not when the user has finished
    // choosing a name.
    backend_->StopRecording();
    levelMeter_->SetPos(0);
    update();
    if (services_.stopPreviewPlayback)
        services_.stopPreviewPlayback();

    const QString title = recorderText("IDS_LIBRARY_AUDIO_RECORDER_SAVE", "Save File");
    const QString filter = recorderText("IDS_LIBRARY_AUDIO_RECORDER_SAVE_FILTER", "Audio Files") +
                           QStringLiteral(" (*.wav)");
    // A pickSaveFile given by the services takes the dialog's place. An empty answer means the
    // user cancelled.
    QString target = services_.pickSaveFile
                         ? services_.pickSaveFile(title, filter, lastSavedPath_)
                         : QFileDialog::getSaveFileName(nullptr, title, lastSavedPath_, filter);
    // Only a name with no suffix at all is extended: "take" becomes "take.wav", while "take.1"
    // stays because "1" counts as its suffix.
    if (!target.isEmpty() && QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".wav");
    // Called after a cancel too, since it lets the library go and gives the path of the temporary
    // file to delete.
    const QString recorded = backend_->FinishRecording();
    if (!target.isEmpty()) {
        // Kept as the starting point of the next save dialog.
        lastSavedPath_ = target;
        // The conditions are tested left to right, so the import runs only after a complete copy.
        if (!recorded.isEmpty() && saveRecording(recorded, target) && services_.importMediaFiles)
            services_.importMediaFiles({target});
    }
    // Runs after a save and after a cancel alike, so temporary recordings do not pile up in the
    // folder.
    if (!recorded.isEmpty())
        QFile::remove(recorded);
}

void CAudioRecorderLibrarySubWnd::OnDevicesChanged()
{
    if (!recording_) {
        // The list follows; the meter listens again only if it listened.
        const bool listening = meterRunning_;
        // Clears meterRunning_, which is why its value is taken beforehand. Without that the meter
        // would never reopen, or would open while the tab is not selected.
        CloseLevelMeter();
        FillDeviceList();
        if (listening && !OpenLevelMeter())
            MeterFailed(true);
        return;
    }
    // Only the loss of the microphone being recorded ends the recording.
    const int device = deviceList_->currentIndex();
    // devices_ is not refilled during a recording and the list is disabled, so the current row is
    // still the microphone the recording began with. It is compared by source name, as rows may
    // shift when other inputs come or go.
    const QString name = device >= 0 && device < int(devices_.size()) ? devices_[size_t(device)].name : QString();
    for (const platform::AudioSource& d : backend_->Microphones())
        if (d.name == name)
            return;
    // Set before the stop, so the library can learn of the loss while it winds the recording up.
    aborted_.store(1);
    StopAndSave();
    // Comes after the stop because it replaces devices_ and the list; if the meter opens again,
    // the loss flag is cleared as well.
    RefreshDevices();
}

void CAudioRecorderLibrarySubWnd::layoutControls()
{
    const QRect r = rect();
    if (r.isEmpty())
        return;
    // QRect::right() is the last pixel inside, so one is added to make R the edge just past it;
    // the same "+ 1" after right() and bottom() below has that reason.
    const int L = r.left(), T = r.top(), R = r.right() + 1;
    // paintEvent works out the band from the same terms, so a change to one has to be made in the
    // other.
    const int B = AudioRecorderYs(130) - bandShrink_;
    timeDisplay_->setGeometry(L + (R - L - X(114)) / 2, T + (B - Y(40)) / 2, X(114), Y(40));
    const int meterLeft = L + X(8), meterTop = T + AudioRecorderYs(130) + Y(10) - bandShrink_;
    // The width is held at zero or more, as a very narrow pane would otherwise give a negative
    // one.
    meterRect_ = QRect(meterLeft, meterTop, std::max(0, R - X(8) - meterLeft), Y(22));
    levelMeter_->setGeometry(meterRect_);
    // Leaves 25 on the left for the device picture and 29 on the right for a gap of 3 and the
    // refresh button's 26. Unscaled, in a pane 300 wide, the meter spans 8 to 291, the list 33 to
    // 262 and the button 266 to 291, so the right edges line up.
    const int listLeft = meterLeft + X(25), listTop = meterRect_.bottom() + 1 + Y(10);
    listRect_ = QRect(listLeft, listTop, std::max(0, meterRect_.right() + 1 - X(29) - listLeft), Y(20));
    deviceList_->setGeometry(listRect_);
    refreshButton_->setGeometry(listRect_.right() + 1 + X(3), listTop, X(26), Y(26));
    const int w = std::max(1, startButton_->GetFrameWidth()), h = std::max(1, startButton_->GetFrameHeight());
    const QRect button(L + (R - L - w) / 2, listRect_.bottom() + 1 + Y(24), w, h);
    startButton_->setGeometry(button);
    stopButton_->setGeometry(button);
}

void CAudioRecorderLibrarySubWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = height(), need = AudioRecorderYs(132) + AudioRecorderYs(130);
    // A pane too short for everything takes the missing height from the dark band, and the
    // controls below move up by as much. If the two steps come to 132 and 130, a height of 200
    // gives a shrink of 62 and a band of 68.
    bandShrink_ = h < need ? need - h : 0;
    // Also sets meterRect_ and listRect_, which paintEvent draws by, so it has to run before the
    // repaint.
    layoutControls();
    update();
}

void CAudioRecorderLibrarySubWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::LibraryGridBack()));
    // The shrink can exceed the band's full height in a very short pane; the band is then empty
    // instead of negative.
    const int B = std::max(0, AudioRecorderYs(130) - bandShrink_);
    const QRect band(0, Y(1), width(), B);
    p.fillRect(band, themeColor(CColorScheme::AudioRecorderBack()));
    const SkinPicture* left = CSkinResources::AudioRecorderCDLeft();
    const SkinPicture* right = CSkinResources::AudioRecorderCDRight();
    // A picture taller than the band is left out, not scaled. The right one uses the left one's
    // top edge, so it is drawn only when the left one is.
    if (left && !left->bitmap.isNull() && left->bitmap.height() <= B) {
        const int top = band.top() + (B - left->bitmap.height()) / 2;
        p.drawImage(QPoint(0, top), left->bitmap);
        if (right && !right->bitmap.isNull() && right->bitmap.height() <= B)
            p.drawImage(QPoint(width() - right->bitmap.width(), top), right->bitmap);
    }
    const QColor separator = themeColor(CColorScheme::PaneSeparator());
    p.fillRect(QRect(0, AudioRecorderYs(130) - bandShrink_, width(), AudioRecorderYs(1)), separator);
    // Sits in the space left of the list and takes the list's height of 20, while its width is the
    // picture's own.
    if (const SkinPicture* device = CSkinResources::AudioRecorderDevice(); device && !device->bitmap.isNull())
        p.drawImage(QRect(X(8), meterRect_.bottom() + 1 + Y(12), device->bitmap.width(), Y(20)), device->bitmap);
    p.fillRect(QRect(0, listRect_.bottom() + 1 + AudioRecorderYs(14), width(), AudioRecorderYs(1)), separator);
}

// The page ------------------------------------------------------------------

CAudioRecorderWnd::CAudioRecorderWnd(const LibraryServices& services, const QString& name, QWidget* parent,
                                     std::unique_ptr<IMicrophoneBackend> backend)
    : CTabPageItemBaseWnd(name, parent)
{
    if (!backend)
        backend = MakeMervoxMicrophoneBackend(platform::programFolder());
    // The page is the pane's parent, so Qt deletes the pane with it; pane_ only points to it.
    pane_ = new CAudioRecorderLibrarySubWnd(services, std::move(backend), this);
}

void CAudioRecorderWnd::Refresh()
{
    pane_->repaint();
}

void CAudioRecorderWnd::Activate()
{
    // Opening while the meter already runs succeeds at once, so activating the tab twice does no
    // harm.
    if (!pane_->OpenLevelMeter())
        pane_->MeterFailed(true);
}

void CAudioRecorderWnd::Deactivate()
{
    // The stop may show the save dialog, so this call can last until the user has answered. The
    // meter is closed whether or not a recording ran.
    if (pane_->IsRecording())
        pane_->StopAndSave();
    pane_->CloseLevelMeter();
}

void CAudioRecorderWnd::Layout(const QRect& rect)
{
    const int h = HeaderHeight();
    // The pane gets what is left under the header, or zero height when the header needs it all.
    pane_->setGeometry(rect.left(), h, rect.width(), std::max(0, rect.height() - h));
}
