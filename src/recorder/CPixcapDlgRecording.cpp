// The main window through a recording: its start and countdown, pause,
// stop, save and delete, and the offer of a recording left by a recorder
// that ended.
#include "recorder/CPixcapDlg.h"

#include "core/CDpiHelper.h"
#include "platform/DesktopNotification.h"
#include "platform/Trace.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CDlgProduceProcess.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CTimeDlg.h"
#include "recorder/RecorderChoosers.h"
#include "recorder/RecorderOptionGroups.h"
#include "recorder/RecorderTexts.h"
#include "recorder/StatusLine.h"
#include "uicontrols/CMoTimerStatic.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace recorder {

// Takes the rectangle from the frame window, not from region_, so the frame as it stands now is
// what restoreRegion finds at the next start. Without app_ there are no options to write to, and
// nothing is stored.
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

// Each check comes before anything visible changes, so a refusal leaves the window as it was.
// countdown_ is tested beside state_ because the state stays Idle while the countdown runs;
// without that test a second press would open a second countdown.
void CPixcapDlg::OnRecord()
{
    if (state_ != Idle || countdown_ || terminating_)
        return;
    if (app_) {
        // A network or USB drive may not keep up: Yes (change the folder) or
        // closing the box records nothing, No records there all the same.
        QString output;
        {
            // The inner block copies the folder and lets go of the options before the message box
            // opens, so they are not held locked while the user thinks about the answer.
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
    // With the full screen size the monitor is measured again now, so a resolution changed since
    // the size was chosen is followed. The other sizes record exactly what the frame encloses.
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
            // Both settings must be on: a wish to be asked for the caption counts for nothing
            // while no caption is drawn.
            prompt = a->GetCaptionPrompt() != 0 && a->GetCaptionAdd() != 0;
        }
        // A false answer gives up the start here, while the frame is still shown and no controller
        // has been touched.
        if (prompt && !services_.captionPrompt())
            return;
    }
    status_->clear();
    // The frame lies on the region's own edge and would show in the pictures, so it goes before
    // the countdown. A start that fails brings it back in startAfterCountdown.
    regionWnd_->hide();
    // With the countdown off the recording begins within this call, and the window is not
    // minimized.
    if (!services_.countdown) {
        startAfterCountdown();
        return;
    }
    // A window of its own: window managers take an owned dialog along when
    // its owner is minimized.
    auto* count = new CTimeDlg(nullptr);
    // The dialog has no parent that would delete it, so it has to delete itself when it closes.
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
    // Only a countdown that ran to its end starts the recording; with another result no controller
    // is made and the state stays Idle.
    connect(count, &QDialog::finished, this, [this](int result) {
        if (result == CTimeDlg::kFinished)
            startAfterCountdown();
    });
    // Out of the recording until the user restores it; restored while
    // recording, it moves off the region.
    showMinimized();
    count->open();
}

