#pragma once

#include "commands/RealElements.h"
#include "common/TempDir.h"

#include "commands/CommandRunHelpers.h"
#include "core/CDpiHelper.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CFilterProperty.h"
#include "panels/CPropertyWnd.h"
#include "panels/FilterLibraryItems.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <memory>

// The skin built beside the test program, at a chosen DPI.
struct PanelSkin {
    explicit PanelSkin(int dpi = 96)
    {
        CDpiHelper::SetDpiForTesting(dpi, dpi);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CSkinResources::SetThemeFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
    }
    ~PanelSkin()
    {
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CDpiHelper::SetDpiForTesting(96, 96);
    }
};

namespace panelinput {
inline void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}
// A press at fromX, a move to toX and, when asked, the release there, on
// the row at y.
inline void drag(QWidget* w, int y, int fromX, int toX, bool release)
{
    mouse(w, QEvent::MouseButtonPress, QPoint(fromX, y));
    mouse(w, QEvent::MouseMove, QPoint(toX, y));
    settle();
    if (release) {
        mouse(w, QEvent::MouseButtonRelease, QPoint(toX, y));
        settle();
    }
}
} // namespace panelinput

// A document with a real picture element, the history, and a property pane
// attached to the document as the main window attaches it.
struct PanelFixture : CommandFixture {
    TempHome home; // the settings the panels keep stay in the test's folder
    PanelSkin skin;
    TrackPtr track;
    ElementPtr picture;
    std::unique_ptr<CTipWindow> tip = std::make_unique<CTipWindow>();
    int toolKind = 0;
    std::unique_ptr<CPropertyWnd> pane;

    void SetUp() override
    {
        CommandFixture::SetUp();
        RegisterFilterLibraryItemNames();
        track = f.track;
        picture = PlaceImage(doc, track, 0, 10);
        pane = std::make_unique<CPropertyWnd>(PaneServices());
        pane->resize(320, 600);
        pane->show();
        doc->Attach(pane.get());
    }
    PropertyPaneServices PaneServices()
    {
        PropertyPaneServices services;
        services.document = [this] { return doc; };
        services.tipWindow = [this] { return tip.get(); };
        services.canvasToolKind = [this] { return toolKind; };
        return services;
    }
    void TearDown() override
    {
        doc->Detach(pane.get());
        pane.reset();
        CommandFixture::TearDown();
    }
    // A filter of a type on the element over [b, e].
    FilterPropertyPtr AddFilter(const ElementPtr& element, int typeId, double b, double e)
    {
        auto filter = std::dynamic_pointer_cast<CFilterProperty>(
            CPropertyController::CreateProperty(element->GetController(), PropertyTypeId::FilterSelector,
                                                FilterIndexOf(typeId)));
        filter->SetTimes(b, e);
        element->GetController()->AddLayerProperty(filter);
        return filter;
    }
    // The panel's picture, left under the build's test artifacts.
    static void Picture(QWidget* panel, const QString& name)
    {
        const QString folder = QStringLiteral(VELMORA_TEST_ARTIFACTS);
        QDir().mkpath(folder);
        EXPECT_TRUE(panel->grab().toImage().save(QStringLiteral("%1/%2.png").arg(folder, name))) << name.toStdString();
    }
    // The element alone is selected and the document says so.
    void SelectOnly(const ElementPtr& element, int flag = 0)
    {
        for (const ElementPtr& t : doc->Children())
            for (const ElementPtr& e : std::static_pointer_cast<CTContainer>(t)->Children())
                e->Select(0);
        if (element)
            element->Select(1);
        doc->NotifySelectedPropertiesChanged(flag);
    }
};
