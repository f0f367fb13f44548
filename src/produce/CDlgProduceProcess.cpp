/*
 * Runs one produce job in a window of its own and shows how it goes. SetJob stores the job and
 * Start hands it to the task; the task's queued reports then reach OnProduceStatus, which keeps
 * the last code in state_ and sets text, button, link and taskbar to match. That code also decides
 * what the one button does, and the close button, Enter, reject() and a close event take the same
 * way through OnCancelButton. After a finished run a press resets the dialog to Closed; a press in
 * Closed hides it.
 */
#include "produce/CDlgProduceProcess.h"

#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "platform/RevealInFileManager.h"
#include "produce/ProduceFailure.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/OwnerDraw.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace {

QString produceProcessText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceProcessDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Centred both ways and broken at words.
constexpr unsigned kFailureTextFormat = uicontrols::dt::CENTER | uicontrols::dt::VCENTER | uicontrols::dt::WORDBREAK;

} // namespace

CDlgProduceProcess::CDlgProduceProcess(QWidget* parent, COptions* options)
    : CCustomBaseDlg(parent), options_(options), taskbar_(QGuiApplication::desktopFileName())
{
    setModal(false);
    progress_ = new CMoRoundProgress(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    button_ = MakeProduceButton(produceProcessText("IDS_PRODUCE_PROGRESS_CANCEL", "Cancel"), this);
    status_ = new CMoStatic(this);
    status_->SetBackColor(CColorScheme::DialogBack());
    status_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    status_->SetAlignCenter(true);
    link_ = new QLabel(this);
    link_->setTextFormat(Qt::RichText);
    link_->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    link_->hide();
    connect(button_, &QPushButton::clicked, this, &CDlgProduceProcess::OnCancelButton);
    connect(link_, &QLabel::linkActivated, this, [this] { OnOpenResult(); });
    // Queued, so the slots run from the event loop of the dialog's thread whichever thread
    // reports. They touch widgets, and the final report makes them join the task, which the task's
    // own thread could not do.
    connect(&task_, &CProduceTask::statusReport, this, &CDlgProduceProcess::OnProduceStatus, Qt::QueuedConnection);
    connect(&task_, &CProduceTask::progressReport, this, &CDlgProduceProcess::OnProduceProgress, Qt::QueuedConnection);
    statusText_ = produceProcessText("IDS_PRODUCE_PREPARE", "Preparing...");
    status_->SetText(statusText_);
}

CDlgProduceProcess::~CDlgProduceProcess() = default;

bool CDlgProduceProcess::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(produceProcessText("IDS_PRODUCE_TITLE", "Pixalto Velmora"));
    // The close button acts as the button: it never hides a running run.
    if (closeButton()) {
        // Cuts every connection from the close button to this dialog, any made by the base class
        // included, so that a click does not also run the usual closing.
        disconnect(closeButton(), nullptr, this, nullptr);
        connect(closeButton(), &CMoButton::clicked, this, &CDlgProduceProcess::OnCancelButton);
    }
    resize(CDpiHelper::ScaleX(590), CDpiHelper::ScaleY(170));
    return true;
}

// Coordinates are fixed and unscaled; the width and height passed in go to the base class only.
// OnProduceStatus can therefore call this by hand to switch layouts.
void CDlgProduceProcess::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    if (!button_)
        return;
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(wd), CDpiHelper::ScaleY(ht));
    };
    // A failure's lines take the progress bar's place too.
    place(status_, 6, 39, 579, failedLayout_ ? 82 : 44);
    // The bar spans 91 to 110. A failure text runs from 39 to 121 and covers that, hence the bar
    // is hidden then; the normal text ends at 83.
    place(progress_, 24, 91, 542, 19);
    progress_->setVisible(!failedLayout_);
    place(button_, 257, 127, 75, 23);
    place(link_, 340, 131, 245, 16);
}

// Call before Start. The copy is read again during and after the run, for the step texts and the
// link's target, so it must stay the job that was run.
void CDlgProduceProcess::SetJob(const ProduceJob& job)
{
    job_.uploadKind = job.uploadKind;
    CopyOutputSettings(job_.output, job.output);
    CopyUploadInfo(job_.upload, job.upload);
}

