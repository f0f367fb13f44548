#pragma once

#include "core/CAudioRecorderOptions.h"

#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"
#include "platform/AudioSources.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CMoButton;
class CMoComboBox;
class CMoSlider;
class CMoTimerStatic;
class CRoundButton;

// The sound format a microphone recording is made in: the options'.
using MicrophoneFormat = AudioRecorderFormat;

// The sound system and the outside recording library as the microphone
// pane uses them.  Everything is called on the UI thread; the level
// callback may run on any thread.
class IMicrophoneBackend {
public:
    virtual ~IMicrophoneBackend() = default;
    // The microphones (inputs that are not an output's monitor), in the
    // sound server's order.
    virtual std::vector<platform::AudioSource> Microphones() = 0;
    // Listens to one input; levels of 0 to 512 go to the callback.
    virtual bool OpenMeter(const QString& source, std::function<void(int level)> onLevel) = 0;
    virtual void CloseMeter() = 0;
    // Loads the recording library and starts recording the microphone of
    // that index (among Microphones()) into a file in the folder; false when
    // the library, one of its entry points or the device is missing.
    // aborted is read by the library while it records.
    virtual bool StartRecording(int microphone, const MicrophoneFormat& format, const QString& folder,
                                const std::atomic<int>* aborted) = 0;
    virtual void StopRecording() = 0;
    // Waits until the library has finished the file and gives its path; the
    // library is let go.  Empty when nothing was recorded.
    virtual QString FinishRecording() = 0;
    // Tells (on any thread) when inputs come or go; nothing arrives after
    // the backend is destroyed.
    virtual void WatchDevices(std::function<void()> changed) = 0;
};

// The backend over the sound server and libmervox.so, loaded by absolute
// path from the folder for each recording.
std::unique_ptr<IMicrophoneBackend> MakeMervoxMicrophoneBackend(const QString& libraryFolder);

// The microphone pane: the time of the recording, the input level, the
// microphone list with its refresh button, and start and stop.  Stopping
// asks where the WAV file goes and adds it to My Media.
class CAudioRecorderLibrarySubWnd final : public QWidget {
    Q_OBJECT
public:
    CAudioRecorderLibrarySubWnd(const LibraryServices& services, std::unique_ptr<IMicrophoneBackend> backend,
                                QWidget* parent);
    ~CAudioRecorderLibrarySubWnd() override;

    void FillDeviceList();
    void RefreshDevices();
    void OnDeviceSelected(int index);
    bool OpenLevelMeter();
    void CloseLevelMeter();
    // The meter could not listen: the list is shut and start cannot be
    // used until a refresh; forget drops the remembered microphone.
    void MeterFailed(bool forget);
    bool StartRecording();
    void StopAndSave();
    // The recording's microphone went away: the recording ends as a stop does.
    void OnDevicesChanged();
    // The elapsed time as the display shows it: minutes, seconds, hundredths.
    static QString TimeText(double seconds);

    bool IsRecording() const { return recording_; }
    bool MeterRunning() const { return meterRunning_; }
    int Level() const;
    const QString& LastSavedPath() const { return lastSavedPath_; }
    CMoComboBox* DeviceList() const { return deviceList_; }
    CMoTimerStatic* TimeDisplay() const { return timeDisplay_; }
    CRoundButton* StartButton() const { return startButton_; }
    CRoundButton* StopButton() const { return stopButton_; }
    CMoButton* RefreshButton() const { return refreshButton_; }
    // The elapsed time advanced by the timer (tests drive it).
    void OnTimer();

signals:
    void levelArrived(int level);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutControls();
    void setButtonsActive(bool active);
    bool saveRecording(const QString& recorded, const QString& target);

    LibraryServices services_;
    std::unique_ptr<IMicrophoneBackend> backend_;
    std::vector<platform::AudioSource> devices_;
    MicrophoneFormat format_;
    QString lastSavedPath_;
    QString rememberedDeviceName_;
    int currentDevice_ = -1;
    CMoTimerStatic* timeDisplay_ = nullptr;
    CMoSlider* levelMeter_ = nullptr;
    CMoComboBox* deviceList_ = nullptr;
    CRoundButton* startButton_ = nullptr;
    CRoundButton* stopButton_ = nullptr;
    CMoButton* refreshButton_ = nullptr;
    QRect meterRect_, listRect_;
    int bandShrink_ = 0;
    bool recording_ = false;
    bool meterRunning_ = false;
    std::atomic<int> aborted_{0};
    QElapsedTimer clock_;
    QTimer timer_;
    std::unique_ptr<QFont> timeFont_;
};

// The Audio Recorder tab: the pane under the page header.  The level meter
// listens only while the tab is the selected one; leaving the tab ends a
// recording as a stop does.
class CAudioRecorderWnd final : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    // backend null: the sound server and libmervox.so beside the program.
    CAudioRecorderWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr,
                      std::unique_ptr<IMicrophoneBackend> backend = nullptr);

    void Refresh() override;
    void Activate() override;
    void Deactivate() override;
    void Layout(const QRect& rect) override;

    CAudioRecorderLibrarySubWnd* Pane() const { return pane_; }

private:
    CAudioRecorderLibrarySubWnd* pane_ = nullptr;
};
