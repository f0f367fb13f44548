// The main window's inputs: the microphones and their level meter, the
// webcams and their preview, and the sound server's device changes.
#include "recorder/CPixcapDlg.h"

#include "platform/Trace.h"
#include "recorder/RecorderTexts.h"
#include "recorder/StatusLine.h"
#include "uicontrols/CMoSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTime>

#include <algorithm>
#include <utility>

namespace recorder {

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
    // The input chosen before one went comes back: it is taken again, as
    // the server takes its default back, rather than the one that stood in.
    const int back = microphoneGone_.isEmpty() ? -1 : micList_->findData(microphoneGone_);
    const int again = micList_->findData(current);
    if (back >= 0) {
        micList_->setCurrentIndex(back);
        microphoneGone_.clear();
    } else if (again >= 0) {
        micList_->setCurrentIndex(again);
    } else {
        if (microphoneGone_.isEmpty())
            microphoneGone_ = current;
        micList_->setCurrentIndex(defaultMicrophoneRow());
    }
    selectedMicrophone_ = micList_->currentData().toString();
    micList_->setEnabled(microphoneOn_ && state_ == Idle);
}

void CPixcapDlg::onMicrophoneSwitch(bool on)
{
    microphoneWanted_ = on;
    microphoneGone_.clear();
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
    // Chosen by hand: it stands.
    microphoneGone_.clear();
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

} // namespace recorder
