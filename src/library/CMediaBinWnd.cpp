/*
 * Runs the media bin pane: two tabs, My Media over the open document's media manager and Library
 * over the shared one, each with a list view and a thumbnail view. The views send their commands
 * back through callbacks, and the handlers here act on the manager's selection or hand ids and
 * paths to the services the pane was given. bindManagers ties managers, views and pane together
 * and has to run again when the document's manager changes. Managers report back as platform
 * messages carrying their serial number, which event() compares with the bound managers to decide
 * what to lay out or repaint.
 */
#include "library/CMediaBinWnd.h"

#include "composition/CPreviewImageDialog.h"
#include "composition/CPreviewPlaybackDialog.h"
#include "core/CAdvancedOptions.h"
#include "engine/IKerboVideoEngine.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentQueries.h"
#include "library/CMediaBinSubWnd.h"
#include "library/CContentPackManager.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/OpenFileLocation.h"
#include "media/CMediaBinManager.h"
#include "media/MediaDetailsDialogs.h"
#include "media/MediaMessages.h"
#include "media/MediaServices.h"
#include "model/CTDocument.h"
#include "pimage/DIBInterchange.h"
#include "platform/MessageEvent.h"
#include "plugins/ImageLoading.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CModeSwitchBar.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/FileDialogChoice.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <set>

