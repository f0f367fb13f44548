#include "recorder/CTranscribe.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaInfo.h"
#include "engine/KerboVEOptions.h"
#include "engine/KerboVEStreamInfo.h"
#include "engine/RecordingSound.h"
#include "platform/AtomicFile.h"
#include "platform/Trace.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/RecorderOptionGroups.h"
#include "recorder/RecorderTexts.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recorder {

namespace {

void setString(RecordString* slot, const QString& text)
{
    const std::u16string u = text.toStdU16String();
    AssignRecordString(slot, text.isEmpty() ? nullptr : u.data(), u.size());
}

QString stringOf(const char16_t* s) { return QString::fromUtf16(s, qsizetype(RecordStringLength(s))); }

constexpr const char* kTranscribeSection = "TranscribeDlg";
constexpr qint64 kCopyBlock = 256 * 1024;

} // namespace

bool PlaceBesideRegion(const QRect& window, const QRect& region, const QRect& monitor, QPoint* topLeft)
{
    // Right and bottom edges exclusive, as the region's own numbers are.
    const int w = window.width(), h = window.height();
    const int rRight = region.x() + region.width(), rBottom = region.y() + region.height();
    const int mRight = monitor.x() + monitor.width(), mBottom = monitor.y() + monitor.height();
    const int left = region.x() + w > mRight ? rRight - w : region.x();
    if (mBottom - rBottom >= h)
        *topLeft = QPoint(left, rBottom);
    else if (region.y() - monitor.y() >= h)
        *topLeft = QPoint(left, region.y() - h);
    else if (region.x() - monitor.x() >= w)
        *topLeft = QPoint(region.x() - w, region.y());
    else if (mRight - rRight >= w)
        *topLeft = QPoint(rRight, region.y());
    else
        return false;
    return true;
}

QString AutomaticCaptureName(const QString& folder, const QString& baseName)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // Bounded: a folder holding a million captures gets no name.
    for (int n = 1; n < 1000000; ++n) {
        const QString path = dir.filePath(QStringLiteral("%1-%2.mp4").arg(baseName).arg(n));
        if (!QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString NextFreeFileName(const QString& folder, const QString& baseName)
{
    const QDir dir(folder);
    const QString first = baseName + QStringLiteral(".mp4");
    if (folder.isEmpty() || !QFileInfo::exists(dir.filePath(first)))
        return first;
    for (int n = 2; n < 1000000; ++n) {
        const QString name = QStringLiteral("%1-%2.mp4").arg(baseName).arg(n);
        if (!QFileInfo::exists(dir.filePath(name)))
            return name;
    }
    return first;
}

namespace {

constexpr const char* kWorkFolderPrefix = "velmora-recorder-";
// Beside a kept video whose save failed: why, in UTF-8.
constexpr const char* kUnsavedSuffix = ".unsaved";
constexpr qint64 kUnsavedNoteBytes = 4096;
// Beside the video while its save runs: the file it is saved as. A
// recorder that ends meanwhile leaves it, and the next start says so.
constexpr const char* kSavingSuffix = ".saving";

bool isNote(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(kUnsavedSuffix)) || fileName.endsWith(QLatin1String(kSavingSuffix));
}

// Whether the process has ended and waits only to be reaped (or is being
// torn down): its id still answers a signal test, but it records nothing.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the program name, which is in parentheses and may
    // itself hold spaces and parentheses.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X' || state == 'x';
}

// Whether the process of that id is a recorder: the same program file.
bool recorderRunning(qint64 pid)
{
    if (pid == qint64(::getpid()))
        return true;
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM) || processEnded(pid))
        return false;
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // A process whose program cannot be read may be a recorder of another
    // user's: its folder is not touched.
    return exe.isEmpty() || exe == QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

qint64 sizeOf(const QString& path) { return path.isEmpty() ? 0 : QFileInfo(path).size(); }

// A WAV file with more than its header. The sound library writes beside
// its placeholder and renames at the end: a killed one leaves the sound in
// the ".part" file (its header counting no samples, which readers take as
// "up to the end"), which then takes the placeholder's name.
bool soundHeld(const QString& file)
{
    if (sizeOf(file) > 44)
        return true;
    const QString part = file + QStringLiteral(".part");
    const QByteArray from = QFile::encodeName(part), to = QFile::encodeName(file);
    return sizeOf(part) > 44 && ::rename(from.constData(), to.constData()) == 0;
}

QString soundWithData(const QDir& dir, const QString& pattern)
{
    for (const QFileInfo& f : dir.entryInfoList({pattern}, QDir::Files, QDir::Name))
        if (soundHeld(f.filePath()))
            return f.filePath();
    return {};
}

// Whether a work folder still holds a recording's data (one whose save
// failed earlier in the same run): then it stays for the next start.
bool holdsRecording(const QString& folder)
{
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (f.size() > 44 && !isNote(f.fileName()))
            return true;
    return false;
}

// A work folder and its files are the user's alone: what a recording
// holds is what was on the screen. A leftover gets the same, whatever the
// recorder that left it made it with.
void makePrivate(const QString& folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        ::chmod(QFile::encodeName(f.filePath()).constData(), 0600);
}

std::uint32_t le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