// Builds a fresh controller, hands it every setting and then starts it. All setters and
// connections come before StartRecording, and the state turns to Recording only once that has
// succeeded, so a failure has just the controller to drop.
void CPixcapDlg::startAfterCountdown()
{
    status_->clear();
    // The previous controller is kept after its save and must be gone before the new one exists.
    // The assignment alone would construct the new one first and destroy the old one afterwards,
    // with both alive in between.
    controller_.reset();
    controller_ = std::make_unique<CTranscribe>(services_.libraryFolder, services_.ui.get(),
                                                app_ ? app_->GetLanguageFile() : QString());
    CTranscribe* c = controller_.get();
    if (app_) {
        COptions* options = app_->GetOptions();
        {
            // Each options group is locked in a block of its own, so no two of them are held at
            // once here.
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
    // The switch alone is not enough: microphoneOn_ must hold too, and the same pair is tested
    // again below before a device is named.
    c->SetMicrophone(micSwitch_->isChecked() && microphoneOn_);
    c->SetRegion(region_.x(), region_.y(), region_.width(), region_.height());
    c->SetMonitorArea(ScreensArea());
    c->SetMonitorCount(unsigned(QGuiApplication::screens().size()));
    recordingMicrophone_.clear();
    const int chosen = micList_->currentIndex();
    // The current index is -1 when nothing is chosen. The upper test keeps a list row without an
    // entry in microphones_ from reading past its end; in both cases recordingMicrophone_ stays
    // empty.
    if (micSwitch_->isChecked() && microphoneOn_ && chosen >= 0 && chosen < int(microphones_.size())) {
        // The server's own number: a list position would name another input
        // once the list changes.
        c->SetMicrophoneDevice(microphones_[size_t(chosen)].index);
        recordingMicrophone_ = micList_->currentData().toString();
        recordingMicrophoneName_ = micList_->currentText();
    }
    // What the last recording lost must be forgotten here. A webcam name left over would be
    // reported by onSaveProgress for this file, and a left over sound time would make the first
    // tick announce that the sound is back.
    microphoneLost_ = 0;
    webcamLostName_.clear();
    webcamLostAt_.clear();
    systemSoundLostAt_.clear();
    c->SetDeviceLostQuery(&CPixcapDlg::ReportDeviceLost, this);
    if (webcam_->IsRunning()) {
        // Read on the capture thread for every frame, under the options' lock.
        COptions* options = app_ ? app_->GetOptions() : nullptr;
        // The function captures the options pointer and not the window, so the capture thread
        // touches no member of the dialog. Without options it leaves position and size as the
        // caller set them.
        webcam_->SetPlacement([options](int* position, int* size) {
            if (!options)
                return;
            OptionsHolderRef holder = options->GetWebCamOptions();
            COptionsGroupLock<CWebCamOptions> w(holder);
            *position = w->GetWebCamPosition();
            *size = w->GetWebCamSize();
        });
        // These values stand only when there are no options. Otherwise they are overwritten with
        // the stored ones, which the placement function reads afresh later, so a change made while
        // recording takes effect.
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
    // Queued, so the slot runs from the event loop after SaveRecording has returned. An end
    // reported directly from inside that call would come before StopAndSave has set Saving and
    // opened the progress box, and both would then stay.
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
        // The reason was read from the controller before it was dropped above. A minimized window
        // still counts as visible in Qt, so the frame comes back after a countdown as well; it
        // stays away only if the window itself is hidden.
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
    // The window moves only if it is linked to the region and a place beside it was found;
    // otherwise it stays where it is.
    if (linked && PlaceBesideRegion(frameGeometry(), region_, ScreensArea(), &beside))
        move(beside);
    SetRecordState(Recording);
    platform::trace(QStringLiteral("recorder: recording started"));
}

// A tick that arrives after a pause or a stop is ignored, so the time shown stands still.
void CPixcapDlg::onTick()
{
    if (state_ == Recording && controller_) {
        // The clamp comes before the cast because turning a negative double into an unsigned
        // integer is undefined. The cast cuts off the fraction: 3.9 seconds are shown as 3.
        time_->SetText(FormatElapsedTime(std::uint64_t(std::max(0.0, controller_->GetElapsedSeconds()))));
        time_->update();
        noteSystemSound();
    }
}

// Runs on each tick but speaks only on a change. systemSoundLostAt_ is the memory for that: empty
// means no gap is known, otherwise it holds the time text of the gap already reported. One gap
// thus gives one note when it is seen and one when it ends.
void CPixcapDlg::noteSystemSound()
{
    // The sound library keeps recording silence through the gap, so the
    // file stays in step; the user is told while it can still be helped.
    double since = 0;
    const bool gap = controller_->SystemAudioGap(&since);
    QString note;
    if (gap && systemSoundLostAt_.isEmpty()) {
        systemSoundLostAt_ = FormatElapsedTime(std::uint64_t(std::max(0.0, since)));
        note = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_SYSTEM_SOUND_LOST"),
                    QStringLiteral("The system sound's output went away at %1 of the recording; silence is "
                                   "recorded until an output is back."))
                   .arg(systemSoundLostAt_);
    } else if (!gap && !systemSoundLostAt_.isEmpty()) {
        // Where the sound came back, which the library tells once the
        // output's first sound is in; this tick comes later.
        double at = 0;
        // If the library cannot name the moment of return, the present time stands in, which is
        // somewhat later than the real one.
        if (!controller_->SystemAudioReturn(&at))
            at = controller_->GetElapsedSeconds();
        const QString back = FormatElapsedTime(std::uint64_t(std::max(0.0, at)));
        // Taking the stored time for the text also empties the field, so the next tick finds
        // neither a gap nor a return, and a later gap is reported anew.
        note = text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MESSAGE_SYSTEM_SOUND_BACK"),
                    QStringLiteral("The system sound is recorded again from %2 of the recording; from %1 it is "
                                   "silence."))
                   .arg(std::exchange(systemSoundLostAt_, QString()), back);
    }
    // Nothing changed since the last tick: the status line keeps whatever message it shows.
    if (note.isEmpty())
        return;
    status_->setText(note);
    platform::traceWarning(QStringLiteral("recorder: ") + note);
}

// Pause and resume both call the same toggle, so the state test is what gives it a direction.
// Without it a second pause would set the controller running again while the window says Paused.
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

// A true result from SaveRecording means the save is under way and onSaveProgress will finish the
// job. On false an ordinary stop changes nothing, so the recording stays as it was, running or
// paused. With deviceLost there is nothing to return to, and the window goes Idle without a
// controller. With ask false the window is not brought up.
void CPixcapDlg::StopAndSave(bool deviceLost, bool ask)
{
    if (!controller_)
        return;
    // The countdown minimized the window; it is restored so that the user sees it together with
    // what the save asks.
    if (ask)
        showNormal();
    // The time recorded as the window counts it, pauses left out: what the
    // saved file's length is checked against.
    platform::trace(QStringLiteral("recorder: stopping after %1 s recorded")
                        .arg(QString::number(controller_->GetElapsedSeconds(), 'f', 3)));
    if (controller_->SaveRecording(deviceLost, ask)) {
        // The state comes before the box: closeOpenBoxes spares the progress box only while the
        // state is Saving.
        SetRecordState(Saving);
        showProgress();
        return;
    }
    if (deviceLost) {
        SetRecordState(Idle);
        controller_.reset();
    }
}

// open() returns at once, so the save's queued signals reach onSaveProgress through the normal
// event loop. The box deletes itself when closed, which is why progress_ is tested before it is
// used there.
void CPixcapDlg::showProgress()
{
    progress_ = new CDlgProduceProcess(this, app_ ? app_->GetLanguageFile() : QString());
    progress_->setAttribute(Qt::WA_DeleteOnClose);
    progress_->open();
}

// Counts only while a recording runs or is paused; once a save has begun, a late signal must not
// start a second one.
void CPixcapDlg::onCaptureStopped()
{
    if (!controller_ || (state_ != Recording && state_ != Paused))
        return;
    // Used for the log alone. With a first refusal at 5000 ms and the clock now at 5120 the log
    // says 120 ms; without a refused frame it says -1.
    const std::int64_t refused = controller_->CaptureStopTickMs();
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    stoppedByItself(controller_->StopCause(),
                    QStringLiteral(", %1 ms after the first refused frame").arg(refused > 0 ? now - refused : -1));
}

// Tells the user first and saves afterwards, since the save may put a dialog in front. The
// notification is needed beside the status line because the window is usually minimized during a
// recording.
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
    // Both texts go into one arg call, so a percent sign with a digit inside the warning is not
    // taken for the place of the detail.
    platform::traceWarning(QStringLiteral("recorder: warned that the recording stopped (%1)%2").arg(warning, logDetail));
    // The recording cannot go on: a cancelled save dialog still keeps it.
    StopAndSave(true);
}

