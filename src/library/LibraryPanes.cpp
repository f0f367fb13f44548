/*
 * Builds the table that maps each library pane id to a function making that pane. The map is made
 * anew at each call and no pane exists until its factory is run, so a caller may replace entries
 * in its own copy.
 */
#include "library/CLibraryWnd.h"
#include "library/CAudioRecorderWnd.h"
#include "library/CBehaviorLibraryWnd.h"
#include "library/CCaptionLibraryWnd.h"
#include "library/CMediaBinWnd.h"
#include "library/COverlayLibraryWnd.h"
#include "library/CPresetGridPane.h"
#include "library/CTextLibraryWnd.h"
#include "library/CTransitionLibraryWnd.h"

namespace {

// Pane must derive from CTabPageItemBaseWnd and have a constructor taking the services, the name
// and the parent; a type without them fails to compile here.
template <typename Pane>
LibraryPaneFactory paneFactory()
{
    return [](const LibraryServices& services, const QString& name, QWidget* parent) -> CTabPageItemBaseWnd* {
        // The factory keeps no hold on the new pane; its lifetime is a matter for the parent and
        // the caller.
        return new Pane(services, name, parent);
    };
}

} // namespace

std::map<int, LibraryPaneFactory> DefaultLibraryPanes()
{
    return {
        {LibraryPane::Media, paneFactory<CMediaBinWnd>()},
        {LibraryPane::Text, paneFactory<CTextLibraryWnd>()},
        {LibraryPane::AudioRecorder, paneFactory<CAudioRecorderWnd>()},
        {LibraryPane::Transition, paneFactory<CTransitionLibraryWnd>()},
        {LibraryPane::AudioEffect, paneFactory<CAudioEffectLibraryWnd>()},
        {LibraryPane::Animation, paneFactory<CAnimationLibraryWnd>()},
        {LibraryPane::Behavior, paneFactory<CBehaviorLibraryWnd>()},
        {LibraryPane::Filter, paneFactory<CImageFilterLibraryWnd>()},
        {LibraryPane::Overlay, paneFactory<COverlayLibraryWnd>()},
        {LibraryPane::Caption, paneFactory<CCaptionLibraryWnd>()},
        {LibraryPane::Advance, paneFactory<CAdvanceLibraryWnd>()},
    };
}
