/*
 * Saves the current frame as a numbered PNG and tells the user about it. OnSnapshot drives the
 * command through SaveSnapshotFile, which reads the options, may ask about the drive, makes the
 * folder, picks a free name and has a service write the frame. Import and sound follow only once
 * the file is written, then OnSnapshot shows the message and the tooltip. The options are read in
 * short scopes that end before a box or service runs.
 */
#include "composition/SnapshotSaving.h"

#include "core/AppPaths.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "core/CWatermarkOptions.h"
#include "engine/KerboVEMediaSample.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cstring>

namespace {

// The longest sound a snapshot plays; a larger file is not read.
constexpr qint64 kMaxSoundBytes = qint64(KerboVE::AudioOutput::kBytesPerSecond) * 10;

// Builds the value from its highest byte down: 10 B1 02 00 gives 0x0002B110, which is 176400. The
// cast to an unsigned byte keeps values above 0x7F from spreading their sign. The caller makes
// sure that the bytes exist.
std::uint32_t readLe(const char* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}

// The samples of a WAV file in the output's format (16-bit stereo PCM at
// 44.1 kHz); empty for anything else.
QByteArray readOutputFormatWav(const QString& path)
{
    QFile f(path);
    // The size is tested before readAll, so a large file never fills memory. The 4096 bytes leave
    // room for headers beside the longest sound.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxSoundBytes + 4096)
        return {};
    const QByteArray all = f.readAll();
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE")
        return {};
    bool formatOk = false;
    qsizetype at = 12;
    // Each chunk starts with 8 bytes, its id and its size; with fewer left the walk ends, so the
    // header reads stay inside the file.
    while (at + 8 <= all.size()) {
        const QByteArray id = all.mid(at, 4);
        const qint64 size = readLe(all.constData() + at + 4, 4);
        const qsizetype body = at + 8;
        // Comparing with the bytes left keeps a damaged size from leading past the end. A file cut
        // short is refused, not played in part.
        if (size > all.size() - body)
            return {};
        if (id == "fmt " && size >= 16) {
            // Format tag, channels, rate and bits per sample lie at offsets 0, 2, 4 and 14; the 16
            // bytes required above cover them all.
            const char* p = all.constData() + body;
            formatOk = readLe(p, 2) == 1 && readLe(p + 2, 2) == std::uint32_t(KerboVE::AudioOutput::kChannels) &&
                       readLe(p + 4, 4) == std::uint32_t(KerboVE::AudioOutput::kRate) && readLe(p + 14, 2) == 16;
        } else if (id == "data") {
            // The format has to come before the data. A stereo frame of 16-bit samples takes 4
            // bytes, so any other remainder means a broken frame.
            if (!formatOk || size == 0 || size % 4 != 0)
                return {};
            return all.mid(body, qsizetype(size));
        }
        // Chunks are padded to an even length: a size of 5 moves on by 6.
        at = body + qsizetype(size) + (size & 1);
    }
    return {};
}

std::vector<platform::MountedVolume> systemMounts()
{
    std::vector<platform::MountedVolume> volumes;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        volumes.push_back({s.rootPath(), QString::fromLocal8Bit(s.device()), QString::fromLatin1(s.fileSystemType())});
    return volumes;
}

QString productCaption()
{
    return QStringLiteral("Velmora");
}

} // namespace

// The file is read and checked before the output is touched, so an unsuitable file leaves a sound
// still playing alone.
bool SnapshotSoundPlayer::Play(const QString& path)
{
    const QByteArray pcm = readOutputFormatWav(path);
    if (pcm.isEmpty())
        return false;
    // Close() leaves opened_ set, so the output itself is asked as well. Once open, it is kept for
    // the next snapshot.
    if (!opened_ || !output_.isOpen()) {
        std::string error;
        opened_ = output_.open(&error);
        if (!opened_)
            return false;
    }
    // Emptying the queue first makes a quick second snapshot start its sound at once instead of
    // waiting behind the first.
    output_.stop();
    output_.clearQueue();
    auto block = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        KerboVE::KerboVEMediaSample::makeSound(KerboVE::AudioOutput::kRate, KerboVE::AudioOutput::kChannels, 16,
                                               std::int64_t(pcm.size())));
    if (!block)
        return false;
    block->SetData(pcm.constData(), std::int64_t(pcm.size()));
    block->SetTime(0);
    output_.queue(block.get());
    output_.play(0);
    return true;
}

bool IsSnapshotWarnFolder(const QString& folder, const std::vector<platform::MountedVolume>& mounts,
                          const QString& sysfsRoot)
{
    // The list is built anew for each call, so the answer follows the mounts passed in.
    platform::DriveList drives(sysfsRoot);
    drives.Refresh(mounts);
    const int type = drives.TypeOfPath(folder);
    return type == platform::DriveNoRoot || type == platform::DriveRemote || type == platform::DriveRemovable;
}

// Gaps are filled: with Snapshot_0.png and Snapshot_2.png present the result is Snapshot_1.png.
// Nothing is created here.
QString NextSnapshotPath(const QString& folder, const QString& prefix)
{
    const QString base = QDir(folder).filePath(prefix + QLatin1Char('_'));
    for (int n = 0;; ++n) {
        const QString path = base + QString::number(n) + QStringLiteral(".png");
        if (!QFileInfo::exists(path))
            return path;
    }
}

CSnapshotSaver::CSnapshotSaver(SnapshotServices services) : services_(std::move(services))
{
    // Filled in once here, so Services() shows the path really used. The empty callbacks are
    // tested where they are called.
    if (services_.soundFile.isEmpty())
        services_.soundFile = QDir(AppPaths::ThemeFolder()).filePath(QStringLiteral("Sound/snapshot.wav"));
}

