#include "dialogs/CLoadProgressDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/WindowHelpers.h"

#include <QKeyEvent>
#include <QThread>

#include <algorithm>

namespace {
// The controls' places in the dialog's layout, in 96-DPI pixels.
constexpr int kWidth = 400;
constexpr int kHeight = 130;
const QRect kStatusRect(20, 50, 360, 20);
const QRect kBarRect(20, 82, 360, 16);
// A status of several lines (a long file name) pushes the bar down, up to
// this many lines of the first line's height.
constexpr int kMostStatusLines = 4;

QRect scaled(const QRect& r)
{
    return QRect(CDpiHelper::ScaleX(r.x()), CDpiHelper::ScaleY(r.y()), CDpiHelper::ScaleX(r.width()),
                 CDpiHelper::ScaleY(r.height()));
}
} // namespace

struct LoadProgressLink::Call {
    bool done = false;
};

void LoadProgressLink::SetProgress(const QString& text, int percent)
{
    std::unique_lock<std::mutex> lock(mutex_);
    CLoadProgressDlg* dialog = dialog_;
    if (dialog == nullptr)
        return;
    if (QThread::currentThread() == dialog->thread()) {
        lock.unlock();
        dialog->applyProgress(text, percent);
        return;
    }
    auto call = std::make_shared<Call>();
    // The call is dropped by Qt when the dialog goes first; the wait below
    // then ends on the cleared dialog instead.
    QMetaObject::invokeMethod(
        dialog,
        [dialog, call, text, percent] {
            dialog->applyProgress(text, percent);
            LoadProgressLink& link = *dialog->link_;
            {
                std::lock_guard<std::mutex> done(link.mutex_);
                call->done = true;
            }
            link.done_.notify_all();
        },
        Qt::QueuedConnection);
    ++waiting_;
    done_.wait(lock, [&] { return call->done || dialog_ == nullptr; });
    --waiting_;
}

int LoadProgressLink::WaitingReports() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

void LoadProgressLink::Close()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (CLoadProgressDlg* dialog = dialog_)
        QMetaObject::invokeMethod(dialog, [dialog] { dialog->finish(); }, Qt::QueuedConnection);
}

CLoadProgressDlg::CLoadProgressDlg(QWidget* owner)
    : CCustomBaseDlg(owner),
      title(LoadLangString(QStringLiteral("LoadProgressDlg"), QStringLiteral("IDS_LOAD_PROGRESS_TITLE"),
                           QStringLiteral("Loading Project..."))),
      link_(std::make_shared<LoadProgressLink>())
{
    link_->dialog_ = this;
    status_ = new CMoStatic(this);
    status_->setGeometry(scaled(kStatusRect));
    bar_ = new CMoRoundProgress(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setGeometry(scaled(kBarRect));
    resize(CDpiHelper::ScaleX(kWidth), CDpiHelper::ScaleY(kHeight));
}

CLoadProgressDlg::~CLoadProgressDlg()
{
    {
        std::lock_guard<std::mutex> lock(link_->mutex_);
        link_->dialog_ = nullptr;
    }
    link_->done_.notify_all();
}

void CLoadProgressDlg::SetProgress(const QString& text, int percent)
{
    link_->SetProgress(text, percent);
}

void CLoadProgressDlg::CloseFromWorker()
{
    link_->Close();
}

bool CLoadProgressDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(title);
    status_->SetBackColor(CColorScheme::DialogBack());
    status_->SetTextColors(CColorScheme::DialogText(), CColorScheme::DialogText());
    status_->SetFont(&CSkinResources::FontArial15());
    if (pending_)
        showProgress(pendingText_, pendingPercent_);
    else
        showProgress(LoadLangString(QStringLiteral("LoadProgressDlg"), QStringLiteral("IDS_LOAD_PROGRESS_LOAD"),
                                    QStringLiteral("Loading...")),
                     0);
    CenterWindowOver(this, parentWidget());
    // Both start where the bar is centred, at their own tops and sizes.
    const int x = (width() - bar_->width()) / 2;
    bar_->move(x, bar_->y());
    status_->move(x, status_->y());
    ready_.exchange(1);
    // The worker may have ended before the dialog was shown.
    if (finished_)
        QMetaObject::invokeMethod(this, [this] { QDialog::done(dialogresult::IDOK); }, Qt::QueuedConnection);
    return true;
}

void CLoadProgressDlg::applyProgress(const QString& text, int percent)
{
    if (!ready_.load()) {
        pending_ = true;
        pendingText_ = text;
        pendingPercent_ = percent;
        return;
    }
    showProgress(text, percent);
}

void CLoadProgressDlg::showProgress(const QString& text, int percent)
{
    status_->SetText(text);
    bar_->setValue(std::clamp(percent, 0, 100));
    fitStatus();
}

void CLoadProgressDlg::fitStatus()
{
    // The status takes the lines its text needs; the bar and the window's
    // foot move down with it, and back up for a shorter text.
    const QRect status = scaled(kStatusRect);
    const QRect bar = scaled(kBarRect);
    const int lines = std::clamp(status_->TextHeightFor(status.width()), status.height(),
                                 status.height() * kMostStatusLines);
    const int grown = lines - status.height();
    status_->resize(status.width(), lines);
    bar_->move(bar_->x(), bar.y() + grown);
    resize(width(), CDpiHelper::ScaleY(kHeight) + grown);
}

void CLoadProgressDlg::finish()
{
    finished_ = true;
    if (isVisible())
        QDialog::done(dialogresult::IDOK);
}

void CLoadProgressDlg::done(int result)
{
    // The close button, a window close and reject() all end here; only the
    // worker's end may close the dialog.
    if (!finished_) {
        Q_EMIT cancelRequested();
        return;
    }
    QDialog::done(result);
}

void CLoadProgressDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}