namespace {

// Pictures wider or taller than this are not previewed.
constexpr int kMaxPreviewSide = 16384;

// The section literal is part of the lookup key, so its spelling must stay in step with the
// language data.
QString mediaBinMediaText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("LibrarayMedia"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// Builds the wildcard list of one filter entry: {"avi", "mp4"} becomes "*.avi *.mp4". An empty
// list gives an empty string.
QString patterns(const QStringList& extensions)
{
    QStringList list;
    for (const QString& e : extensions)
        list << QStringLiteral("*.") + e;
    return list.join(QLatin1Char(' '));
}

} // namespace

// Builds the filter string in QFileDialog's form, entries joined by ";;" and each shaped like
// "Supported Audio Formats (*.wma *.mp3 ...)". The entry that joins all three lists comes first,
// so the dialog starts with it.
QString CMediaBinWnd::ImportFilters()
{
    // Both values go into one arg() call, so a percent sign inside a translated label is not taken
    // for a placeholder.
    auto entry = [](const char* key, const char* label, const QStringList& extensions) {
        return QStringLiteral("%1 (%2)")
            .arg(LoadLangString(QStringLiteral("CommonDialog"), QString::fromLatin1(key), QString::fromUtf8(label)),
                 patterns(extensions));
    };
    const QStringList video{"avi", "mp4", "mpg", "mpeg", "wmv", "flv", "mov", "ts", "mts", "m2ts", "asf", "m4v"};
    const QStringList audio{"wma", "mp3", "wav", "aac", "ac3", "ogg", "m4a"};
    const QStringList pictures = CMediaBinManager::PictureExtensions();
    return QStringList{
        entry("IDS_COMMON_DLG_SUPPORT_ALL_FORMATS", "All Supported Formats", video + audio + pictures),
        entry("IDS_COMMON_DLG_SUPPORT_VIDEO_FORMATS", "Supported Video Formats", video),
        entry("IDS_COMMON_DLG_SUPPORT_AUDIO_FORMATS", "Supported Audio Formats", audio),
        entry("IDS_COMMON_DLG_SUPPORT_IMAGE_FORMATS", "Supported Image Formats", pictures),
    }
        .join(QStringLiteral(";;"));
}

// Order matters here: the buttons, the four views, the tab bar and the selector must all exist
// before bindManagers and OnMyMediaTab run at the end, because those two use them without null
// checks.
CMediaBinWnd::CMediaBinWnd(const LibraryServices& services, const QString& name, QWidget* parent)
    : CTabPageItemBaseWnd(name, parent), services_(services)
{
    auto button = [this](int id, SkinPicture* picture, const char* key, const char* text) {
        return MakePaneBarButton(this, id, picture, mediaBinMediaText(key, text));
    };
    import_ = button(2054, CSkinResources::MediaAdd(), "IDS_LIBRARY_MEDIA_IMPORT_MEDIA", "Import Media");
    remove_ = button(2055, CSkinResources::MediaRemove(), "IDS_LIBRARY_MEDIA_DELETE_MEDIA", "Remove from My Media");
    download_ = button(34301, CSkinResources::DownloadPack(), "IDS_LIBRARY_MEDIA_DOWNLOAD_PACK",
                       "Download Content Packs");
    importPack_ = button(34302, CSkinResources::ImportPack(), "IDS_LIBRARY_MEDIA_IMPORT_PACK", "Import Content Pack");
    // Without a picture the button is still made, but it gets neither skin nor text.
    auto check = [this](int id, SkinPicture* picture, const char* key, const char* text) {
        auto* b = new CMoCheckButton(this, id);
        if (picture)
            b->SetSkin(picture->strip(), CColorScheme::MediaBinBack(), mediaBinMediaText(key, text));
        return b;
    };
    thumbButton_ = check(2056, CSkinResources::MediaThumbView(), "IDS_LIBRARY_MEDIA_MEDIA_THUMBNAIL_VIEW",
                         "Thumbnail View");
    listButton_ = check(2057, CSkinResources::MediaListView(), "IDS_LIBRARY_MEDIA_MEDIA_LIST_VIEW", "List View");
    connect(import_, &CMoButton::clicked, this, [this] { OnImportMedia(); });
    connect(remove_, &CMoButton::clicked, this, [this] { OnRemoveMedia(); });
    // The pack services are optional; with an empty entry the click does nothing.
    connect(download_, &CMoButton::clicked, this, [this] {
        if (services_.downloadContentPacks)
            services_.downloadContentPacks();
    });
    connect(importPack_, &CMoButton::clicked, this, [this] {
        if (services_.importContentPack)
            services_.importContentPack();
    });
    // The mode buttons keep the current tab and change the mode alone. tab_ is read at the time of
    // the click, not when the connection is made.
    connect(thumbButton_, &CMoCheckButton::clicked, this, [this] { SwitchView(tab_, ThumbnailMode); });
    connect(listButton_, &CMoCheckButton::clicked, this, [this] { SwitchView(tab_, ListMode); });

    // One set of callbacks serves all four views, and each view holds its own copy. They capture
    // this pane, which is also the views' parent widget. Those that act on a selection get the
    // calling view as an argument, because its manager and IsLibrary() tell which bin is meant.
    MediaBinViewServices viewServices;
    viewServices.hideTip = [this] { HideTip(); };
    viewServices.importMedia = [this] { OnImportMedia(); };
    viewServices.importFiles = [this](const QStringList& files) { return ImportFiles(files); };
    viewServices.removeMedia = [this] { OnRemoveMedia(); };
    viewServices.removeNotOnTimeline = [this](CMediaBinSubWnd* view) { OnRemoveMediaNotOnTimeline(view); };
    viewServices.addToTimeline = [this](CMediaBinSubWnd* view) { OnAddToTimeline(view); };
    viewServices.preview = [this](CMediaBinSubWnd* view) { OnPreview(view); };
    viewServices.details = [this](CMediaBinSubWnd* view) { OnDetails(view); };
    viewServices.openFileLocation = [this](CMediaBinSubWnd* view) { OnOpenFileLocation(view); };
    viewServices.sort = [this](CMediaBinSubWnd* view, int key, bool descending) { OnSort(view, key, descending); };
    viewServices.startDrag = [this](CMediaBinSubWnd* view, int kind, const std::vector<int>& ids,
                                    const QRect& itemRect, const IDragDropRender* picture) {
        StartMediaDrag(view, kind, ids, itemRect, picture);
    };
    for (int tab : {MyMedia, Library})
        for (int mode : {ListMode, ThumbnailMode}) {
            auto* view = new CMediaBinSubWnd(mode == ListMode, tab == Library, viewServices, this);
            view->setObjectName(mode == ListMode ? QStringLiteral("CMediaBinListView")
                                                 : QStringLiteral("CMediaBinThumView"));
            view->hide();
            views_[tab][mode] = view;
        }

    tabBar_ = new CModeSwitchBar(this, CModeSwitchBar::Filled);
    tabBar_->AddButton(0, mediaBinMediaText("IDS_LIBRARY_MEDIA_TAB_TITLE", "My Media"), [this](int) { OnMyMediaTab(); });
    tabBar_->AddButton(1, mediaBinMediaText("IDS_LIBRARY_LIBRARY_TAB_TITLE", "Library"), [this](int) { OnLibraryTab(); });
    tabBar_->SetCurrentId(0);

    selector_ = new CMoCategorySelectWnd(this);
    connect(selector_, &CMoCategorySelectWnd::categoryChanged, this, &CMediaBinWnd::OnLibraryCategoryChanged);

    // Binding comes first, so that the first SwitchView lays out a view that already has its
    // manager.
    bindManagers();
    OnMyMediaTab();
}

// The managers are shared and can outlive the pane, so they must let go of the window pointer and
// the tooltip handler here; otherwise a later message would go to a destroyed window.
CMediaBinWnd::~CMediaBinWnd()
{
    for (const auto& manager : {bin_, library_})
        if (manager) {
            manager->SetOwnerWindow(nullptr);
            manager->SetTooltipHandler({});
        }
}

// Gives null when there is no document service, no open document, or the document's media manager
// is of another type. Callers have to allow for a pane without a bin.
std::shared_ptr<CMediaBinManager> CMediaBinWnd::DocumentBin() const
{
    CTDocument* doc = services_.document ? services_.document() : nullptr;
    return doc ? std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager()) : nullptr;
}