QByteArray le32Bytes(std::uint32_t v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// A killed recording's sound runs on past its picture by what the encoder
// still held when the process died; the sound is cut where the picture
// ends, so the saved file ends on both at once. The sound library's WAV
// file (its own 44-byte header) is cut in place, being the work folder's
// own and no result: cut and not yet given its sizes, its header counts
// "up to the end", which readers take. The seconds kept, or -1 when the
// file is not such a WAV or cannot be changed.
double cutSoundTo(const QString& path, double seconds)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return -1;
    const QByteArray h = f.read(44);
    if (h.size() < 44 || !h.startsWith("RIFF") || h.mid(8, 8) != "WAVEfmt " || h.mid(36, 4) != "data")
        return -1;
    const std::uint32_t rate = le32(h, 24);
    const int block = std::uint8_t(h[32]) | std::uint8_t(h[33]) << 8;
    if (rate == 0 || block == 0)
        return -1;
    const qint64 data = f.size() - 44;
    const qint64 wanted = qint64(std::floor(std::max(0.0, seconds) * rate)) * block;
    const qint64 keep = std::min({data - data % block, wanted, qint64(0xFFFFFFD0u)});
    if (keep < data && !f.resize(44 + keep))
        return -1;
    const bool ok = f.seek(4) && f.write(le32Bytes(std::uint32_t(36 + keep))) == 4 && f.seek(40) &&
                    f.write(le32Bytes(std::uint32_t(keep))) == 4 && f.flush() && ::fsync(f.handle()) == 0;
    return ok ? double(keep / block) / rate : -1;
}

// The picture's length of a video file, or 0 when it cannot be told.
double pictureSeconds(const QString& video)
{
    using namespace KerboVE;
    auto info = KerboVERef<KerboVEMediaInfo>::adopt(
        GetKerboVedioEngine(EngineModel::Preview)->OpenMediaInfo(video.toStdU16String(), true));
    KerboVEMediaVideoStream* stream = info ? info->GetVideoStream() : nullptr;
    const double seconds = stream ? stream->GetDuration() : 0;
    return seconds > 0 ? seconds : 0;
}

} // namespace

bool RemoveWorkFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.fileName().startsWith(QLatin1String(kWorkFolderPrefix)) || info.isSymLink() || !info.isDir())
        return false;
    return QDir(folder).removeRecursively();
}

QList<UnfinishedRecording> FindUnfinishedRecordings(const QString& tempFolder)
{
    QList<UnfinishedRecording> found;
    if (tempFolder.isEmpty())
        return found;
    const QDir temp(tempFolder);
    const QString prefix = QLatin1String(kWorkFolderPrefix);
    for (const QFileInfo& f : temp.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (f.isSymLink())
            continue;
        bool numbered = false;
        const qint64 pid = f.fileName().mid(prefix.size()).toLongLong(&numbered);
        if (!numbered || recorderRunning(pid))
            continue;
        const QDir dir(f.filePath());
        UnfinishedRecording r;
        r.folder = f.filePath();
        makePrivate(r.folder);
        // The video with the most data (an earlier start of the same run
        // may have left an empty placeholder).
        for (const QFileInfo& v : dir.entryInfoList({QStringLiteral("~temp-*.mp4")}, QDir::Files, QDir::Name))
            if (v.size() > r.bytes) {
                r.video = v.filePath();
                r.bytes = v.size();
                r.started = v.birthTime().isValid() ? v.birthTime() : v.lastModified();
            }
        if (r.video.isEmpty()) {
            RemoveWorkFolder(r.folder);
            continue;
        }
        QFile note(r.video + QLatin1String(kUnsavedSuffix));
        if (note.open(QIODevice::ReadOnly)) {
            r.saveFailed = true;
            r.saveFailure = QString::fromUtf8(note.read(kUnsavedNoteBytes)).trimmed();
        }
        QFile saving(r.video + QLatin1String(kSavingSuffix));
        if (saving.open(QIODevice::ReadOnly)) {
            r.saveInterrupted = true;
            r.saveTarget = QString::fromUtf8(saving.read(kUnsavedNoteBytes)).trimmed();
        }
        r.microphone = soundWithData(dir, QStringLiteral("~temp-*-microphone.wav"));
        r.system = soundWithData(dir, QStringLiteral("~temp-*-system.wav"));
        r.bytes += sizeOf(r.microphone) + sizeOf(r.system);
        found.append(r);
    }
    return found;
}

