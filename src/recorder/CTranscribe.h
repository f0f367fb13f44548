#pragma once

#include "outside/FontRecord.h"
#include "engine/KerboVETypes.h"
#include "outside/RecordingSettings.h"
#include "recorder/CMaskWnd.h"
#include "recorder/RecorderChoosers.h"
#include "platform/RecorderLibraries.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QWidget;

namespace KerboVE {
class KerboVEVideoEncoder;
}

namespace recorder {

// What the controller asks of the person at the screen. The main window
// hands the Qt one; tests hand their own.
class TranscribeUi {
public:
    virtual ~TranscribeUi() = default;
    enum class Answer { Ok, Cancel, Closed };
    // OK (true) or Cancel.
    virtual bool Confirm(const QString& text) = 0;
    // OK, Cancel, or neither: the question closed without an answer
    // (Escape, its close picture, the window manager's close).
    virtual Answer Ask(const QString& text) { return Confirm(text) ? Answer::Ok : Answer::Cancel; }
    virtual void ShowMessage(const QString& text) = 0;
    // The chosen file, or empty on Cancel.
    virtual QString ChooseSavePath(const QString& title, const QString& folder, const QString& fileName,
                                   const QString& filter) = 0;
};

// The recorder's own message box (through boxes, which gives it the skin's
// pictures, when there is one) and a save-file dialog.
class QtTranscribeUi : public TranscribeUi {
public:
    QtTranscribeUi(QWidget* parent, QString languageFile, IRecorderChoosers* boxes = nullptr)
        : parent_(parent), languageFile_(std::move(languageFile)), boxes_(boxes)
    {
    }
    bool Confirm(const QString& text) override { return Ask(text) == Answer::Ok; }
    Answer Ask(const QString& text) override;
    void ShowMessage(const QString& text) override;
    QString ChooseSavePath(const QString& title, const QString& folder, const QString& fileName,
                           const QString& filter) override;

private:
    QWidget* parent_;
    QString languageFile_;
    IRecorderChoosers* boxes_;
};

// Save states.
namespace SaveState {
enum Enum { Move = 0, MixAndMux = 1, Mixing = 2, Muxing = 3, CancelAsked = 4, Cancelled = 5, Failed = 6, Done = 7 };
}
// The save's report: progress, then exactly one end.
namespace SaveEnd {
enum Enum { Progress = 0, Done = 1, Cancelled = 2, Failed = 3 };
}

// Where the main window goes beside the region on the monitor, keeping its
// size: below, above, left or right, in that order. False when there is no
// room anywhere; it then stays.
bool PlaceBesideRegion(const QRect& window, const QRect& region, const QRect& monitor, QPoint* topLeft);
// The first folder/Capture-n.mp4 (n from 1) where no file exists.
QString AutomaticCaptureName(const QString& folder, const QString& baseName);
// The name offered in the save dialog: baseName.mp4, or the first free
// baseName-n.mp4 (n from 2) when a file in the folder has it.
QString NextFreeFileName(const QString& folder, const QString& baseName);

// The work folder of a recording that did not finish (the recorder died
// or was killed): its files, found at the next start.
struct UnfinishedRecording {
    QString folder;
    QString video;                 // the temporary video, never empty
    QString microphone, system;    // the sound files that hold sound, or empty
    qint64 bytes = 0;              // of the video and its sound files together
    // When the recording began: the video's creation where the file
    // system keeps it, else its last write.
    QDateTime started;
    // The recording finished but its save failed (its files were kept):
    // then why, as the save said, where it was kept.
    bool saveFailed = false;
    QString saveFailure;
    // The recorder ended while the recording was being saved: as what.
    bool saveInterrupted = false;
    QString saveTarget;
};
// The work folders in tempFolder left by recorders no longer running: the
// ones whose video holds data are returned, the ones without are removed.
// The folders of running recorders are left alone.
QList<UnfinishedRecording> FindUnfinishedRecordings(const QString& tempFolder);
// The question that offers a leftover recording: one that did not finish,
// or one whose save failed, each as what it is.
QString RecoveryQuestion(const UnfinishedRecording& leftover, const QString& languageFile = {});
// Deletes a leftover work folder and what it holds.
bool RemoveWorkFolder(const QString& folder);
// Why the capture stopped by itself, for the user: a full disk, or the
// system's words for the error.
QString CaptureStopReasonText(int error, const QString& languageFile = {});

// Drives one recording: fills the shared record, loads the two libraries
// by absolute path, starts, pauses, stops and saves. Lives on the UI
// thread; the save worker reports through queued signals.
class CTranscribe : public QObject, public KerboVE::KerboVETranscoderCallback {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // libraryFolder: where libvorcap.so and libmervox.so lie (the program's
    // folder). ui must outlive the controller.
    CTranscribe(QString libraryFolder, TranscribeUi* ui, QString languageFile = {}, QObject* parent = nullptr);
    // Stops, joins and cleans up without a question; a running save is
    // waited for.
    ~CTranscribe() override;