// Fetches the current managers and connects them to the pane and its views. It can be called
// repeatedly: a manager that stays the same is just set up again, and one that was replaced is
// released first.
void CMediaBinWnd::bindManagers()
{
    const std::shared_ptr<CMediaBinManager> bin = DocumentBin();
    const std::shared_ptr<CMediaBinManager> library = CMediaBinManager::Library();
    // Has to run before bin_ and library_ are overwritten below, as the old pointers are needed to
    // detach. On the first call both are null and nothing is detached.
    for (const auto& [old, now] : {std::pair{bin_, bin}, std::pair{library_, library}})
        if (old && old != now) {
            old->SetOwnerWindow(nullptr);
            old->SetTooltipHandler({});
        }
    bin_ = bin;
    library_ = library;
    // Copied to a local so that the handlers hold the tip window itself and do not reach through
    // the pane.
    CTipWindow* tip = services_.tip;
    for (const auto& manager : {bin_, library_}) {
        if (!manager)
            continue;
        manager->SetOwnerWindow(this);
        manager->SetTooltipHandler([tip](const QString& text) {
            ShowTooltipWindow(tip, QCursor::pos(), text, QString(), 300, 5000);
        });
    }
    if (library_)
        library_->filter = 0;
    // Both modes of a tab share one manager, and with it the selection and the sort order. A null
    // manager is passed on as well, so a view does not keep the bin of a document that is gone.
    for (int mode : {ListMode, ThumbnailMode}) {
        views_[MyMedia][mode]->SetManager(bin_);
        views_[Library][mode]->SetManager(library_);
    }
    fillLibraryCategories();
}

// Rebuilds the category list from the library's items. With items in groups 1, 1, 5 and -1 the
// result is All with 3, Default with 2 and the pack 5 with 1; the item in group -1 is counted
// nowhere.
void CMediaBinWnd::fillLibraryCategories()
{
    selector_->Clear();
    // Starting with 0 keeps All in the list even for an empty library. The set also removes
    // duplicates and sorts, so All and Default come before the packs, whose ids are above 1.
    std::set<int> categories{0};
    std::vector<MediaItemPtr> items = library_ ? library_->GetItems() : std::vector<MediaItemPtr>();
    for (const MediaItemPtr& item : items)
        if (item->GetLibraryGroup() >= 0)
            categories.insert(item->GetLibraryGroup());
    for (int c : categories) {
        int count = 0;
        for (const MediaItemPtr& item : items)
            count += (c == 0 ? item->GetLibraryGroup() != -1 : item->GetLibraryGroup() == c) ? 1 : 0;
        QString name;
        if (c == 0)
            name = mediaBinMediaText("IDS_MEDIA_LIBRARY_CATEGORY_ALL", "All");
        else if (c == 1)
            name = mediaBinMediaText("IDS_MEDIA_LIBRARY_CATEGORY_DEFAULT", "Default");
        else
            name = CContentPackManager::Instance().Title(c);
        selector_->AddCategory({c, name, count, c > 1 ? 1 : 2});
    }
}

