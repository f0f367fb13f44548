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
#include <QStorageInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr unsigned kRestartAfterPack = 1404;

QString packText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// The folder a pack file is unpacked into: its name without the extension,
// made a safe single folder name.
// Packs come from the web: what one may unpack to is bounded by what a pack
// of media needs and by the room left where it is unpacked.
platform::ZipLimits packZipLimits(const QString& folder)
{
    platform::ZipLimits limits;
    limits.maxEntries = 20000;
    limits.maxTotalBytes = std::uint64_t(8) << 30;
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() > 0)
        limits.maxTotalBytes = std::min(limits.maxTotalBytes, std::uint64_t(storage.bytesAvailable()));
    return limits;
}

QString unpackFolderName(const QString& file, int index)
{
    const QString name = QFileInfo(file).completeBaseName();
    return IsSafePackName(name) ? name : QStringLiteral("pack-%1").arg(index);
}

} // namespace

bool CMontaroFrame::ImportContentPackFiles(const QStringList& files)
{
    QStringList taken;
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
    // Each file into a folder of its own name; a damaged archive is left out
    // here and reported by the install as unusable.
    QStringList unpacked;
    for (int i = 0; i < taken.size(); ++i) {
        const QString folder = temp + QLatin1Char('/') + unpackFolderName(taken[i], i);
        DeleteDirectoryTree(folder);
        QString error;
        if (!platform::extractZipArchive(taken[i], folder, &error, packZipLimits(temp)))
            platform::traceFailure(QStringLiteral("editor: content pack %1 not unpacked: %2").arg(taken[i], error));
        unpacked << folder;
    }
    InstallContentPacks(unpacked);
    return true;
}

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
        result = moved;
        link->Close();
    });
    dialog.DoModal();
    task.join();
    return result;
}

void CMontaroFrame::InstallContentPacks(const QStringList& folders)
{
    CContentPackManager& packs = CContentPackManager::Instance();
    const QString temp = CContentPackManager::PackTempFolder();
    bool installed = false, upgraded = false;
    auto warn = [this](const char* key, const char* english) {
        showMessage(packText(key, english), CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
    };
    for (const QString& folder : folders) {
        QString title, packName;
        const int status = packs.PrepareUnpackedPack(folder, &title, &packName);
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
                warn("IDS_WARNING_INSTALLATION_FAILED", "Content Pack failed to import. Try to import again.");
                break;
            }
            continue;
        }
        const QString source = temp + QLatin1Char('/') + packName;
        if (status == PackNew) {
            const bool ok = runPackTask(title, packText("IDS_PROGRESS_PACK_INSTALLING", "Installing Pack..."),
                                        [source] { return MovePackToOnlineContents(source); }, false);
            if (!ok) {
                warn("IDS_WARNING_INSTALLATION_FAILED", "Content Pack failed to import. Try to import again.");
                continue;
            }
            ContentPackInfo info;
            const QString manifest =
                CContentPackManager::OnlineContentsFolder() + QLatin1Char('/') + packName + QStringLiteral("/manifest.json");
            // A pack whose manifest does not read at its new place is left out.
            if (CContentPackManager::ParseManifest(manifest, &info) == ManifestValid) {
                packs.AddInstalled(info);
                packs.LoadPackContents(info);
                installed = true;
            }
        } else {
            const bool ok = runPackTask(title, packText("IDS_PROGRESS_PACK_UPGRADING", "Upgrading Pack..."),
                                        [source] { return MovePackToUpgradeFolder(source); }, true);
            if (ok)
                upgraded = true;
            else
                warn("IDS_WARNING_UPGRADE_FAIL", "Content Pack failed to upgrade. Try to upgrade again.");
        }
    }
    DeleteDirectoryTree(temp);
    if (upgraded) {
        // The program restarts; the library is not refreshed.
        AppWindows::PostToMainWindow(kRestartAfterPack, 1, 1);
        return;
    }
    if (!installed)
        return;
    if (auto* library = panes_ ? qobject_cast<CLibraryWnd*>(panes_->library) : nullptr)
        for (int id : {LibraryPane::Media, LibraryPane::Text, LibraryPane::Behavior, LibraryPane::Overlay})
            library->ReloadPane(id);
    // The behaviour panel's style lists take the new presets.
    if (panes_ && panes_->propertyPane)
        panes_->propertyPane->ReloadBehaviorStyleLists();
    emit contentPacksInstalled();
}