QString RecoveryQuestion(const UnfinishedRecording& leftover, const QString& languageFile)
{
    const QString section = QStringLiteral("PixaltoCapture");
    const QString when = QLocale().toString(leftover.started, QLocale::ShortFormat);
    const QString megabytes = QString::number(double(leftover.bytes) / (1024.0 * 1024.0), 'f', 1);
    if (leftover.saveInterrupted && !leftover.saveFailed) {
        const QString target = leftover.saveTarget.isEmpty() ? QStringLiteral("?") : leftover.saveTarget;
        return LoadLanguageString(section, QStringLiteral("IDS_MESSAGE_RECOVER_SAVING"),
                                  QStringLiteral("A recording of %1 was being saved as %3 when the recorder ended "
                                                 "(%2 MB were recorded). Do you want to save it now?\nCancel deletes "
                                                 "it."),
                                  languageFile)
            .arg(when, megabytes, target);
    }
    if (!leftover.saveFailed)
        return LoadLanguageString(section, QStringLiteral("IDS_MESSAGE_RECOVER_RECORDING"),
                                  QStringLiteral("A recording of %1 did not finish (%2 MB were recorded). Do you want "
                                                 "to save it?\nCancel deletes it."),
                                  languageFile)
            .arg(when, megabytes);
    QString question = LoadLanguageString(section, QStringLiteral("IDS_MESSAGE_RECOVER_UNSAVED"),
                                          QStringLiteral("A recording of %1 could not be saved and was kept (%2 MB). "
                                                         "Do you want to save it now?"),
                                          languageFile)
                           .arg(when, megabytes);
    if (!leftover.saveFailure.isEmpty())
        question += QLatin1Char('\n') + LoadLanguageString(section, QStringLiteral("IDS_MESSAGE_RECOVER_UNSAVED_REASON"),
                                                           QStringLiteral("The save failed: %1"), languageFile)
                                             .arg(leftover.saveFailure);
    return question + QLatin1Char('\n') +
           LoadLanguageString(section, QStringLiteral("IDS_MESSAGE_RECOVER_CANCEL"), QStringLiteral("Cancel deletes it."),
                              languageFile);
}

QString CaptureStopReasonText(int error, const QString& languageFile)
{
    if (error == ENOSPC || error == EFBIG || error == EDQUOT)
        return LoadLanguageString(QString::fromLatin1(kTranscribeSection), QStringLiteral("IDS_MESSAGE_DISK_FULL"),
                                  QStringLiteral("the disk is full"), languageFile);
    if (error == 0)
        return LoadLanguageString(QString::fromLatin1(kTranscribeSection), QStringLiteral("IDS_MESSAGE_CAPTURE_ENDED"),
                                  QStringLiteral("the capture ended"), languageFile);
    return QString::fromLocal8Bit(std::strerror(error));
}

TranscribeUi::Answer QtTranscribeUi::Ask(const QString& text)
{
    int result = dialogresult::IDCLOSE;
    if (boxes_) {
        result = boxes_->ShowMessage(parent_, text, CMyMessageBox::OkCancel, CMyMessageBox::WarningIcon);
    } else {
        CMyMessageBox box(parent_, languageFile_);
        box.SetText(text);
        box.SetStyle(CMyMessageBox::OkCancel, CMyMessageBox::WarningIcon);
        result = box.exec();
    }
    // Only the buttons answer: a box closed otherwise chose neither.
    if (result == dialogresult::IDOK)
        return Answer::Ok;
    return result == dialogresult::IDCANCEL ? Answer::Cancel : Answer::Closed;
}

void QtTranscribeUi::ShowMessage(const QString& text)
{
    if (boxes_) {
        boxes_->ShowMessage(parent_, text, CMyMessageBox::OkOnly, CMyMessageBox::ErrorIcon);
        return;
    }
    CMyMessageBox box(parent_, languageFile_);
    box.SetText(text);
    box.SetStyle(CMyMessageBox::OkOnly, CMyMessageBox::ErrorIcon);
    box.exec();
}

QString QtTranscribeUi::ChooseSavePath(const QString& title, const QString& folder, const QString& fileName,
                                       const QString& filter)
{
    QFileDialog dialog(parent_, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("mp4"));
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

CTranscribe::CTranscribe(QString libraryFolder, TranscribeUi* ui, QString languageFile, QObject* parent)
    : QObject(parent), libraryFolder_(std::move(libraryFolder)), ui_(ui), languageFile_(std::move(languageFile)),
      libraries_(libraryFolder_)
{
    record_.Video = &video_;
    record_.Audio = &audio_;
    pthread_mutex_init(&video_.RegionLock, nullptr);
    record_.AudioEnabled = 1;
    record_.WebcamSize = 10;
    record_.WebcamPosition = 9;
    record_.CaptionPosition = 1;
    record_.WatermarkPosition = 1;
    record_.WatermarkOpacity = 100;
    record_.TimeStampPosition = 1;
    record_.CaptionTextColor = record_.TimeStampTextColor = 0x0000FF00;
    record_.MonitorCount = 1;
    audio_.InputDevice = -1;
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (!paused_)
            emit tick();
    });
    // The capture stops by itself when its file takes no more; the user is
    // told at once, not at the next elapsed-time tick.
    stopWatch_.setInterval(100);
    connect(&stopWatch_, &QTimer::timeout, this, [this] {
        if (done_ || !librariesReady_ || captureStopped_ || video_.State.load() != 3)
            return;
        captureStopped_ = true;
        stopWatch_.stop();
        emit captureStopped();
    });
}

CTranscribe::~CTranscribe()
{
    // Never asks: a pending recording is stopped and its files deleted (the
    // main window asks before it destroys), a running save is waited for.
    if (!done_) {
        done_ = true;
        timer_.stop();
        stopLibraries();
        deleteTempFiles();
    }
    if (worker_.joinable())
        worker_.join();
    marker_.reset();
    if (libraries_.FreeVideo && captureInitialised_)
        libraries_.FreeVideo();
    libraries_.unload();
    if (encoder_)
        encoder_->Release();
    removeWorkFolder();
    FreeRecordString(&record_.TempFolder);
    FreeRecordString(&record_.TargetPath);
    FreeRecordString(&record_.CaptionText);
    FreeRecordString(&record_.WatermarkFile);
    FreeRecordString(&video_.TempVideoPath);
    FreeRecordString(&audio_.MicrophoneFile);
    FreeRecordString(&audio_.SystemAudioFile);
    pthread_mutex_destroy(&video_.RegionLock);
}