bool CDlgProduceProcess::Start(CProduceTask::ProduceStep produce, CProduceTask::UploadStep upload)
{
    if (task_.IsRunning())
        return false;
    link_->hide();
    OnProduceStatus(ProduceStatus::Started, QString(), QString());
    CProduceTask::Run run;
    run.uploadKind = job_.uploadKind;
    run.produce = std::move(produce);
    run.upload = std::move(upload);
    CopyUploadInfo(run.info, job_.upload);
    return task_.Start(std::move(run));
}

// Looked up when a failure is reported, for its text; false when there are neither given nor
// global options.
bool CDlgProduceProcess::useGpu() const
{
    COptions* options = options_ ? options_ : COptions::Instance();
    if (!options)
        return false;
    COptionsGroupLock<CAdvancedOptions> advanced(options->Get<CAdvancedOptions>());
    const CAdvancedOptions* o = advanced.Get();
    return o && o->useGpu != 0;
}

// Takes reports from the task and direct calls from Start and OnCancelButton. The message carries
// a failure's reason or a note beside a success; the link is the share address and is used for
// Complete only.
void CDlgProduceProcess::OnProduceStatus(int code, const QString& message, const QString& link)
{
    state_ = code;
    auto setStatus = [this](const QString& s) {
        statusText_ = s;
        status_->SetText(s);
    };
    const bool uploads = job_.uploadKind != UploadKind::FileOnly;
    const bool failed = code == ProduceStatus::ProduceFailed || code == ProduceStatus::UploadFailed;
    // The window keeps its size, so no resize event would come. The layout is redone only when a
    // run enters or leaves a failed state.
    if (failed != failedLayout_) {
        failedLayout_ = failed;
        OnSize(width(), height());
    }
    switch (code) {
    // Closed resets the bar, button and link like a new start, but leaves the last text standing
    // and takes the taskbar progress away.
    case ProduceStatus::Closed:
    case ProduceStatus::Started:
        progress_->setValue(0);
        button_->setText(produceProcessText("IDS_PRODUCE_PROGRESS_CANCEL", "Cancel"));
        button_->setEnabled(true);
        link_->hide();
        if (code == ProduceStatus::Started) {
            setStatus(produceProcessText("IDS_PRODUCE_PREPARE", "Preparing..."));
            taskbar_.SetProgress(0);
        } else {
            taskbar_.Hide();
        }
        break;
    case ProduceStatus::Rendering:
        setStatus(uploads ? produceProcessText("IDS_PRODUCING_PROGRESS_STEP1", "Step 1 of 2: Rendering")
                          : produceProcessText("IDS_PRODUCING_PROGRESS", "Rendering..."));
        break;
    case ProduceStatus::Uploading:
        setStatus(produceProcessText("IDS_UPLOADING_PROGRESS", "Step 2 of 2: Uploading"));
        break;
    case ProduceStatus::ProduceFailed: {
        // Several lines from here on, in later runs too.
        status_->SetTextFormat(kFailureTextFormat);
        setStatus(ProduceFailureText(message, useGpu()));
        button_->setText(produceProcessText("IDS_PRODUCE_PROGRESS_FINISH", "Finish"));
        button_->setEnabled(true);
        break;
    }
    case ProduceStatus::UploadFailed: {
        // An empty message (an HTTP/2 answer has no reason) still says why.
        status_->SetTextFormat(kFailureTextFormat);
        setStatus(produceProcessText("IDS_UPLOADING_FAILED", "Uploading Failed!") + QStringLiteral(" \n") + message);
        button_->setText(produceProcessText("IDS_PRODUCE_PROGRESS_FINISH", "Finish"));
        button_->setEnabled(true);
        raise();
        activateWindow();
        break;
    }
    case ProduceStatus::Cancelled:
        progress_->setValue(0);
        setStatus(produceProcessText("IDS_PRODUCING_PROGRESS_CANCELLED", "Your file rendering has been canceled."));
        button_->setText(produceProcessText("IDS_PRODUCE_PROGRESS_OK", "OK"));
        button_->setEnabled(true);
        break;
    case ProduceStatus::Complete: {
        if (!link.isEmpty())
            shareLink_ = link;
        progress_->setValue(100);
        // A share page that could not open is said beside the success.
        setStatus(message.isEmpty() ? produceProcessText("IDS_PRODUCE_COMPLETE", "Complete")
                                    : produceProcessText("IDS_PRODUCE_COMPLETE", "Complete") + QStringLiteral(" \n") + message);
        button_->setText(produceProcessText("IDS_PRODUCE_PROGRESS_FINISH", "Finish"));
        button_->setEnabled(true);
        switch (job_.uploadKind) {
        case UploadKind::FileOnly: linkText_ = produceProcessText("IDS_SHOW_IN_FOLDER", "Show file in folder."); break;
        case UploadKind::YouTube:
            linkText_ = produceProcessText("IDS_OPEN_SHARE_YOUTUBE_LINK", "Open your YouTube file in a browser.");
            break;
        case UploadKind::Vimeo: linkText_ = produceProcessText("IDS_OPEN_SHARE_VIMEO_LINK", "Open your Vimeo file in a browser."); break;
        }
        // The "#" only makes the text clickable; OnOpenResult finds the real target. The label
        // reads rich text, so the translation is escaped.
        link_->setText(QStringLiteral("<a href=\"#\" style=\"color:#2371c1\">%1</a>").arg(linkText_.toHtmlEscaped()));
        link_->setToolTip(linkText_);
        // An upload that returned no address shows no link. That also keeps an address left in
        // shareLink_ by an earlier run from being offered.
        const bool showLink = job_.uploadKind == UploadKind::FileOnly || !link.isEmpty();
        link_->setVisible(showLink);
        raise();
        activateWindow();
        break;
    }
    default: break;
    }
    if (ProduceStatus::IsFinal(code)) {
        // The dialog says how the run ended; the button only showed it ran.
        taskbar_.Hide();
        task_.Join(5000);
    }
}

