/*
 * Imports content packs in two stages: archives are unpacked into a temporary folder, then the
 * unpacked folders are checked and moved to their final place. ImportContentPackFiles does the
 * first stage and hands the folders that unpacked well to InstallContentPacks. That one sorts them
 * into new packs, upgrades and refusals, and runs the moves on a worker thread through runPackTask
 * behind a modal progress dialog. Refusals travel as PackRefusal values and become user text in
 * refusalText. One bad pack is reported and skipped while the rest of the batch goes on.
 * InstallContentPacks finishes by deleting the whole temporary folder, so nothing may be kept
 * there past that call.
 */
#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"

#include "core/AppWindows.h"
#include "core/CMultiLanguage.h"
#include "core/FileHelpers.h"
#include "dialogs/CLoadProgressDlg.h"
#include "library/CContentPackManager.h"
#include "library/CLibraryWnd.h"
#include "library/CTabPage.h"
#include "panels/CPropertyWnd.h"
#include "platform/Trace.h"
#include "platform/ZipArchive.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Posted to the main window once at least one upgrade has been moved; the receiver has to match
// this same number.
constexpr unsigned kRestartAfterPack = 1404;

// The key picks the string in the language file and the English text is passed along with it. The
// English is read as UTF-8, so it may hold non-ASCII characters; the key must be plain Latin-1.
QString packText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// Packs come from the web: what one may unpack to is bounded by what a pack
// of media needs; the unpacking itself bounds it by the room left.
platform::ZipLimits packZipLimits()
{
    platform::ZipLimits limits;
    limits.maxEntries = 20000;
    // The cast comes before the shift because 8 << 30 does not fit in a 32-bit int. refusalText
    // shifts back by 30 to print this as 8 GB, so keep the limit a whole multiple of 1 << 30 or
    // the message will round it down.
    limits.maxTotalBytes = std::uint64_t(8) << 30;
    return limits;
}

// The folder a pack file is unpacked into: its name without the extension,
// made a safe single folder name.
QString unpackFolderName(const QString& file, int index)
{
    // completeBaseName cuts only the last extension: "winter.v2.zip" gives "winter.v2". A name
    // that fails the check is replaced by its position in the batch, so the third file becomes
    // "pack-2".
    const QString name = QFileInfo(file).completeBaseName();
    return IsSafePackName(name) ? name : QStringLiteral("pack-%1").arg(index);
}

// Folds the archive reader's failures into the refusals the user is told about. Values without a
// case of their own, None included, become Other, which refusalText answers with its general
// "failed to import" text.
PackRefusal refusalOf(platform::ZipFailure failure)
{
    switch (failure) {
    case platform::ZipFailure::CannotOpen:
    case platform::ZipFailure::Damaged: return PackRefusal::DamagedArchive;
    case platform::ZipFailure::UnsafeName: return PackRefusal::UnsafeName;
    case platform::ZipFailure::NoSpace: return PackRefusal::NoSpace;
    case platform::ZipFailure::TooLarge: return PackRefusal::TooLarge;
    case platform::ZipFailure::CannotWrite: return PackRefusal::CannotWrite;
    default: return PackRefusal::Other;
    }
}

// What the user is told of a refused pack: why, then the file and the detail.
QString refusalText(PackRefusal refusal, const QString& file, const QString& detail)
{
    QString text;
    switch (refusal) {
    case PackRefusal::DamagedArchive:
        text = packText("IDS_WARNING_PACK_DAMAGED", "The Content Pack file is damaged or cannot be read.");
        break;
    case PackRefusal::NoManifest:
        text = packText("IDS_WARNING_PACK_NO_MANIFEST", "The file is not a Content Pack: it holds no manifest.");
        break;
    case PackRefusal::DamagedManifest:
        text = packText("IDS_WARNING_PACK_BAD_MANIFEST", "The Content Pack's manifest is damaged.");
        break;
    case PackRefusal::UnsafeName:
        text = packText("IDS_WARNING_PACK_UNSAFE_NAME",
                        "The Content Pack holds a file or folder name that would leave its folder.");
        break;
    case PackRefusal::NoSpace:
        text = packText("IDS_WARNING_PACK_NO_SPACE", "There is no space left on the disk to import the Content Pack.");
        break;
    case PackRefusal::TooLarge: {
        // The numbers are taken from the limits actually passed to the unpacking, so text and
        // check cannot drift apart. With the present values it reads "at most 20000 files and 8 GB
        // unpacked". A translation must keep %1 for the files and %2 for the size.
        const platform::ZipLimits limits = packZipLimits();
        text = packText("IDS_WARNING_PACK_TOO_LARGE",
                        "The Content Pack is larger than a pack may be: at most %1 files and %2 GB unpacked.")
                   .arg(limits.maxEntries)
                   .arg(limits.maxTotalBytes >> 30);
        break;
    }
    case PackRefusal::CannotWrite:
        text = packText("IDS_WARNING_PACK_CANNOT_WRITE", "The Content Pack could not be written to the disk.");
        break;
    default:
        text = packText("IDS_WARNING_INSTALLATION_FAILED", "Content Pack failed to import. Try to import again.");
        break;
    }
    // Only the last path component is shown. With "C:/in/a.zip" and the detail "bad entry" the
    // second paragraph is "a.zip: bad entry"; without a detail it is just "a.zip".
    const QString name = QFileInfo(file).fileName();
    if (name.isEmpty() && detail.isEmpty())
        return text;
    return text + QStringLiteral("\n\n") + (detail.isEmpty() ? name : name + QStringLiteral(": ") + detail);
}

} // namespace