void CTranscribe::SetCaption(bool on, const FontRecord& font, const QString& text, int position,
                             std::uint32_t textColor, std::uint32_t backColor, bool transparent)
{
    if (text.isEmpty())
        return;
    record_.CaptionEnabled = on;
    record_.CaptionFont = font;
    setString(&record_.CaptionText, text);
    record_.CaptionPosition = position;
    record_.CaptionTextColor = textColor;
    record_.CaptionBackColor = backColor;
    record_.CaptionTransparent = transparent;
}

void CTranscribe::SetTimeStamp(bool on, const FontRecord& font, int position, std::uint32_t textColor,
                               std::uint32_t backColor, bool transparent)
{
    record_.TimeStampEnabled = on;
    record_.TimeStampFont = font;
    record_.TimeStampPosition = position;
    record_.TimeStampTextColor = textColor;
    record_.TimeStampBackColor = backColor;
    record_.TimeStampTransparent = transparent;
}

void CTranscribe::SetWatermark(bool on, int position, const QString& file, int opacity)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    record_.WatermarkEnabled = on;
    record_.WatermarkPosition = position;
    setString(&record_.WatermarkFile, file);
    record_.WatermarkOpacity = opacity;
}

void CTranscribe::SetWebcam(bool on, RecordFrameCallback callback, void* user, int position, int size)
{
    webcam_ = on;
    record_.FrameCallback = callback;
    record_.FrameCallbackUser = user;
    record_.WebcamPosition = position;
    // The overlay is a share of the frame: more than all of it, or nothing,
    // would write outside the frame.
    record_.WebcamSize = std::clamp(size, 1, 100);
}

void CTranscribe::SetDeviceLostQuery(RecordDeviceLostQuery query, void* user)
{
    record_.DeviceLostQuery = query;
    record_.DeviceLostQueryUser = user;
}

void CTranscribe::SetRegion(int left, int top, int width, int height, int destX, int destY)
{
    region_ = QRect(left, top, width, height);
    destX_ = destX;
    destY_ = destY;
}

void CTranscribe::SetGpu(bool use, int type)
{
    useGpu_ = use;
    if (use)
        gpuType_ = type;
}

void CTranscribe::SetEncoder(KerboVE::KerboVEVideoEncoder* encoder)
{
    if (encoder_)
        encoder_->Release();
    encoder_ = encoder;
}

QString CTranscribe::text(const char* key, const char* english) const
{
    return LoadLanguageString(QString::fromLatin1(kTranscribeSection), QString::fromLatin1(key), QString::fromUtf8(english),
                              languageFile_);
}

std::chrono::steady_clock::time_point CTranscribe::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void CTranscribe::fail(const QString& why)
{
    lastError_ = why;
    platform::traceFailure(QStringLiteral("recorder: ") + why);
}

