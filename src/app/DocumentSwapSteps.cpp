#include "app/CMontaroFrame.h"
#include "app/AutoSave.h"
#include "app/MediaImport.h"
#include "core/AppWindows.h"
#include "core/CAdvancedOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "dialogs/CProjectSettingsDlg.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "model/CMediaInfo.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTTrack.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDialog>

#include <algorithm>

namespace {
constexpr int kCaptionsTab = 10;
constexpr int kMediaTab = 1;

// Every element on the document's tracks.
ElementList trackElements(const CTDocument& document)
{
    ElementList elements;
    for (int i = 0; i < document.GetChildCount(); ++i)
        if (const TrackPtr track = document.GetTrack(i))
            elements.insert(elements.end(), track->Children().begin(), track->Children().end());
    return elements;
}

// The elements whose transitions the composition decodes ahead of playback.
ElementList preDecodeElements(const CTDocument& document)
{
    ElementList elements;
    for (const ElementPtr& e : trackElements(document)) {
        if (!e->CanAcceptTransition())
            continue;
        std::vector<std::shared_ptr<CPropertyBase>> transitions;
        e->CollectTransitions(transitions, 0);
        if (!transitions.empty())
            elements.push_back(e);
    }
    return elements;
}
} // namespace

MediaImport& CMontaroFrame::Importer()
{
    if (!importer_)
        importer_ = std::make_shared<MediaImport>(*this);
    return *importer_;
}

void CMontaroFrame::SetPaneHooks(FramePaneHooks hooks)
{
    paneHooks_ = std::move(hooks);
    // A frame that took over the application's document observes it from
    // the moment its panes exist.
    if (document_ && !frameObserver_.IsAttachedTo(document_))
        frameObserver_.AttachTo(document_);
}

void CMontaroFrame::OnDocumentClosing()
{
    // An import into the closing project's bin ends without a word.
    if (importer_)
        importer_->CancelChecks(true);
    if (paneHooks_.stopPreview && !(paneHooks_.isPreviewStopped && paneHooks_.isPreviewStopped()))
        paneHooks_.stopPreview(true);
    if (paneHooks_.clearPreviewCaptions)
        paneHooks_.clearPreviewCaptions();
    if (paneHooks_.clearLibrary)
        paneHooks_.clearLibrary(kCaptionsTab);
    if (paneHooks_.clearMediaFrameCache)
        paneHooks_.clearMediaFrameCache();
    frameObserver_.DetachFromDocument();
    if (document_)
        for (CObserver* o : observers_)
            document_->Detach(o);
}

void CMontaroFrame::AttachDocumentObservers()
{
    if (!document_)
        return;
    frameObserver_.AttachTo(document_);
    for (CObserver* o : observers_)
        document_->Attach(o);
}