// Lays out the hidden mode too, since both views of a tab show the same items.
void CMediaBinWnd::relayoutViews(bool library)
{
    for (int mode : {ListMode, ThumbnailMode})
        views_[library ? Library : MyMedia][mode]->Relayout();
}

// Brings categories, filter and geometry up to date but keeps the managers bound as they are;
// after a change of document Reload is the one to call. The filter returns to 0, the id of All.
void CMediaBinWnd::Refresh()
{
    fillLibraryCategories();
    if (library_)
        library_->filter = 0;
    Layout(rect());
    if (current_)
        current_->update();
}

// Binds first, because the layouts that follow must work on the items of the new managers.
void CMediaBinWnd::Reload()
{
    bindManagers();
    relayoutViews(false);
    relayoutViews(true);
    if (current_)
        current_->update();
}

// Places all children inside r. It returns while there is no tab bar, which the constructor makes
// after the buttons and views used below.
void CMediaBinWnd::Layout(const QRect& r)
{
    if (!tabBar_)
        return;
    bottomBar_ = PaneBottomBar(r);
    const int t0 = bottomBar_.top(), h = bottomBar_.height();
    // The frame height serves as both width and height, which makes the mode buttons square; the
    // lower bound of 1 avoids an empty rectangle.
    const int w = std::max(1, thumbButton_->GetFrameHeight());
    thumbButton_->setGeometry(CDpiHelper::ScaleX(10), t0 + (h - w) / 2, w, w);
    listButton_->setGeometry(CDpiHelper::ScaleX(10) + w + CDpiHelper::ScaleX(8), t0 + (h - w) / 2, w, w);
    const int s = remove_->GetFrameHeight() + 2 * CDpiHelper::ScaleXStep(4);
    const int t = import_->GetFrameHeight() + 2 * CDpiHelper::ScaleXStep(4);
    // QRect::right() is left plus width minus 1, hence the + 1. With r from 0 to 399, s = 30 and a
    // scaled margin of 10, the left edge is 400 - 30 - 10 = 360, which leaves 10 pixels free on
    // the right.
    const QRect removeRect(r.right() + 1 - s - CDpiHelper::ScaleX(10), t0 + (h - s) / 2, s, s);
    const QRect importRect(removeRect.left() - CDpiHelper::ScaleX(8) - t, t0 + (h - t) / 2, t, t);
    remove_->setGeometry(removeRect);
    import_->setGeometry(importRect);
    // The Library buttons take the same places as the My Media buttons. That works because
    // SwitchView shows one pair and hides the other.
    download_->setGeometry(importRect);
    importPack_->setGeometry(removeRect);

    // The views fill the space between the header and the bottom bar; the lower bound of 0 keeps
    // the height from going negative in a very low pane.
    const int header = HeaderHeight();
    for (int mode : {ListMode, ThumbnailMode})
        views_[MyMedia][mode]->setGeometry(r.left(), header, r.width(), std::max(0, t0 - header));
    // The selector only once a pack is installed.
    const int selectorH = CContentPackManager::Instance().Installed().empty() ? 0 : CDpiHelper::ScaleYStep(40);
    // With no pack installed the height is 0 and the Library views start right under the header.
    // With t0 = 500, header = 40 and selectorH = 40 they get a height of 420, while the My Media
    // views have 460.
    selector_->setGeometry(r.left(), header, r.width(), selectorH);
    for (int mode : {ListMode, ThumbnailMode})
        views_[Library][mode]->setGeometry(r.left(), header + selectorH, r.width(),
                                           std::max(0, t0 - header - selectorH));
    // The bar starts one scaled pixel above the pane and is taller by the same amount, so its
    // lower edge stays at the header's height.
    tabBar_->setGeometry(r.left(), r.top() - CDpiHelper::ScaleY(1), r.width(), header + CDpiHelper::ScaleY(1));
}

