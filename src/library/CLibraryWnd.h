#pragma once

#include "core/CObservable.h"
#include "library/CTabPage.h"
#include "library/LibraryServices.h"

#include <QWidget>
#include <map>
#include <memory>

class CTipWindow;

// The library on the left of the main window: the tab page with its strip
// and panes.  Observes the document to keep the captions and text style
// panes current.
class CLibraryWnd : public QWidget, public CObserver {
    Q_OBJECT
public:
    // The factories make the panes of other modules; titleWidth is the
    // stored width of the strip (0: its default).
    CLibraryWnd(LibraryServices services, std::map<int, LibraryPaneFactory> factories, int titleWidth,
                QWidget* parent = nullptr);
    ~CLibraryWnd() override;

    CTabPage* TabPage() const { return tabPage_; }
    const LibraryServices& Services() const { return services_; }

    void Notify(CObservable* subject, CObserverNotificationData* data) override;
    // Reloads the pane of that tab id; nothing for an unknown id.
    void ReloadPane(int id);
    // The tab of that id chosen as its letter command does.
    void SelectTab(int id);
    // Hides the container (no tab selected) or shows it again with the
    // current pane's tab selected.
    void ToggleContainer();

signals:
    void libraryWidthChanged(int delta);
    void showTabContainer(bool shown);
    void titleWidthChanged(int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CTipWindow> ownTip_; // when the services bring none
    LibraryServices services_;
    CTabPage* tabPage_ = nullptr;
};

// The panes this module makes, by tab id.
std::map<int, LibraryPaneFactory> DefaultLibraryPanes();
