#pragma once

#include "library/LibraryServices.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CTabPageItemBaseWnd;
class CTabPageItemContainerWnd;
class CTabPageTitle;
struct SkinPicture;

// One tab of the library: its pane, its flags and its place in the strip
// or the overflow popup.
struct CTabPageItem {
    virtual ~CTabPageItem();

    int index = -1;
    int id = 0;
    CTabPageItemBaseWnd* pane = nullptr; // owned; deleted with the tab
    bool visible = false;                // has a place in the strip
    bool selected = false;
    bool hot = false;
    bool pressed = false;
    bool shown = false;                  // its pane is the container's
    QString name;
    QString shortcutName;
    QString tooltip;
    const SkinPicture* icon = nullptr;
    QRect rect, iconRect, textRect;

    // The tab's place (empty: none) with its icon and text inside.
    void SetRect(const QRect& r);
};

namespace LibraryPane {
enum : int {
    Media = 1, Text = 2, AudioRecorder = 3, Transition = 4, AudioEffect = 5, Animation = 6,
    Behavior = 7, Filter = 8, Overlay = 9, Caption = 10, Advance = 11,
};
inline constexpr int kCount = 11;
// The letter of each tab's shortcut, in id order.
inline constexpr char kLetters[] = "MTRSDABLOCE";
} // namespace LibraryPane

// Makes the pane of a tab: the services, the pane's name and its parent.
using LibraryPaneFactory =
    std::function<CTabPageItemBaseWnd*(const LibraryServices& services, const QString& name, QWidget* parent)>;

// The strip of tabs and, beside it, the container that shows one pane.
class CTabPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleMinWidth = 45;  // 96-DPI pixels
    static constexpr int kTitleMaxWidth = 160; // 96-DPI pixels

    // Panes without a factory are shown empty under their names.
    CTabPage(const LibraryServices& services, const std::map<int, LibraryPaneFactory>& factories, int titleWidth,
             QWidget* parent = nullptr);
    ~CTabPage() override;

    void AddItem(std::unique_ptr<CTabPageItem> item);
    const std::vector<CTabPageItem*>& Items() const { return itemPtrs_; }
    CTabPageItem* ItemById(int id) const;
    CTabPageTitle* Title() const { return title_; }
    CTabPageItemContainerWnd* Container() const { return container_; }

    // Shows the tab's pane alone in the container; null only clears the flags.
    bool ShowPane(CTabPageItem* item);
    void Layout(const QRect& rect);
    int TitleWidth() const { return titleWidth_; }
    bool ContainerShown() const { return containerShown_; }
    // Shows or hides the container and keeps the choice in the settings.
    void SetContainerShown(bool shown);

signals:
    // The library area should grow by delta pixels (the strip was widened).
    void libraryWidthChanged(int delta);
    // The container was shown (a tab chosen) or hidden (the chosen tab clicked).
    void showTabContainer(bool shown);
    void titleWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onTitleResized(int dx);

    std::vector<std::unique_ptr<CTabPageItem>> items_;
    std::vector<CTabPageItem*> itemPtrs_;
    CTabPageTitle* title_ = nullptr;
    CTabPageItemContainerWnd* container_ = nullptr;
    int titleWidth_;
    bool containerShown_ = true;
};

// The setting that says whether the container shows (1) or only the strip.
bool ReadShowTabpageContainer();
void WriteShowTabpageContainer(bool shown);