// Checks the indexes before using them, so an unknown tab or mode gives null instead of a read
// outside the array.
CMediaBinSubWnd* CMediaBinWnd::View(int tab, int mode) const
{
    if (tab < 0 || tab > 1 || mode < 0 || mode > 1)
        return nullptr;
    return views_[tab][mode];
}

void CMediaBinWnd::OnMyMediaTab()
{
    tab_ = MyMedia;
    SwitchView(MyMedia, mode_);
}

void CMediaBinWnd::OnLibraryTab()
{
    tab_ = Library;
    SwitchView(Library, mode_);
}

// Every change of tab or mode ends here. It sets the visibility of all views and buttons anew
// instead of undoing the previous state, so calling it again with the same values is harmless to
// the layout. The mode is remembered even when the tab is rejected.
void CMediaBinWnd::SwitchView(int tab, int mode)
{
    mode_ = mode;
    if (tab != MyMedia && tab != Library)
        return;
    tab_ = tab;
    const bool library = tab == Library;
    // Clears the selection in the bin that is not shown. The shown bin keeps its own, so switching
    // between list and thumbnails does not lose it.
    if (const auto& left = library ? bin_ : library_)
        left->SetAllSelected(false);
    import_->setVisible(!library);
    remove_->setVisible(!library);
    download_->setVisible(library);
    importPack_->setVisible(library);
    selector_->setVisible(library);
    thumbButton_->SetCheck(mode == ThumbnailMode);
    listButton_->SetCheck(mode == ListMode);
    for (int t : {MyMedia, Library})
        for (int m : {ListMode, ThumbnailMode})
            views_[t][m]->setVisible(t == tab && m == mode);
    current_ = views_[tab][mode];
    tabBar_->SetCurrentId(tab);
    // Comes after current_ is set, so that the view now in front is laid out from its manager's
    // present items.
    current_->Relayout();
}

bool CMediaBinWnd::ImportFiles(const QStringList& files)
{
    QStringList taken;
    for (const QString& path : files) {
        if (!QFileInfo::exists(path) || taken.contains(path))
            continue;
        // Exact paths: on Linux two names that differ in case are two files.
        if ((bin_ && bin_->Contains(path)) || (library_ && library_->Contains(path)))
            continue;
        taken << path;
    }
    if (taken.isEmpty() || !services_.importMediaFiles)
        return false;
    return services_.importMediaFiles(taken);
}

void CMediaBinWnd::OnImportMedia()
{
    // The options are locked in an inner scope, so the lock is released before the file dialog
    // opens and is not held while the user chooses.
    QString folder;
    {
        auto advanced = LockOptions<CAdvancedOptions>();
        if (const CAdvancedOptions* a = advanced.Get())
            folder = a->importMediaFolder;
    }
    const QString title = mediaBinMediaText("IDS_LIBRARY_MEDIA_MEDIA_ADD_FILES", "Add Media Files");
    QStringList files;
    // A pickFiles service replaces the dialog completely and gets the same title, filters and
    // start folder.
    if (services_.pickFiles) {
        files = services_.pickFiles(title, ImportFilters(), folder);
    } else {
        QFileDialog dialog(this, title, folder, ImportFilters());
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (dialog.exec() == QDialog::Accepted)
            files = ChosenFiles(dialog);
    }
    // A cancelled dialog leaves the list empty, and then nothing is imported.
    if (!files.isEmpty())
        ImportFiles(files);
}