int CSnapshotSaver::runBox(CCustomMsgBox& box) const
{
    return services_.runMessageBox ? services_.runMessageBox(box) : box.DoModal();
}

// The last part asks whether to cancel, so Yes means that nothing is saved; a translation has to
// keep that sense.
QString CSnapshotSaver::WarningText()
{
    return LoadLangString(QStringLiteral("SnapshotWarning"), QStringLiteral("IDS_SNAPSHOT_WARNING1"),
                          QStringLiteral("To prevent poor performance or crashes, it is recommended that you avoid "
                                         "saving your Snapshots to a network or USB drive.")) +
           QStringLiteral("\n\n") +
           LoadLangString(QStringLiteral("SnapshotWarning"), QStringLiteral("IDS_SNAPSHOT_WARNING2"),
                          QStringLiteral("To change your Snapshot Location to your hard drive, go to Tools | Options "
                                         "| Snapshots.")) +
           QStringLiteral("\n\n") +
           LoadLangString(QStringLiteral("SnapshotWarning"), QStringLiteral("IDS_SNAPSHOT_WARNING3"),
                          QStringLiteral("Would you like to cancel this Snapshot in order to change your Snapshot "
                                         "Location to your hard drive?"));
}

QString CSnapshotSaver::SavedMessageText(const QString& path)
{
    // The language text is shown as it is, the path after it.
    return LoadLangString(QStringLiteral("PlayerToolBar"), QStringLiteral("IDS_SNAPSHOT_FRAME_CAPTURED"),
                          QStringLiteral("The captured file is saved to:")) +
           QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
}

bool CSnapshotSaver::SaveSnapshotFile(QWidget* parent, QString* outPath)
{
    // Reset first, so that LastSoundPlayed() does not report an earlier snapshot's sound when this
    // one fails.
    soundPlayed_ = false;
    if (!services_.saveCurrentFrame)
        return false;
    QString folder;
    int addToBin = 0;
    {
        // Without options the folder stays empty, and the save ends at the folder test below.
        auto options = LockOptions<CSnapshotOptions>();
        if (CSnapshotOptions* o = options.Get()) {
            folder = o->folder;
            addToBin = o->addToMediaBin;
        }
    }
    if (!folder.isEmpty()) {
        const auto mounts = services_.mounts ? services_.mounts() : systemMounts();
        if (IsSnapshotWarnFolder(folder, mounts, services_.sysfsRoot)) {
            CCustomMsgBox box(parent);
            box.caption = productCaption();
            box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
            box.icon = CSkinResources::MsgWarning() ? &CSkinResources::MsgWarning()->bitmap : nullptr;
            box.sizeOption = 2;
            box.showAgainCheck = 0;
            box.text = WarningText();
            // Any result other than Yes goes on with the save.
            if (runBox(box) == dialogresult::IDYES)
                return false;
        }
    }
    // mkpath also makes missing parents and succeeds when the folder is already there.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const QString prefix =
        LoadLangString(QStringLiteral("Menu"), QStringLiteral("IDS_TOOLS_MENU_SNAPSHOT"), QStringLiteral("Snapshot"));
    const QString path = NextSnapshotPath(folder, prefix);
    if (services_.saveCurrentFrame(path) != 1)
        return false;
    if (addToBin && services_.importToMediaBin)
        services_.importToMediaBin(path);
    if (outPath)
        *outPath = path;
    // A sound that cannot be played does not fail the snapshot; the file is already written.
    soundPlayed_ = sound_.Play(services_.soundFile);
    return true;
}

bool CSnapshotSaver::OnSnapshot(QWidget* parent, QPoint tipAnchor)
{
    QString path;
    if (!SaveSnapshotFile(parent, &path))
        return false;
    int showMessage = 0, addToBin = 0;
    {
        // Read again after the save, so changes made while the warning stood open count here.
        auto options = LockOptions<CSnapshotOptions>();
        if (CSnapshotOptions* o = options.Get()) {
            showMessage = o->showMessage;
            addToBin = o->addToMediaBin;
        }
    }
    if (showMessage) {
        CCustomMsgBox box(parent);
        box.caption = productCaption();
        box.buttonSet = CCustomMsgBox::MsgBoxOk;
        // It tells where the file went and asks nothing.
        box.icon = CSkinResources::MsgInfo() ? &CSkinResources::MsgInfo()->bitmap : nullptr;
        box.showAgainCheck = 1;
        box.text = SavedMessageText(path);
        runBox(box);
        // The tick in the box is stored as the option, so a ticked box keeps the message away from
        // the next snapshot on.
        auto options = LockOptions<CSnapshotOptions>();
        if (CSnapshotOptions* o = options.Get())
            o->showMessage = box.dontShowAgain ? 0 : 1;
    }
    if (addToBin && services_.showTip) {
        QString text = LoadLangString(QStringLiteral("PlayerToolBar"), QStringLiteral("IDS_SNAPSHOT_SAVED_MSG"),
                                      QStringLiteral("\"%1\" has been added to My Media."));
        // Older language files carry a printf place; it is never used as a format.
        text.replace(QStringLiteral("%s"), QStringLiteral("%1"));
        // Only the file name goes in, not its folder. A text without a place is shown unchanged,
        // as arg() would find nothing to replace.
        if (text.contains(QStringLiteral("%1")))
            text = text.arg(QFileInfo(path).fileName());
        services_.showTip(text, tipAnchor);
    }
    return true;
}