bool CTranscribe::loadWatermark()
{
    QImage picture;
    if (!picture.load(stringOf(record_.WatermarkFile)))
        return false;
    picture = picture.convertToFormat(QImage::Format_ARGB32); // B, G, R, A in memory
    const int stride = picture.width() * 4;
    watermarkPixels_ = std::make_unique<std::uint8_t[]>(std::size_t(stride) * std::size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(watermarkPixels_.get() + std::size_t(y) * std::size_t(stride), picture.constScanLine(y),
                    std::size_t(stride));
    watermark_ = {picture.width(), picture.height(), stride, watermarkPixels_.get()};
    record_.WatermarkImage = &watermark_;
    return true;
}

bool CTranscribe::prepareRecording()
{
    audio_on_ = systemAudio_ || microphone_;
    cutSoundToPicture_ = false;
    done_ = false;
    paused_ = false;
    lastError_.clear();
    stopCause_.clear();

    // The libraries write only into a folder of this run's own, so cleaning
    // up never touches what the user keeps in the chosen folder.
    if (tempFolder_.isEmpty()) {
        fail(QStringLiteral("no temporary folder is set"));
        return false;
    }
    workFolder_ = QDir(tempFolder_).filePath(QStringLiteral("velmora-recorder-%1").arg(::getpid()));
    if (!QFileInfo(workFolder_).isDir()) {
        if (!QDir().mkpath(workFolder_)) {
            fail(QStringLiteral("the folder %1 cannot be made").arg(workFolder_));
            return false;
        }
    }
    // An earlier run of the same id may have left it open to others.
    ::chmod(QFile::encodeName(workFolder_).constData(), 0700);
    // This run's own (the name holds its process id): it goes once it holds
    // nothing to recover.
    madeWorkFolder_ = true;

    FreeRecordString(&record_.TargetPath);
    setString(&record_.TempFolder, workFolder_);
    video_.State.store(0);
    video_.StopReason.store(0);
    video_.StopTickMs.store(0);
    audio_.reset = 0;
    record_.reserved4 = 0;

    record_.WatermarkImage = nullptr;
    if (RecordStringLength(record_.WatermarkFile) == 0)
        record_.WatermarkEnabled = 0;
    else if (record_.WatermarkEnabled && !loadWatermark())
        record_.WatermarkEnabled = 0;
    record_.UseEngineEncoder = 1;
    record_.DrawPictureOverlay = 0;

    // Encoded frames need an even width.
    if (region_.width() & 1)
        region_.setWidth(region_.width() - 1);
    pthread_mutex_lock(&video_.RegionLock);
    video_.RegionLeft = region_.x();
    video_.RegionTop = region_.y();
    pthread_mutex_unlock(&video_.RegionLock);
    video_.DestX = destX_;
    video_.DestY = destY_;
    video_.Width = region_.width();
    video_.Height = region_.height();
    video_.AviRate = 200;
    video_.AviQuality = 7000;
    video_.AviFramePeriod = 5;
    video_.AviScale = 1;
    video_.AviCompressor = 0;
    video_.FramesPerSecond = CInputOptions::FrameRateOfIndex(frameRateChoice_);
    video_.UseGpu = useGpu_;
    video_.GpuType = std::uint32_t(gpuType_);

    audio_.Channels = 2;
    audio_.BitsPerSample = 16;
    audio_.SamplesPerSecond = 48000;
    audio_.Interleave = 1;
    audio_.InterleaveEvery = 100;
    audio_.InterleaveInFrames = 0;
    audio_.SystemAudio = systemAudio_;
    audio_.Microphone = microphone_;
    audio_.SystemAudioUnusable = 0;
    audio_.InputDevice = microphoneDevice_;

    record_.AudioEnabled = audio_on_;
    record_.FrameCallbackEnabled = webcam_;
    record_.MonitorCount = monitorCount_;

    QString why;
    if (!libraries_.loadCapture(&why) || !libraries_.loadAudio(&why)) {
        fail(why);
        return false;
    }
    const std::int32_t rc = libraries_.InitVideo(&record_);
    captureInitialised_ = true;
    if (rc != VorcapOk) {
        fail(QStringLiteral("the capture library refused the recording (%1)").arg(rc));
        return false;
    }
    if (libraries_.InitAudio(&record_) != 0) {
        fail(QStringLiteral("the audio library refused the recording"));
        return false;
    }
    librariesReady_ = true;
    return true;
}

bool CTranscribe::StartRecording()
{
    if (!done_ || saving_)
        return false;
    if (!prepareRecording()) {
        // Nothing runs: the recording is not pending and its files go.
        done_ = true;
        deleteTempFiles();
        return false;
    }
    if (!encoder_)
        encoder_ = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Encoder)->CreateVideoEncoder();
    // The capture library takes the encoder's reference over with the record.
    record_.Encoder = std::exchange(encoder_, nullptr);
    if (libraries_.StartVideo() != VorcapOk) {
        fail(QStringLiteral("the capture could not start"));
        done_ = true;
        stopLibraries();
        deleteTempFiles();
        return false;
    }
    if (audio_on_)
        libraries_.StartAudio();
    started_ = now();
    // On the wall clock, so that a desktop run can tell what a killed
    // recorder had counted.
    if (platform::traceEnabled())
        platform::trace(QStringLiteral("recorder: counting the recorded time from %1 s since the epoch")
                            .arg(QString::number(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 'f', 3)));
    pausedTotal_ = {};
    timer_.start();
    captureStopped_ = false;
    stopWatch_.start();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        marker_ = std::make_unique<CMaskWnd>();
        if (!monitorArea_.isEmpty())
            marker_->SetBounds(monitorArea_);
        marker_->Create(region_);
        marker_->AttachVideoSettings(&video_);
    }
    return true;
}

void CTranscribe::pauseLibraries()
{
    if (!librariesReady_)
        return;
    libraries_.PauseVideo();
    if (audio_on_)
        libraries_.PauseAudio();
}

void CTranscribe::TogglePause()
{
    if (done_)
        return;
    paused_ = !paused_;
    if (paused_)
        pausedAt_ = now();
    else
        pausedTotal_ += now() - pausedAt_;
    pauseLibraries();
}

void CTranscribe::stopLibraries()
{
    if (!librariesReady_)
        return;
    librariesReady_ = false;
    if (audio_on_)
        libraries_.StopAudio();
    libraries_.StopVideo();
    libraries_.WaitVideo();
    libraries_.WaitAudio();
}

bool CTranscribe::SystemAudioGap(double* since) const
{
    if (done_ || !librariesReady_ || !audio_on_ || !libraries_.SystemAudioGap)
        return false;
    return libraries_.SystemAudioGap(since) != 0;
}

bool CTranscribe::SystemAudioReturn(double* at) const
{
    if (done_ || !librariesReady_ || !audio_on_ || !libraries_.SystemAudioReturn)
        return false;
    return libraries_.SystemAudioReturn(at) != 0;
}

double CTranscribe::GetElapsedSeconds() const
{
    if (started_ == std::chrono::steady_clock::time_point{})
        return 0;
    const auto end = paused_ ? pausedAt_ : now();
    return std::chrono::duration<double>(end - started_ - pausedTotal_).count();
}

bool CTranscribe::DeleteRecording()
{
    if (done_)
        return false;
    const bool pausedHere = !paused_;
    if (pausedHere)
        TogglePause();
    if (!ui_ || !ui_->Confirm(text("IDS_DELETE_MESSAGE", "Do you want to delete?"))) {
        if (pausedHere && paused_)
            TogglePause();
        return false;
    }
    timer_.stop();
    done_ = true;
    stopLibraries();
    deleteTempFiles();
    marker_.reset();
    return true;
}