// Works on the document's bin alone, whichever tab is in front. Without a selection it ends before
// RemoveMedia is called, so no warning can appear.
void CMediaBinWnd::OnRemoveMedia()
{
    if (!bin_)
        return;
    std::vector<MediaItemPtr> selected;
    bin_->GetSelectedItems(&selected);
    if (selected.empty())
        return;
    bool kept = false;
    // The first argument limits the removal to the selected items. The flag comes back set when
    // items had to stay because the Timeline uses them; the others may be gone by then.
    bin_->RemoveMedia(true, &kept);
    if (kept && services_.showWarning)
        services_.showWarning(mediaBinMediaText("IDS_LIBRARY_MEDIA_MEDIA_REMOVE_ERROR_MSG",
                                        "Media files cannot be deleted while in use on the Timeline. Remove the "
                                        "files from the Timeline, then try again."));
}

// Undecoded items are left out without a message: of three selected items with one still decoding,
// two ids are passed on. IsLibrary() goes along because an id has meaning only within its own
// manager.
void CMediaBinWnd::OnAddToTimeline(CMediaBinSubWnd* view)
{
    if (!view || !view->Manager() || !services_.addMediaAtPlayhead)
        return;
    std::vector<MediaItemPtr> selected;
    view->Manager()->GetSelectedItems(&selected);
    std::vector<int> ids;
    // Only decoded items have the lengths and sizes an element needs.
    for (const MediaItemPtr& item : selected)
        if (item->GetState() == MediaState::Decoded)
            ids.push_back(int(item->id));
    if (!ids.empty())
        services_.addMediaAtPlayhead(ids, view->IsLibrary());
}

// Needs exactly one selected item, and a decoded one. The previewMedia service takes precedence
// when it is set; otherwise the pane opens its own dialog.
void CMediaBinWnd::OnPreview(CMediaBinSubWnd* view)
{
    if (!view || !view->Manager())
        return;
    std::vector<MediaItemPtr> selected;
    view->Manager()->GetSelectedItems(&selected);
    if (selected.size() == 1 && selected.front()->GetState() == MediaState::Decoded && !services_.previewMedia)
        OpenPreview(view, selected.front());
    else if (selected.size() == 1 && selected.front()->GetState() == MediaState::Decoded)
        services_.previewMedia(int(selected.front()->id), view->IsLibrary());
}

// Kinds run from 1 to 3 and are stored at kind - 1, the same mapping OpenPreview uses. The pane
// keeps ownership; the result is null when that preview was not opened.
QWidget* CMediaBinWnd::PreviewOf(CMediaBinSubWnd* view, int kind) const
{
    const auto found = previews_.find(view);
    return found != previews_.end() && kind >= 1 && kind <= 3 ? found->second[size_t(kind - 1)].get() : nullptr;
}

