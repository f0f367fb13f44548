#pragma once

#include "library/CTabPageItemBaseWnd.h"
#include "library/LibraryServices.h"

#include <QPointer>
#include <QStringList>
#include <array>
#include <map>
#include <memory>

class CMediaBinManager;
class CMediaBinSubWnd;
class CModeSwitchBar;
class CMoButton;
class CMoCategorySelectWnd;
class CMoCheckButton;
class IDragDropRender;
class QWidget;
class CMediaInfo;

// The media pane: My Media (the project's files) and the Library (the
// default contents and the packs' media), each in a thumbnail and a list
// view, with the import, remove, view and pack buttons in a bar below.
class CMediaBinWnd : public CTabPageItemBaseWnd {
    Q_OBJECT
public:
    enum Tab : int { MyMedia = 0, Library = 1 };
    enum ViewMode : int { ListMode = 0, ThumbnailMode = 1 };

    CMediaBinWnd(const LibraryServices& services, const QString& name, QWidget* parent = nullptr);
    ~CMediaBinWnd() override;

    void Refresh() override;
    void Reload() override;
    void Layout(const QRect& rect) override;

    void OnMyMediaTab();
    void OnLibraryTab();
    void SwitchView(int tab, int mode);
    int CurrentTab() const { return tab_; }
    int CurrentMode() const { return mode_; }
    CMediaBinSubWnd* CurrentView() const { return current_; }
    CMediaBinSubWnd* View(int tab, int mode) const;
    CModeSwitchBar* TabBar() const { return tabBar_; }
    CMoCategorySelectWnd* Selector() const { return selector_; }

    // The commands of the buttons, the keys and the context menu.
    void OnImportMedia();
    void OnRemoveMedia();
    void OnAddToTimeline(CMediaBinSubWnd* view);
    void OnPreview(CMediaBinSubWnd* view);
    // The preview window of one decoded item, for that view: a video, sound
    // or picture preview, which closes the view's previous one of its kind.
    void OpenPreview(CMediaBinSubWnd* view, const std::shared_ptr<CMediaInfo>& item);
    // The view's open preview of a kind (1 video, 2 sound, 3 picture), or null.
    QWidget* PreviewOf(CMediaBinSubWnd* view, int kind) const;
    // The modal details dialog of one decoded item's kind.
    void OnDetails(CMediaBinSubWnd* view);
    // Every My Media item no timeline element uses goes, as one undoable
    // step, without a question.
    void OnRemoveMediaNotOnTimeline(CMediaBinSubWnd* view);
    void OnOpenFileLocation(CMediaBinSubWnd* view);
    // Sorts the view's manager and, changed or not, lays all views out again.
    void OnSort(CMediaBinSubWnd* view, int key, bool descending);
    // Files from the desktop or the import dialog: those that exist and
    // neither bin holds go to My Media.  False when none was taken.
    bool ImportFiles(const QStringList& files);
    void OnLibraryCategoryChanged(int category);

    void StartMediaDrag(CMediaBinSubWnd* view, int kind, const std::vector<int>& ids, const QRect& itemRect,
                        const IDragDropRender* item);
    void HideTip();

    // The filter list of the import dialog.
    static QString ImportFilters();
    std::shared_ptr<CMediaBinManager> DocumentBin() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void bindManagers();
    void fillLibraryCategories();
    void relayoutViews(bool library);

    LibraryServices services_;
    std::shared_ptr<CMediaBinManager> bin_;
    std::shared_ptr<CMediaBinManager> library_;
    CMediaBinSubWnd* views_[2][2] = {}; // [tab][mode]
    CMediaBinSubWnd* current_ = nullptr;
    CModeSwitchBar* tabBar_ = nullptr;
    CMoCategorySelectWnd* selector_ = nullptr;
    CMoButton* import_ = nullptr;
    CMoButton* remove_ = nullptr;
    CMoButton* download_ = nullptr;
    CMoButton* importPack_ = nullptr;
    CMoCheckButton* thumbButton_ = nullptr;
    CMoCheckButton* listButton_ = nullptr;
    // Each view's previews by kind; they close with the pane.
    std::map<CMediaBinSubWnd*, std::array<std::unique_ptr<QWidget>, 3>> previews_;
    QRect bottomBar_;
    int tab_ = MyMedia;
    int mode_ = ThumbnailMode;
};