bool CTranscribe::DeleteIfRecording() { return done_ ? true : DeleteRecording(); }

void CTranscribe::deleteTempFiles()
{
    for (const RecordString s : {video_.TempVideoPath, audio_.MicrophoneFile, audio_.SystemAudioFile}) {
        const QString path = stringOf(s);
        if (!path.isEmpty() && QFileInfo::exists(path))
            QFile::remove(path);
    }
}

void CTranscribe::removeWorkFolder()
{
    // Files kept after a failed save stay where they are (the next start
    // offers them); a finished recording's folder goes with whatever the
    // libraries left in it.
    if (!madeWorkFolder_ || workFolder_.isEmpty() || holdsRecording(workFolder_))
        return;
    RemoveWorkFolder(workFolder_);
}

QStringList CTranscribe::KeptFiles() const
{
    const std::lock_guard<std::mutex> guard(keptLock_);
    return keptFiles_;
}

QString CTranscribe::SaveFailureMessage() const
{
    const QStringList keptFiles = KeptFiles();
    QString message = keptFiles.isEmpty()
                          ? text("IDS_MESSAGE_SAVE_FAILED", "The recording could not be saved as %1.").arg(TargetPath())
                          : text("IDS_MESSAGE_SAVE_FAILED_KEPT",
                                 "The recording could not be saved as %1. Its files are kept:\n%2")
                                .arg(TargetPath(), keptFiles.join(QLatin1Char('\n')));
    // The reason every time: a kept recording saved again at the next
    // start has no stopped capture to tell of.
    const QString reason = SaveFailureReason();
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + text("IDS_MESSAGE_SAVE_FAILED_REASON", "The reason: %1.").arg(reason);
    const QString cause = StopCause();
    if (!cause.isEmpty())
        message = text("IDS_MESSAGE_CAPTURE_STOPPED", "The recording stopped: %1.").arg(cause) + QLatin1Char('\n') +
                  message;
    return message;
}

QString CTranscribe::StopCause() const
{
    if (!stopCause_.isEmpty())
        return stopCause_;
    return captureStopped_ ? CaptureStopReasonText(CaptureStopReason(), languageFile_) : QString();
}

QString CTranscribe::TargetPath() const { return stringOf(record_.TargetPath); }

bool CTranscribe::AdoptUnfinished(const UnfinishedRecording& leftover)
{
    if (!done_ || saving_ || leftover.video.isEmpty())
        return false;
    workFolder_ = leftover.folder;
    madeWorkFolder_ = true;
    setString(&video_.TempVideoPath, leftover.video);
    setString(&audio_.MicrophoneFile, leftover.microphone);
    setString(&audio_.SystemAudioFile, leftover.system);
    microphone_ = !leftover.microphone.isEmpty();
    systemAudio_ = !leftover.system.isEmpty();
    audio_on_ = microphone_ || systemAudio_;
    audio_.Microphone = microphone_;
    audio_.SystemAudio = systemAudio_;
    audio_.SystemAudioUnusable = 0;
    // A recording that never stopped has sound past its picture's end; one
    // that stopped (its save failed or was cut short) ended on both.
    cutSoundToPicture_ = !leftover.saveFailed && !leftover.saveInterrupted;
    librariesReady_ = false;
    paused_ = false;
    done_ = false;
    return true;
}

bool CTranscribe::SaveRecording(bool discardOnCancel, bool ask)
{
    if (done_ || saving_)
        return false;
    const bool pausedHere = !paused_;
    if (pausedHere)
        TogglePause();
    auto resume = [&] {
        if (pausedHere && paused_)
            TogglePause();
    };

    QString path;
    if (promptFileName_ && ask) {
        const QString filter = text("IDS_STATIC_TRANSCRIBE_SAVE_FILTER", "MPEG-4 Video Files") +
                               QStringLiteral(" (*.mp4)");
        // Enter on the offered name never replaces an earlier recording.
        const QString name = NextFreeFileName(outputFolder_, text("IDS_STATIC_TRANSCRIBE_SAVE_FILE_NAME", "Recorder"));
        path = ui_ ? ui_->ChooseSavePath(text("IDS_STATIC_TRANSCRIBE_SAVE_TITLE", "Save File"), outputFolder_, name,
                                         filter)
                   : QString();
        if (path.isEmpty() && !discardOnCancel) {
            resume();
            return false;
        }
        if (!path.isEmpty())
            outputFolder_ = QFileInfo(path).absolutePath();
    }
    // The device is gone and the dialog was cancelled: the recording is kept
    // under the automatic name rather than thrown away unasked.
    if (path.isEmpty())
        path = AutomaticCaptureName(outputFolder_, text("IDS_STATIC_TRANSCRIBE_SAVE_DEFAULT_NAME", "Capture"));
    if (path.isEmpty()) {
        if (ui_)
            ui_->ShowMessage(text("IDS_MESSAGE_UNKNOWN_ERROR",
                                  "Pixalto Velmora Video Recorder encountered an unknown error while saving this "
                                  "file."));
        fail(QStringLiteral("there is no file to save the recording to"));
        resume();
        return false;
    }

    stopLibraries();
    timer_.stop();
    stopWatch_.stop();
    if (marker_) {
        // The capture has ended: nothing reads the record's origin any more.
        marker_->AttachVideoSettings(nullptr);
        marker_->hide();
    }
    done_ = true;
    saving_ = true;
    {
        const std::lock_guard<std::mutex> guard(keptLock_);
        keptFiles_.clear();
        saveFailure_.clear();
    }
    setString(&record_.TargetPath, path);
    percent_.store(0);
    // A sound library that could not finish its file (a full disk) left
    // the sound beside it.
    for (const RecordString sound : {audio_.MicrophoneFile, audio_.SystemAudioFile})
        if (RecordStringLength(sound))
            soundHeld(stringOf(sound));
    // A sound file without sound is no reason to lose the picture.
    const bool mix = !MixInputFiles().isEmpty();
    const QString video = stringOf(video_.TempVideoPath);
    QString why;
    if (sizeOf(video) > 0 &&
        !platform::writePrivateFileAtomically(video + QLatin1String(kSavingSuffix), path.toUtf8(), &why))
        platform::traceWarning(QStringLiteral("recorder: the recording being saved is not marked so: %1").arg(why));
    saveState_.store(mix ? SaveState::MixAndMux : SaveState::Move);
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread([this, mix] { mix ? mixAndMuxWorker() : moveWorker(); });
    return true;
}