void CDlgProduceProcess::OnProduceProgress(int percent)
{
    progress_->setValue(std::clamp(percent, 0, 100));
    // A progress report that arrives after the end still moves the bar but must not bring back the
    // taskbar progress that was just hidden.
    if (!ProduceStatus::IsFinal(state_) && state_ != ProduceStatus::Closed)
        taskbar_.SetProgress(percent);
}

void CDlgProduceProcess::OnCancelButton()
{
    switch (state_) {
    case ProduceStatus::Closed:
        hide();
        break;
    case ProduceStatus::Rendering:
    case ProduceStatus::Uploading:
        // This only asks the task to stop. State and text change when its next report arrives, and
        // a final one enables the button again. Enter and the close button still lead here
        // meanwhile, so Cancel can be called more than once.
        task_.Cancel();
        button_->setEnabled(false);
        break;
    case ProduceStatus::ProduceFailed:
    case ProduceStatus::UploadFailed:
    case ProduceStatus::Cancelled:
    case ProduceStatus::Complete:
        // Sent before the reset, so a directly connected slot still finds the finished run's bar,
        // button and link.
        emit produceClosed();
        OnProduceStatus(ProduceStatus::Closed, QString(), QString());
        break;
    default: break;
    }
}

void CDlgProduceProcess::OnOpenResult()
{
    if (job_.uploadKind == UploadKind::FileOnly) {
        // The file manager shows the file selected; without one answering
        // on the session bus, the folder opens.
        const QFileInfo file(job_.output.outputPath);
        if (!platform::RevealInFileManager(file.absoluteFilePath()))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
        return;
    }
    const QUrl url(shareLink_);
    // An address with another scheme is not opened; the click then does nothing.
    if (url.isValid() && url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

// Replaces the usual hiding of a dialog, which would leave a run going without its window.
void CDlgProduceProcess::reject()
{
    OnCancelButton();
}

void CDlgProduceProcess::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // Swallowed, since QDialog would turn Escape into reject() and so cancel the run.
    case Qt::Key_Escape: event->accept(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        OnCancelButton();
        return;
    default: CCustomBaseDlg::keyPressEvent(event);
    }
}

void CDlgProduceProcess::closeEvent(QCloseEvent* event)
{
    // Ignored in every state, so Qt leaves the window open; hiding it is up to OnCancelButton.
    event->ignore();
    OnCancelButton();
}

QString CDlgProduceProcess::StatusText() const
{
    return statusText_;
}

QString CDlgProduceProcess::ButtonText() const
{
    return button_->text();
}

bool CDlgProduceProcess::ButtonEnabled() const
{
    return button_->isEnabled();
}

bool CDlgProduceProcess::LinkVisible() const
{
    return !link_->isHidden();
}

QString CDlgProduceProcess::LinkText() const
{
    return linkText_;
}

int CDlgProduceProcess::Progress() const
{
    return progress_->value();
}