// Opens a preview window for one decoded item and keeps it in previews_, with one slot per view
// and media kind. The check on the kind also guards the array index below.
void CMediaBinWnd::OpenPreview(CMediaBinSubWnd* view, const std::shared_ptr<CMediaInfo>& item)
{
    if (!view || !item || item->state.load() != MediaState::Decoded || item->kind < MediaKind::Video ||
        item->kind > MediaKind::Image)
        return;
    // The screen the bin shows on.
    QRect target;
    const QRect own(view->mapToGlobal(QPoint(0, 0)), view->size());
    // The first screen in Qt's list that overlaps the view is taken, even if a larger part of the
    // view lies on another one. On the primary screen the area reserved by the desktop, such as a
    // task bar, is left out.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(own)) {
            target = screen == QGuiApplication::primaryScreen() ? screen->availableGeometry() : screen->geometry();
            break;
        }
    const MediaFactsPtr facts = item->Facts();
    // The earlier preview of the same view and kind is destroyed before the new one is made;
    // previews of other kinds stay open. If a picture is then refused or fails to load, the slot
    // remains empty.
    std::unique_ptr<QWidget>& slot = previews_[view][size_t(item->kind - 1)];
    slot.reset();
    KerboVE::IKerboVideoEngine* engine = KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Application);
    if (item->kind == MediaKind::Video) {
        // Facts hold the unrotated size, so a quarter turn swaps the sides: 1920x1080 with
        // rotation 90, -90 or 270 becomes 1080x1920, while 180 leaves it as it is.
        QSize size(facts->width, facts->height);
        if (std::abs(facts->rotation) % 180 == 90)
            size.transpose();
        auto dialog = std::make_unique<CPreviewVideoDialog>(item->fullPath, facts->duration, size, facts->rotation,
                                                            target);
        dialog->setWindowTitle(item->fileName);
        dialog->show();
        dialog->Start(engine);
        slot = std::move(dialog);
    } else if (item->kind == MediaKind::Audio) {
        auto dialog = std::make_unique<CPreviewAudioDialog>(item->fullPath, facts->duration, target);
        dialog->setWindowTitle(item->fileName);
        dialog->show();
        dialog->Start(engine);
        slot = std::move(dialog);
    } else {
        // Read by the picture plug-ins, as the canvas and the produce read
        // it (turned by its orientation, any format they decode), and no
        // larger than the screen shows it.  The size is the header's first:
        // a hostile file cannot make the decoder allocate a huge picture.
        if (facts->width <= 0 || facts->height <= 0 || facts->width > kMaxPreviewSide
            || facts->height > kMaxPreviewSide)
            return;
        // The limits come from the target screen and are at least 1 on each side, even if no
        // screen was found.
        DecodeRequest request;
        request.maxWidth = std::max(1, target.width());
        request.maxHeight = std::max(1, target.height());
        pimage::CDIBRef picture;
        if (!LoadImageFile(item->fullPath, &picture, MediaServices::PlugIns(), request) || picture.IsEmpty())
            return;
        // The picture keeps its bottom row first, Qt its top row.
        QImage shown = pimage::QImageFromDIB(picture).mirrored(false, true);
        auto dialog = std::make_unique<CPreviewImageDialog>(item->fullPath, std::move(shown), target);
        dialog->setWindowTitle(item->fileName);
        dialog->show();
        slot = std::move(dialog);
    }
}

// Shows the modal details of a single decoded item, with a dialog class chosen by its kind. Other
// kinds show nothing.
void CMediaBinWnd::OnDetails(CMediaBinSubWnd* view)
{
    if (!view || !view->Manager())
        return;
    std::vector<MediaItemPtr> selected;
    view->Manager()->GetSelectedItems(&selected);
    if (selected.size() != 1 || selected.front()->GetState() != MediaState::Decoded)
        return;
    const MediaItemPtr item = selected.front(); // held while the dialog runs
    std::unique_ptr<CMediaDetailsDialog> dialog;
    switch (item->kind) {
    case MediaKind::Video: dialog = std::make_unique<CVideoDetailsDialog>(this); break;
    case MediaKind::Audio: dialog = std::make_unique<CAudioDetailsDialog>(this); break;
    case MediaKind::Image: dialog = std::make_unique<CImageDetailsDialog>(this); break;
    default: return;
    }
    dialog->SetItem(item.get());
    dialog->DoModal();
}

// The null argument means that items which stay in the bin are not reported: unlike in
// OnRemoveMedia, keeping them is the expected result here.
void CMediaBinWnd::OnRemoveMediaNotOnTimeline(CMediaBinSubWnd* view)
{
    if (!view || view->IsLibrary() || !bin_)
        return;
    // All items are candidates; the bin keeps those an element uses.
    bin_->RemoveMedia(false, nullptr);
}

// With several items selected, the first one decides. An item that is not decoded yet is accepted,
// because its path is enough; a missing or invalid one is not.
void CMediaBinWnd::OnOpenFileLocation(CMediaBinSubWnd* view)
{
    if (!view || view->IsLibrary() || !view->Manager())
        return;
    std::vector<MediaItemPtr> selected;
    view->Manager()->GetSelectedItems(&selected);
    if (selected.empty())
        return;
    const int state = selected.front()->GetState();
    if (state != MediaState::Missing && state != MediaState::Invalid)
        OpenFileLocation(selected.front()->fullPath);
}