    void SetCaption(bool on, const FontRecord& font, const QString& text, int position, std::uint32_t textColor,
                    std::uint32_t backColor, bool transparent);
    void SetTimeStamp(bool on, const FontRecord& font, int position, std::uint32_t textColor, std::uint32_t backColor,
                      bool transparent);
    void SetWatermark(bool on, int position, const QString& file, int opacity);
    void SetWebcam(bool on, RecordFrameCallback callback, void* user, int position, int size);
    void SetDeviceLostQuery(RecordDeviceLostQuery query, void* user);
    void SetRegion(int left, int top, int width, int height, int destX = 0, int destY = 0);
    void SetMonitorArea(const QRect& area) { monitorArea_ = area; }
    void SetSystemAudio(bool on) { systemAudio_ = on; }
    void SetMicrophone(bool on) { microphone_ = on; }
    void SetPromptFileName(bool on) { promptFileName_ = on; }
    void SetScreensaver(bool on) { screensaver_ = on; }
    // The sound server's index of the input; -1 for the default input.
    void SetMicrophoneDevice(int device) { microphoneDevice_ = device; }
    void SetMonitorCount(unsigned count) { monitorCount_ = count; }
    void SetGpu(bool use, int type);
    // Takes over the caller's reference.
    void SetEncoder(KerboVE::KerboVEVideoEncoder* encoder);
    void SetFrameRateChoice(int choice) { frameRateChoice_ = choice; }
    // The general options' temporary folder; the recording works in a
    // private subfolder of it.
    void SetTempFolder(const QString& folder) { tempFolder_ = folder; }
    void SetOutputFolder(const QString& folder) { outputFolder_ = folder; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Tests: always copy instead of renaming, as across file systems.
    void SetMoveByCopy(bool on) { moveByCopy_ = on; }

    // Prepares and starts both libraries; false with the reason (also in
    // LastError) when anything is missing, and then nothing runs.
    bool StartRecording();
    void TogglePause();
    // Asks; true when the recording was stopped and its files deleted.
    bool DeleteRecording();
    bool DeleteIfRecording();
    // True when a save worker was started. discardOnCancel: the device is
    // gone, so a cancelled dialog saves under the automatic name instead.
    // ask false: no dialog at all, the automatic name (the session ends).
    bool SaveRecording(bool discardOnCancel = false, bool ask = true);
    // Takes over the files of a recording that did not finish, as if it had
    // just been stopped: SaveRecording saves them (the work folder goes
    // after a save), DeleteRecording deletes them.
    bool AdoptUnfinished(const UnfinishedRecording& leftover);
    // The system's error number when the capture stopped by itself because
    // its file took no more; 0 otherwise.
    int CaptureStopReason() const { return video_.StopReason.load(); }
    bool CaptureStoppedByItself() const { return captureStopped_; }
    // Why the recording stopped without the user (its file took no more, or
    // what the window told: its microphone went), for the user; empty when
    // the user stopped it. Said with the save's outcome, a failure too.
    QString StopCause() const;
    void SetStopCause(const QString& why) { stopCause_ = why; }
    // The steady clock's milliseconds when the capture's file refused its
    // first frame (0: never).
    std::int64_t CaptureStopTickMs() const { return video_.StopTickMs.load(); }
    void CancelSave();

    bool IsPending() const { return !done_; }
    bool IsPaused() const { return paused_; }
    bool IsSaving() const { return saving_; }
    bool LibrariesReady() const { return librariesReady_; }
    double GetElapsedSeconds() const;
    // Whether the system sound being recorded has no output to be taken
    // from now, and since when in the recording's time (seconds).
    bool SystemAudioGap(double* since) const;
    // Where in the recording's time (seconds) the system sound came back
    // after its last gap; false before any.
    bool SystemAudioReturn(double* at) const;
    int SaveStateValue() const { return saveState_.load(); }
    int Percent() const { return percent_.load(); }
    QString LastError() const { return lastError_; }
    QString TargetPath() const;
    // The folder of this run's files, made by StartRecording.
    QString WorkFolder() const { return workFolder_; }
    // The sound files the save mixes, in order.
    QStringList MixInputFiles() const;
    // Files kept after a failed save, the ones that hold data, for the message.
    QStringList KeptFiles() const;
    // What the user is told after a failed save: the target, why it failed
    // and the kept files.
    QString SaveFailureMessage() const;
    // Why the last save failed, in the system's or the engine's words.
    QString SaveFailureReason() const;
    RecordingSettings& Record() { return record_; }
    QRect Region() const { return region_; }
    QString LanguageFile() const { return languageFile_; }
    // The marker around the region while recording; null without windows.
    CMaskWnd* Marker() const { return marker_.get(); }

    // Engine callback, on the save worker.
    void OnProgress(double done, double total) override;
    void OnStatus(int32_t) override {}
    bool ShouldContinue() override { return saveState_.load() != SaveState::CancelAsked; }

signals:
    // Every 500 ms while recording and not paused.
    void tick();
    // The capture ended by itself (its file took no more): once, within a
    // tenth of a second.
    void captureStopped();
    // From the save worker; connect queued (the default across threads).
    void saveProgress(int code, int percent);

private:
    bool prepareRecording();
    bool loadWatermark();
    void pauseLibraries();
    void stopLibraries();
    void deleteTempFiles();
    void removeWorkFolder();
    void fail(const QString& why);
    void moveWorker();
    void mixAndMuxWorker();
    bool moveFile(const QString& from, const QString& to);
    // On the save's worker: why it fails, the first reason kept.
    void noteSaveFailure(const QString& why);
    void setPercent(int percent);
    void finish(int state, int code);
    QString text(const char* key, const char* english) const;
    std::chrono::steady_clock::time_point now() const;

    QString libraryFolder_;
    TranscribeUi* ui_;
    QString languageFile_;
    platform::RecorderLibraries libraries_;
    RecordingSettings record_{};
    VideoRecordSettings video_{};
    AudioRecordSettings audio_{};
    RecordPicture watermark_{};
    std::unique_ptr<std::uint8_t[]> watermarkPixels_;
    KerboVE::KerboVEVideoEncoder* encoder_ = nullptr;
    QTimer timer_;
    QTimer stopWatch_; // notices a capture that stopped by itself
    bool captureStopped_ = false;
    QString stopCause_;
    Clock clock_;
    std::chrono::steady_clock::time_point started_{}, pausedAt_{};
    std::chrono::steady_clock::duration pausedTotal_{};

    QRect region_;
    int destX_ = 0, destY_ = 0;
    QRect monitorArea_;
    bool done_ = true;
    bool paused_ = false;
    std::atomic<bool> saving_{false};
    bool webcam_ = false;
    bool systemAudio_ = false, microphone_ = false, audio_on_ = false;
    bool promptFileName_ = false;
    bool screensaver_ = false;
    bool librariesReady_ = false;
    bool captureInitialised_ = false;
    bool moveByCopy_ = false;
    int microphoneDevice_ = -1;
    unsigned monitorCount_ = 1;
    bool useGpu_ = true;
    int gpuType_ = 1;
    int frameRateChoice_ = 2;
    QString tempFolder_, outputFolder_, workFolder_;
    bool madeWorkFolder_ = false;
    // The adopted recording was killed while it ran: its sound is cut to
    // its picture's end before the save mixes it. The save worker's once
    // started.
    bool cutSoundToPicture_ = false;
    QString lastError_;
    // Filled by the save's worker, read by the window.
    mutable std::mutex keptLock_;
    QStringList keptFiles_;
    QString saveFailure_;

    std::unique_ptr<CMaskWnd> marker_;
    std::atomic<int> saveState_{SaveState::Move};
    std::atomic<int> percent_{0};
    std::thread worker_;
};

} // namespace recorder