void CTranscribe::CancelSave()
{
    int state = saveState_.load();
    while (state < SaveState::CancelAsked && !saveState_.compare_exchange_weak(state, SaveState::CancelAsked)) {
    }
}

void CTranscribe::setPercent(int percent)
{
    if (percent <= percent_.load())
        return;
    percent_.store(percent);
    emit saveProgress(SaveEnd::Progress, percent);
}

void CTranscribe::OnProgress(double done, double total)
{
    if (done < 0 || total <= 0)
        return;
    const int state = saveState_.load();
    const int part = int(std::min(done, total) * 50 / total);
    if (state == SaveState::Mixing)
        setPercent(part);
    else if (state == SaveState::Muxing)
        setPercent(part + 50);
}

void CTranscribe::finish(int state, int code)
{
    // The save has ended, whichever way: nothing is being saved any more.
    if (const QString video = stringOf(video_.TempVideoPath); !video.isEmpty())
        QFile::remove(video + QLatin1String(kSavingSuffix));
    if (code == SaveEnd::Done || code == SaveEnd::Cancelled) {
        deleteTempFiles();
        // Nothing of the recording is left to recover.
        removeWorkFolder();
    } else {
        // The recording is not lost: its files stay for the user. Empty
        // placeholders hold nothing and are not named.
        for (const RecordString s : {video_.TempVideoPath, audio_.MicrophoneFile, audio_.SystemAudioFile}) {
            const QString p = stringOf(s);
            if (sizeOf(p) > 0) {
                const std::lock_guard<std::mutex> guard(keptLock_);
                keptFiles_.append(p);
            } else if (!p.isEmpty()) {
                QFile::remove(p);
            }
        }
        // The next start offers it as a recording that was not saved, with
        // why, not as one that did not finish.
        const QString video = stringOf(video_.TempVideoPath);
        QString why;
        if (sizeOf(video) > 0
            && !platform::writePrivateFileAtomically(video + QLatin1String(kUnsavedSuffix),
                                              SaveFailureReason().left(int(kUnsavedNoteBytes / 4)).toUtf8(), &why))
            platform::traceWarning(QStringLiteral("recorder: the kept recording %1 is not marked as unsaved: %2")
                                       .arg(video, why));
    }
    saveState_.store(state);
    saving_ = false;
    emit saveProgress(code, percent_.load());
}

void CTranscribe::noteSaveFailure(const QString& why)
{
    const std::lock_guard<std::mutex> guard(keptLock_);
    if (saveFailure_.isEmpty())
        saveFailure_ = why;
}

QString CTranscribe::SaveFailureReason() const
{
    const std::lock_guard<std::mutex> guard(keptLock_);
    return saveFailure_;
}

bool CTranscribe::moveFile(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from), dst = QFile::encodeName(to);
    if (!moveByCopy_) {
        // rename replaces an older file only once the new one is whole.
        if (::rename(src.constData(), dst.constData()) == 0)
            return true;
        if (errno != EXDEV) {
            noteSaveFailure(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        noteSaveFailure(in.errorString());
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        noteSaveFailure(out.errorString());
        return false;
    }
    const qint64 total = std::max<qint64>(1, in.size());
    qint64 copied = 0;
    QByteArray block;
    for (;;) {
        if (!ShouldContinue()) {
            out.cancelWriting();
            return false;
        }
        block = in.read(kCopyBlock);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size()) {
            noteSaveFailure(out.errorString());
            out.cancelWriting();
            return false;
        }
        copied += block.size();
        setPercent(int(double(copied) * 100.0 / double(total)));
    }
    if (in.error() != QFileDevice::NoError) {
        noteSaveFailure(in.errorString());
        return false;
    }
    if (!ShouldContinue())
        return false;
    if (!out.commit()) {
        noteSaveFailure(out.errorString());
        return false;
    }
    in.close();
    QFile::remove(from);
    return true;
}