// Sorts the view's own manager first and passes the order to the other bin if Sort reports true.
void CMediaBinWnd::OnSort(CMediaBinSubWnd* view, int key, bool descending)
{
    const std::shared_ptr<CMediaBinManager> manager = view ? view->Manager() : nullptr;
    if (!manager)
        return;
    // The pair is shared by both bins, so the other one follows a change.
    if (manager->Sort(key, descending, false))
        for (const auto& other : {bin_, library_})
            if (other && other != manager)
                other->Sort(key, descending, true);
    // Sent even when Sort reports false. It arrives in this pane's event(), which lays out both
    // tabs again.
    platform::sendMessage(this, media::msg::WM_MEDIA_SORTED, manager->Serial(), 0);
}

// The selection is cleared before the filter changes, so that no item stays selected while the new
// category hides it.
void CMediaBinWnd::OnLibraryCategoryChanged(int category)
{
    if (!library_ || library_->Count() == 0)
        return;
    library_->SetAllSelected(false);
    library_->filter = category;
    relayoutViews(true);
}

void CMediaBinWnd::StartMediaDrag(CMediaBinSubWnd* view, int kind, const std::vector<int>& ids, const QRect& itemRect,
                                  const IDragDropRender* item)
{
    // The tip is hidden first so that it does not stay on the screen during the drag.
    HideTip();
    RunLibraryDrag(services_, view, kind, ids, itemRect, item);
}

void CMediaBinWnd::HideTip()
{
    HideTooltipWindow(services_.tip);
}

// Handles the managers' messages, with the manager's serial in wParam and, for a decoded item, its
// id in lParam. Handled messages set the result to 1 even if the serial matches neither bin; other
// events and unknown ids go to the base class.
bool CMediaBinWnd::event(QEvent* e)
{
    if (e->type() != platform::MessageEvent::eventType())
        return CTabPageItemBaseWnd::event(e);
    auto* m = static_cast<platform::MessageEvent*>(e);
    const auto serial = int(m->wParam());
    const bool fromBin = bin_ && bin_->Serial() == serial;
    const bool fromLibrary = library_ && library_->Serial() == serial;
    switch (m->id()) {
    case media::msg::WM_MEDIA_DECODED: {
        const auto& manager = fromLibrary ? library_ : bin_;
        // The item may have been removed since the message was sent; the lookup then gives null
        // and nothing is done.
        const MediaItemPtr item = manager ? manager->FindItemById(std::int32_t(m->lParam())) : nullptr;
        if (item && mode_ == ThumbnailMode && current_)
            current_->update(current_->ClientRect(*item));
        // The document is told about items of its own bin only, by path, so that it can react to
        // the facts now known.
        if (item && fromBin)
            if (CTDocument* doc = services_.document ? services_.document() : nullptr)
                DocumentQueries::OnMediaDecoded(*doc, item->fullPath);
        break;
    }
    case media::msg::WM_MEDIA_ITEMS_REMOVED:
    case media::msg::WM_MEDIA_ITEMS_ADDED:
        // A message from a bin that is no longer bound has another serial and is passed over.
        if (fromBin) {
            relayoutViews(false);
            if (current_)
                current_->update();
        }
        break;
    case media::msg::WM_MEDIA_FILES_IMPORTED:
        // New files show in My Media, also when the Library was in front.
        if (fromBin && tab_ == Library) {
            tabBar_->SetCurrentId(0);
            OnMyMediaTab();
        }
        break;
    case media::msg::WM_MEDIA_SORTED:
        relayoutViews(false);
        relayoutViews(true);
        if (current_)
            current_->repaint();
        break;
    // The layout runs between the two other steps: a newly installed pack can make the selector
    // appear, which changes the size of the Library views before they arrange their items.
    case media::msg::WM_LIBRARY_ITEMS_ADDED:
        if (fromLibrary) {
            fillLibraryCategories();
            Layout(rect());
            relayoutViews(true);
        }
        break;
    default: return CTabPageItemBaseWnd::event(e);
    }
    m->setResult(1);
    return true;
}

void CMediaBinWnd::paintEvent(QPaintEvent* event)
{
    CTabPageItemBaseWnd::paintEvent(event);
    QPainter p(this);
    // Drawn after the base class so that the bar lies on top of its background. The rectangle is
    // the one stored by the last Layout.
    DrawPaneBottomBar(p, bottomBar_);
}