// Returns false when no argument is an existing file or the temporary folder cannot be made. True
// means only that the batch was worked through: it is also returned when every archive was
// refused, since each refusal has been shown by then.
bool CMontaroFrame::ImportContentPackFiles(const QStringList& files)
{
    QStringList taken;
    // Folders and paths that do not exist are dropped without a message. The rest become absolute,
    // so later steps do not depend on the current directory.
    for (const QString& f : files)
        if (QFileInfo(f).isFile())
            taken << QFileInfo(f).absoluteFilePath();
    if (taken.isEmpty())
        return false;
    const QString temp = CContentPackManager::PackTempFolder();
    if (temp.isEmpty() || !QDir().mkpath(temp)) {
        showMessage(packText("IDS_WARNING_INSTALLATION_FAILED", "Content Pack failed to import. Try to import again."),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
        return false;
    }
    // Each file into a folder of its own name; a refused archive is said at
    // once, with why, and never reaches the install.
    QStringList unpacked;
    for (int i = 0; i < taken.size(); ++i) {
        const QString folder = temp + QLatin1Char('/') + unpackFolderName(taken[i], i);
        // Leftovers of an earlier run would otherwise mix with the files of this pack.
        DeleteDirectoryTree(folder);
        QString error;
        platform::ZipFailure failure = platform::ZipFailure::None;
        if (!platform::extractZipArchive(taken[i], folder, &error, packZipLimits(), &failure)) {
            platform::traceFailure(QStringLiteral("editor: content pack %1 not unpacked: %2").arg(taken[i], error));
            // A failed extraction may have written part of the files already, so the folder goes
            // before the user is told.
            DeleteDirectoryTree(folder);
            showMessage(refusalText(refusalOf(failure), taken[i], QString()), CCustomMsgBox::MsgBoxOk,
                        MessagePicture::Warning, this);
            continue;
        }
        unpacked << folder;
    }
    // Called even when the list is empty, because that call also removes the temporary folder.
    InstallContentPacks(unpacked);
    return true;
}

// Runs move on a worker thread while the dialog's modal loop keeps the window alive, and returns
// what move returned. As move runs off the GUI thread, it must not touch widgets. The percentages
// mark stages and do not measure the copying.
bool CMontaroFrame::runPackTask(const QString& title, const QString& text, const std::function<bool()>& move,
                                bool upgrade)
{
    CLoadProgressDlg dialog(this);
    dialog.title = title;
    const std::shared_ptr<LoadProgressLink> link = dialog.WorkerLink();
    const bool paced = pacedLoads_;
    bool result = false;
    // The dialog stays up a little however fast the move is, so the user
    // sees what happened.
    std::thread task([&, link] {
        auto pause = [paced](int ms) {
            if (paced)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
        if (upgrade)
            pause(200);
        link->SetProgress(text, 10);
        const bool moved = move();
        link->SetProgress(text, 55);
        pause(500);
        link->SetProgress(text, 75);
        pause(100);
        link->SetProgress(text, 100);
        pause(500);
        // Stored before the dialog is told to close, so the outcome is in place by the time the
        // modal loop ends.
        result = moved;
        link->Close();
    });
    dialog.DoModal();
    // Waits for the move to finish however DoModal came to return, and makes the worker's write to
    // result visible here.
    task.join();
    return result;
}

// Takes each folder through check, move and registration on its own, so a failure costs only that
// pack. Refreshing the library and telling the user are left until the whole batch is done.
void CMontaroFrame::InstallContentPacks(const QStringList& folders)
{
    CContentPackManager& packs = CContentPackManager::Instance();
    const QString temp = CContentPackManager::PackTempFolder();
    bool installed = false, upgraded = false;
    QStringList installedTitles;
    auto warn = [this](const char* key, const char* english) {
        showMessage(packText(key, english), CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
    };
    for (const QString& folder : folders) {
        QString title, packName, reason;
        PackRefusal refusal = PackRefusal::None;
        // Fills in the title, the pack name and, for a refusal, the reason. Only PackNew and
        // PackUpgrade go on to a move; every other status ends in one warning and the next folder.
        const int status = packs.PrepareUnpackedPack(folder, &title, &packName, &refusal, &reason);
        if (status != PackNew && status != PackUpgrade) {
            switch (status) {
            case 1:
                warn("IDS_WARNING_LANG_ERROR", "The Content Pack is in a different language than Pixalto Velmora.");
                break;
            case PackNeedsNewerProgram:
                warn("IDS_WARNING_MIN_VERSION_SUPPORT_ERROR",
                     "You need a higher version of Pixalto Velmora to import this Content Pack.");
                break;
            case PackAlreadyInstalled:
                warn("IDS_WARNING_INSTALLED", "You already have this pack, or a newer version.");
                break;
            default:
                showMessage(refusalText(refusal, folder, reason), CCustomMsgBox::MsgBoxOk, MessagePicture::Warning,
                            this);
                break;
            }
            continue;
        }
        // The move starts from the pack name reported by the check, not from the folder passed in;
        // the two can differ, as the folder was named after the archive file.
        const QString source = temp + QLatin1Char('/') + packName;
        if (status == PackNew) {
            const bool ok = runPackTask(title, packText("IDS_PROGRESS_PACK_INSTALLING", "Installing Pack..."),
                                        [source] { return MovePackToOnlineContents(source); }, false);
            if (!ok) {
                warn("IDS_WARNING_INSTALLATION_FAILED", "Content Pack failed to import. Try to import again.");
                continue;
            }
            ContentPackInfo info;
            const QString placed = CContentPackManager::OnlineContentsFolder() + QLatin1Char('/') + packName;
            PackRefusal placedRefusal = PackRefusal::None;
            QString placedReason;
            // The manifest is read again at its final place, because info must describe the
            // installed copy before it is registered. If that fails, the folder is deleted only
            // when it really lies inside the online contents folder, which keeps an odd pack name
            // from steering a recursive delete elsewhere.
            if (CContentPackManager::ParseManifest(placed + QStringLiteral("/manifest.json"), &info, &placedRefusal,
                                                   &placedReason)
                != ManifestValid) {
                // Half an install is none: the moved files go again, and the user hears why.
                if (IsInsideFolder(placed, CContentPackManager::OnlineContentsFolder()))
                    DeleteDirectoryTree(placed);
                platform::traceWarning(QStringLiteral("editor: content pack %1 removed again: %2").arg(placed, placedReason));
                showMessage(refusalText(placedRefusal, folder, placedReason), CCustomMsgBox::MsgBoxOk,
                            MessagePicture::Warning, this);
                continue;
            }
            packs.AddInstalled(info);
            packs.LoadPackContents(info);
            installed = true;
            // A pack without a title is listed by its pack name, so the final message has no blank
            // line.
            installedTitles << (title.isEmpty() ? packName : title);
        } else {
            const bool ok = runPackTask(title, packText("IDS_PROGRESS_PACK_UPGRADING", "Upgrading Pack..."),
                                        [source] { return MovePackToUpgradeFolder(source); }, true);
            if (ok)
                upgraded = true;
            else
                warn("IDS_WARNING_UPGRADE_FAIL", "Content Pack failed to upgrade. Try to upgrade again.");
        }
    }
    // Must come after the last move, since the moves read from this folder. It also clears what
    // refused packs left behind.
    DeleteDirectoryTree(temp);
    // One upgrade in the batch is enough to end here. The reload, the contentPacksInstalled signal
    // and the closing message are then skipped for new packs of the same batch too.
    if (upgraded) {
        // The program restarts; the library is not refreshed.
        AppWindows::PostToMainWindow(kRestartAfterPack, 1, 1);
        return;
    }
    if (!installed)
        return;
    // Without panes, or with a library widget of another class, the cast gives null and the reload
    // is skipped; the packs are registered all the same.
    if (auto* library = panes_ ? qobject_cast<CLibraryWnd*>(panes_->library) : nullptr)
        for (int id : {LibraryPane::Media, LibraryPane::Text, LibraryPane::Behavior, LibraryPane::Overlay})
            library->ReloadPane(id);
    // The behaviour panel's style lists take the new presets.
    if (panes_ && panes_->propertyPane)
        panes_->propertyPane->ReloadBehaviorStyleLists();
    emit contentPacksInstalled();
    // The move happens out of sight; the user hears what arrived and where to find it.
    showMessage(packText("IDS_PACK_INSTALLED",
                         "The Content Pack has been imported. Its content is in the Library:")
                    + QStringLiteral("\n\n") + installedTitles.join(u'\n'),
                CCustomMsgBox::MsgBoxOk, MessagePicture::Information, this);
}
