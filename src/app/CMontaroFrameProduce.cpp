// The frame's produce entry: the wizard collects the choices, the timeline
// is frozen, and the run goes on in its own dialog while the frame hides.
#include "app/CMontaroFrame.h"

#include "app/CMontaroFramePanes.h"
#include "composition/CPreviewEngineHolder.h"
#include "media/CMediaFrameCacheManager.h"

#include "core/CAdvancedOptions.h"
#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "document/CProject.h"
#include "produce/CDlgProduceProcess.h"
#include "produce/COAuth2LoginDlg.h"
#include "produce/CProduceWizard.h"
#include "produce/CWebServiceSettings.h"
#include "produce/ProduceJobBuild.h"
#include "uicontrols/CTipWindow.h"
#include "produce/ProduceDialogs.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Anything on a real, enabled track that overlaps the range: a disabled
// track is left out of the film.
bool anythingIn(const CTDocument& doc, double start, double end)
{
    // Only children that cast to CTTrack count; a null cast, a virtual track or a disabled one is
    // skipped, so a timeline whose media all lies on disabled tracks gives false.
    for (int i = 0; i < doc.GetChildCount(); ++i) {
        auto track = std::dynamic_pointer_cast<CTTrack>(doc.GetChild(i));
        if (!track || track->isVirtual || !track->IsEnabled())
            continue;
        // Both comparisons are strict, so touching is not overlapping: for the range 2 to 5, an
        // element that ends at 2 or begins at 5 does not count, while one from 1 to 2.5 does.
        for (const ElementPtr& e : track->Children())
            if (e->GetBeginTime() < end && e->GetEndTime() > start)
                return true;
    }
    return false;
}

} // namespace

// Runs wholly on the UI thread up to Start. The early exits before the progress dialog is shown
// leave the frame visible and the producing flag unset; after Start succeeds, the undoing is left
// to the produceClosed handler.
void CMontaroFrame::OnProduce(bool selectionOnly)
{
    if (!document_ || IsProducing())
        return;
    stopPreview();
    CTDocument& doc = *document_;
    const double contentEnd = doc.GetContentEnd(true);
    double start = 0, end = contentEnd;
    if (selectionOnly && doc.HasSelectionRange() && doc.GetLeftMarker() && doc.GetRightMarker()) {
        start = doc.GetLeftMarker()->time;
        // The right marker is cut back to the content: markers at 4 and 30 over content that ends
        // at 12 give the range 4 to 12.
        end = std::min(doc.GetRightMarker()->time, contentEnd);
    }
    doc.SetProduceRange(start, end);
    // Refuses an empty timeline (0 to 0), and a selection that begins after the last content:
    // markers at 20 and 30 over content ending at 12 give 20 to 12, which is no range.
    if (!(end > start) || !anythingIn(doc, start, end)) {
        showMessage(LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_PROJECT_PRODUCE_ERROR_MSG"),
                                   QStringLiteral("There is no media on the Timeline that can be produced.")),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
        return;
    }

    COptions* options = COptions::Instance();
    CProduceDialogs dialogs;
    CProduceWelcomePage::Setup setup;
    setup.options = options;
    setup.dialogs = &dialogs;
    if (const auto p = project()) {
        setup.canvas = QSize(p->canvasWidth, p->canvasHeight);
        // A saved project names its film; an auto-save copy's name is not
        // the user's.
        if (!p->untitled && !p->openedFromAutoSave && !p->fileName.isEmpty())
            setup.outputName = QFileInfo(p->fileName).completeBaseName();
    }
    setup.frameRate = CFrameRateTable::Instance().GetCurrent().fps;
    // The range warnings of the size edits share one tip window of the
    // frame's.
    auto* tip = findChild<CTipWindow*>(QStringLiteral("produceRangeTip"), Qt::FindDirectChildrenOnly);
    // The tip is a child of the frame and is found again by its object name, so repeated produces
    // reuse one window instead of adding a new one each time.
    if (!tip) {
        tip = new CTipWindow(this);
        tip->setObjectName(QStringLiteral("produceRangeTip"));
    }
    setup.tipWindow = tip;
    // The uploads are offered for the services the deployment configured.
    const CWebServiceSettings web;
    setup.offeredTypes = QStringList{kFileOutputType};
    if (web.HasYouTube())
        setup.offeredTypes << kYouTubeOutputType;
    if (web.HasVimeo())
        setup.offeredTypes << kVimeoOutputType;
    if (web.HasYouTube() || web.HasVimeo()) {
        // The lambda holds web by reference. That works because the wizard is the one using it and
        // is destroyed inside this method, before web goes out of scope.
        setup.signIn = [&web](int kind, QWidget* owner) {
            const UploadKind service = UploadKind(kind);
            COAuth2LoginDlg signIn(service, web.SignIn(service), platform::TokenStore(), web.SignInTimeoutSeconds(),
                                   owner);
            return signIn.DoModal() == dialogresult::IDOK;
        };
    }
    ProduceJob job;
    {
        // The inner block destroys the wizard before the run begins; only the job built from its
        // choices leaves the block.
        CProduceWizard wizard(setup, this);
        if (wizard.DoModal() != dialogresult::IDOK)
            return;
        job = wizard.BuildProduceJob();
    }
    if (options) {
        // The graphics choice comes from the advanced options, not from the wizard. When they
        // cannot be had, the job keeps the values BuildProduceJob gave it.
        COptionsGroupLock<CAdvancedOptions> advanced(options->Get<CAdvancedOptions>());
        if (const CAdvancedOptions* a = advanced.Get()) {
            job.output.useGpu = a->useGpu != 0;
            job.output.gpuType = a->gpuType;
        }
    }

    // Created and connected once, then reused. Connecting on each call would run the closing steps
    // several times for one closed dialog.
    if (!produceDialog_) {
        produceDialog_ = new CDlgProduceProcess(this, options);
        connect(produceDialog_, &CDlgProduceProcess::produceClosed, this, [this] {
            produceDialog_->hide();
            takeBackPreviewAfterProduce();
            show();
            SetProducing(false);
            emit produceClosed();
        });
    }
    produceDialog_->SetJob(job);
    // Frozen here, on the UI thread: the run reads only the copy.
    const PreparedProduce prepared = doc.PrepareProduce(job.output);
    produceDialog_->show();
    SetProducing(true);
    releasePreviewForProduce();
    // A refused start undoes the three steps above. There is no show() here, unlike in the closing
    // handler, because the frame hides only after a successful start.
    if (!produceDialog_->Start(MergeProduceStep(prepared),
            job.uploadKind == UploadKind::FileOnly ? CProduceTask::UploadStep()
                                                   : MakeUploadStep(web, job.uploadKind))) {
        produceDialog_->hide();
        takeBackPreviewAfterProduce();
        SetProducing(false);
        return;
    }
    hide();
}

// Suspends the preview engine and empties the shared cache of transition frames for the time of
// the run. Both are optional: without a holder or panes the step is skipped.
void CMontaroFrame::releasePreviewForProduce()
{
    if (previewHolder_)
        previewHolder_->Suspend();
    if (panes_ && panes_->frames)
        panes_->frames->Clear();
}

// Counterpart of releasePreviewForProduce, called on a refused start and on closing. The cleared
// frame cache is not refilled here.
void CMontaroFrame::takeBackPreviewAfterProduce()
{
    if (previewHolder_)
        previewHolder_->Resume();
}