// Returns true if at least one box was told to close. The caller must then come back later,
// because the code that opened the box is still waiting further up the stack.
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

// Can run several times for one request: it puts itself off until no box is open, then saves what
// is being recorded or closes at once. terminating_ stays set from the first call, which stops
// OnRecord and recoverNext from beginning anything new.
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
        // Set before the save starts, so that its end in onSaveProgress closes the window. The
        // save asks nothing, as nobody may be there to answer. If it cannot start, the state is
        // not Saving and the code below closes right away.
        quitAfterSave_ = true;
        StopAndSave(true, false);
        if (state_ == Saving)
            return;
    } else if (state_ == Saving) {
        // A save already running is allowed to finish; onSaveProgress then closes the window.
        quitAfterSave_ = true;
        return;
    }
    // A countdown left alive could still start a recording in a closing window. Deleting a null
    // pointer does nothing.
    delete countdown_;
    SetRecordState(Idle);
    controller_.reset();
    storeSwitches();
    done(QDialog::Rejected);
}

void CPixcapDlg::OfferRecovery()
{
    // A controller still held belongs to another recording, which recoverNext would replace with
    // its own.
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

// Offers the recordings one after the other. Kept and deleted ones are passed within the loop, but
// a save runs on after the return, and its end in onSaveProgress calls this again for the rest.
// The conditions are tested anew each round because the state may change while a question is open.
void CPixcapDlg::recoverNext()
{
    while (!recoveries_.isEmpty() && state_ == Idle && !quitAfterSave_ && !terminating_) {
        // Taken off the list before the question, so a recording is offered once per run whatever
        // the answer is.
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
            // Only the settings that concern the finished file are needed: nothing is captured
            // here, so the tick and stop signals are not connected either.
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
        // The recording could not be taken over or its save did not start. The loop goes on with
        // the next one, and this path deletes no files.
        controller_.reset();
    }
}

// Gets both the progress steps and the end of a save. A step only moves the bar; an end closes or
// fails the box, sets the window Idle, reports the result and then either quits or goes on to the
// next recovery.
void CPixcapDlg::onSaveProgress(int code, int percent)
{
    if (progress_)
        progress_->SetProgress(percent);
    // A queued signal can still arrive after its controller was dropped, so the pointer is tested
    // before anything is read from it.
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
        // One message wins: a recording that stopped by itself names its cause, else a lost webcam
        // is named, else the path stands alone.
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
        // Returns at once, so that no further recovery is offered by a window that has just
        // closed.
        done(QDialog::Rejected);
        return;
    }
    if (!recoveries_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            // Put off to the next turn of the event loop, and the state is tested again there: if
            // a new recording has begun meanwhile, controller_ is its controller and must not be
            // dropped.
            if (state_ == Idle) {
                controller_.reset();
                recoverNext();
            }
        });
}

// The controller decides whether the recording is really deleted; on false both the state and the
// controller stay as they are.
void CPixcapDlg::OnDeleteRecording()
{
    if (!controller_)
        return;
    if (controller_->DeleteIfRecording()) {
        SetRecordState(Idle);
        controller_.reset();
    }
}

} // namespace recorder