void CTranscribe::moveWorker()
{
    percent_.store(0);
    emit saveProgress(SaveEnd::Progress, 0);
    const QString from = stringOf(video_.TempVideoPath);
    if (from.isEmpty())
        noteSaveFailure(QStringLiteral("the recording has no video"));
    if (!from.isEmpty() && moveFile(from, TargetPath())) {
        setPercent(100);
        finish(SaveState::Done, SaveEnd::Done);
        return;
    }
    if (saveState_.load() == SaveState::CancelAsked)
        finish(SaveState::Cancelled, SaveEnd::Cancelled);
    else
        finish(SaveState::Failed, SaveEnd::Failed);
}

QStringList CTranscribe::MixInputFiles() const
{
    // The system sound is listed first.
    QStringList inputs;
    if (systemAudio_ && !audio_.SystemAudioUnusable && RecordStringLength(audio_.SystemAudioFile))
        inputs.append(stringOf(audio_.SystemAudioFile));
    if (microphone_ && RecordStringLength(audio_.MicrophoneFile))
        inputs.append(stringOf(audio_.MicrophoneFile));
    // Empty placeholders hold no sound to mix.
    inputs.erase(std::remove_if(inputs.begin(), inputs.end(), [](const QString& f) { return sizeOf(f) == 0; }),
                 inputs.end());
    return inputs;
}

void CTranscribe::mixAndMuxWorker()
{
    using namespace KerboVE;
    emit saveProgress(SaveEnd::Progress, 0);
    auto cancelledOr = [this](bool ok) {
        if (saveState_.load() == SaveState::CancelAsked)
            return SaveEnd::Cancelled;
        return ok ? SaveEnd::Done : SaveEnd::Failed;
    };
    auto advance = [this](int next) {
        int state = saveState_.load();
        return state != SaveState::CancelAsked && saveState_.compare_exchange_strong(state, next);
    };

    if (std::exchange(cutSoundToPicture_, false)) {
        const double picture = pictureSeconds(stringOf(video_.TempVideoPath));
        for (const QString& file : MixInputFiles()) {
            const double kept = picture > 0 ? cutSoundTo(file, picture) : -1;
            if (kept < 0)
                platform::traceWarning(QStringLiteral("recorder: the sound %1 is kept whole: the picture's length is "
                                                      "not known or the sound cannot be cut")
                                           .arg(file));
            else
                platform::trace(QStringLiteral("recorder: the unfinished recording's sound %1 ends with its picture "
                                               "at %2 s")
                                    .arg(file, QString::number(kept, 'f', 3)));
        }
    }
    std::vector<std::u16string> inputs;
    for (const QString& file : MixInputFiles())
        inputs.push_back(file.toStdU16String());
    const QString mixed = QDir(workFolder_).filePath(QStringLiteral("mixed-%1.aac").arg(::getpid()));

    auto runJob = [this](EngineModel::Enum model, KerboVEJobOption* option) {
        auto runner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(model)->GetJobRunner());
        runner->SetCallback(this);
        const bool ok = runner->Run(option);
        if (!ok) {
            const QString why = QString::fromStdString(runner->GetLastError());
            platform::traceFailure(QStringLiteral("recorder: save job failed: ") + why);
            noteSaveFailure(why);
        }
        return ok;
    };

    int end = SaveEnd::Failed;
    if (advance(SaveState::Mixing)) {
        auto option = KerboVERef<KerboVEMixAudioOption>::adopt(CreateMixAudioOption());
        auto info = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateRecordingSoundInfo());
        option->SetInputFiles(inputs);
        option->SetAudioInfo(info.get());
        option->SetSourceCodec(codecs::MP3);
        option->SetOutputPath(mixed.toStdU16String());
        if (inputs.empty())
            noteSaveFailure(QStringLiteral("the recording holds no sound to mix"));
        end = cancelledOr(!inputs.empty() && runJob(EngineModel::Preview, option.get()));
    } else {
        end = SaveEnd::Cancelled;
    }
    if (end == SaveEnd::Done) {
        setPercent(50);
        if (advance(SaveState::Muxing)) {
            auto option = KerboVERef<KerboVEMuxVideoAudioOption>::adopt(CreateMuxVideoAudioOption());
            auto video = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
            auto audio = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
            video->SetCodec(codecs::H264);
            audio->SetCodec(codecs::AAC);
            option->SetVideoFile(video_.TempVideoPath ? std::u16string(video_.TempVideoPath) : std::u16string());
            option->SetVideoCodec(codecs::H264);
            option->SetAudioFile(mixed.toStdU16String());
            option->SetAudioCodec(codecs::AAC);
            option->SetVideoInfo(video.get());
            option->SetAudioInfo(audio.get());
            option->SetContainer(codecs::MP4);
            // The engine writes beside the target and renames over it when
            // the file is whole.
            option->SetOutputPath(TargetPath().toStdU16String());
            end = cancelledOr(runJob(EngineModel::Encoder, option.get()));
        } else {
            end = SaveEnd::Cancelled;
        }
    }
    QFile::remove(mixed);
    if (end == SaveEnd::Done) {
        setPercent(100);
        finish(SaveState::Done, end);
    } else {
        finish(end == SaveEnd::Cancelled ? SaveState::Cancelled : SaveState::Failed, end);
    }
}

} // namespace recorder