void CMontaroFrame::OnDocumentOpened()
{
    const auto p = project();
    if (!document_ || !p)
        return;
    CTDocument& doc = *document_;
    // Recovered work is the user's project, not yet saved.
    const bool recovered = AdoptRecoveredProject(*p);
    UpdateTitle();
    if (paneHooks_.reloadLibrary) {
        paneHooks_.reloadLibrary(kCaptionsTab);
        paneHooks_.reloadLibrary(kMediaTab);
    }
    {
        // The composition is built once, below, once the canvas view is
        // reset: two builds would hold two layer stacks of every clip, open
        // the preview's decoders twice and decode the first picture twice,
        // the second time after the first had been shown.  The reset gives
        // the document its panes, which build one of their own otherwise.
        const FrameObserver::CompositionHold hold(frameObserver_);
        NotifyDocumentReset(doc);
        p->modified = recovered ? 1 : 0;
        AppWindows::PostToMainWindow(platform::msg::WM_PROJECT_MODIFIED, recovered ? 1 : 0, 0);
        if (!p->untitled && paneHooks_.zoomTimelineToFit) {
            bool fit = false;
            {
                auto advanced = LockOptions<CAdvancedOptions>();
                fit = advanced.Get() && advanced.Get()->openWithZoomToFit != 0;
            }
            if (fit)
                paneHooks_.zoomTimelineToFit();
        }
        doc.NotifyElementsChanged();
    }
    if (paneHooks_.resetCanvasView)
        paneHooks_.resetCanvasView();
    if (paneHooks_.startDecodeMediaThread)
        if (const ElementList decode = preDecodeElements(doc); !decode.empty())
            paneHooks_.startDecodeMediaThread(decode);
    doc.BuildEngineComposition(1);
    NotifyCurrentTimeChanged(doc);
    NotifyPlaybackQualityChanged(doc, p->proxyChoice.id);

    if (!p->zipped)
        return;
    const auto manager = doc.GetMediaManager();
    const bool missing = manager && std::any_of(manager->Items().begin(), manager->Items().end(), [](const auto& m) {
                             return m && m->state == MediaState::Missing;
                         });
    if (!missing)
        return;
    // A zip this program has just unpacked lacked those media; any other
    // project with the mark may still lie inside a zip.
    if (loadingUnpackedZip_)
        showMessage(LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_PROJECT_ZIP_MEDIA_MISSING"),
                                   QStringLiteral("The project was unpacked, but the zip file did not hold all of its "
                                                  "media. The missing files are marked in the media bin.")),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, nullptr);
    else
        showMessage(LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_PROJECT_OPEN_ZIP_FAILED"),
                                   QStringLiteral("Cannot open projects located within zip files. Please unzip "
                                                  "the project and try reloading it.")),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Help, nullptr);
}

void CMontaroFrame::RefreshAfterProjectSettings()
{
    const auto p = project();
    if (!document_ || !p)
        return;
    // The dialog changes the project; the composition and the layers read
    // the canvas from the document's copy.
    ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    canvas.width = p->canvasWidth;
    canvas.height = p->canvasHeight;
    CTDocument::SetProjectCanvasValues(canvas);
    for (const ElementPtr& e : trackElements(*document_))
        if (CPropertyController* controller = e->GetController())
            controller->CenterOnCanvas();
    if (paneHooks_.resetCanvasView)
        paneHooks_.resetCanvasView();
    if (paneHooks_.refreshCaptionEditor)
        paneHooks_.refreshCaptionEditor();
}

void CMontaroFrame::ShowProjectSettings()
{
    const auto p = project();
    if (!document_ || !p)
        return;
    document_->BackupTimes();
    CProjectSettingsDlg::Services services;
    services.project = p;
    // The dialog is modal on this thread: its changes are applied at once,
    // so that Cancel's restore below comes after every one of them.
    services.post = [this](unsigned id, std::intptr_t wParam) {
        switch (id) {
        case ProjectSettingsMessage::CanvasSizeChanged:
            RefreshAfterProjectSettings();
            break;
        case ProjectSettingsMessage::FrameRateChanged:
            ApplyProjectFrameRate(false);
            break;
        case ProjectSettingsMessage::CanvasColorChanged:
            if (paneHooks_.repaintCanvas)
                paneHooks_.repaintCanvas();
            break;
        default:
            AppWindows::PostToMainWindow(id, wParam, 0);
            break;
        }
    };
    CProjectSettingsDlg dialog(std::move(services), this);
    const int result = projectSettingsRunner_ ? projectSettingsRunner_(dialog) : dialog.DoModal();
    if (result == QDialog::Accepted)
        return;
    // The dialog has put the opening settings back; every element returns
    // to its times of the moment it opened, snapped to that rate.
    RefreshAfterProjectSettings();
    ApplyProjectFrameRate(true);
}

void CMontaroFrame::OnThumbnailReady(int elementId)
{
    frameObserver_.OnThumbnailReady(elementId);
}

void CMontaroFrame::OnProjectModified(bool modified)
{
    frameObserver_.OnProjectModified(modified);
}
