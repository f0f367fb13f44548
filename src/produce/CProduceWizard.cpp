/*
 * Drives a three-page assistant in which step_ holds the page in view and showStep turns it into
 * page visibility and the Next button's text. The Next button, the Return keys and the pages'
 * wizardKey signal all lead to OnNext, which lets the current page check its input before step_
 * moves on. A file run ends after the second page, an upload after the third. The choices stay in
 * the pages and the options, and BuildProduceJob reads them from there, so the wizard must still
 * exist when the job is built.
 */
#include "produce/CProduceWizard.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "produce/CProduceOptions.h"
#include "produce/CProduceSavePage.h"
#include "produce/CProduceUploadPage.h"
#include "produce/ProduceJobBuild.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QLineEdit>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

QString produceWizardText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceWizard"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CProduceWizard::CProduceWizard(CProduceWelcomePage::Setup setup, QWidget* parent)
    : CCustomBaseDlg(parent), setup_(std::move(setup))
{
    // The uploads are offered only where a sign-in can run.
    if (setup_.offeredTypes.isEmpty()) {
        // Must be settled before the welcome page is made, since that page takes its own copy of
        // setup_ and would not see a later change.
        setup_.offeredTypes = QStringList{kFileOutputType};
        if (setup_.signIn)
            setup_.offeredTypes << kYouTubeOutputType << kVimeoOutputType;
    }
    // The project's size and rate are where every run starts.
    if (setup_.options) {
        // The group lives in this block alone, so it is gone again before the pages are built on
        // the same options. A 1920 by 1080 canvas is stored as "1920x1080".
        COptionsGroupLock<CProduceOptions> group(setup_.options->Get<CProduceOptions>());
        if (CProduceOptions* o = group.Get()) {
            o->outputVideoFrameSize = QStringLiteral("%1x%2").arg(setup_.canvas.width()).arg(setup_.canvas.height());
            o->outputVideoFrameRate = ProduceFrameRateText(setup_.frameRate);
        }
    }
    welcome_ = new CProduceWelcomePage(setup_, this);
    save_ = new CProduceSavePage(setup_.options, setup_.dialogs, this);
    save_->NameEdit()->setText(setup_.outputName);
    upload_ = new CProduceUploadPage(setup_.dialogs, this);
    back_ = MakeProduceButton(produceWizardText("IDS_PRODUCE_BACKBUTTON", "< Back"), this);
    next_ = MakeProduceButton(produceWizardText("IDS_PRODUCE_NEXTBUTTON", "Next >"), this);
    cancel_ = MakeProduceButton(produceWizardText("IDS_CANCEL", "Cancel"), this);
    connect(back_, &QPushButton::clicked, this, &CProduceWizard::OnBack);
    connect(next_, &QPushButton::clicked, this, &CProduceWizard::OnNext);
    connect(cancel_, &QPushButton::clicked, this, &CProduceWizard::reject);
    connect(welcome_, &CProduceWelcomePage::wizardKey, this, &CProduceWizard::onPageKey);
    connect(save_, &CProduceSavePage::wizardKey, this, &CProduceWizard::onPageKey);
    connect(upload_, &CProduceUploadPage::wizardKey, this, &CProduceWizard::onPageKey);
    back_->setEnabled(false);
    // Comes last because it dereferences all three pages and next_.
    showStep();
}

CProduceWizard::~CProduceWizard() = default;

bool CProduceWizard::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(produceWizardText("IDS_PRODUCE_ASSISTANT_TITLE", "Production Assistant"));
    // The welcome page widens the wizard when its names need the room.
    pageWidth_ = welcome_->PreferredWidth();
    // The part beside the welcome page stays 220 units wide: a preferred width of 500 at a scale
    // of 1 gives 640 - 420 + 500 = 720. pageWidth_ is set first because OnSize lays the page out
    // by it.
    resize(CDpiHelper::ScaleXStep(640) - CDpiHelper::ScaleXStep(420) + pageWidth_, CDpiHelper::ScaleYStep(520));
    next_->setFocus();
    return true;
}

void CProduceWizard::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // A resize can arrive before the constructor has made the children; there is nothing to lay
    // out then.
    if (!next_)
        return;
    const int W = width, H = height;
    const int title = CDpiHelper::ScaleYStep(30), strip = CDpiHelper::ScaleYStep(60);
    const int margin = CDpiHelper::ScaleXStep(1);
    const int pageWidth = std::max(CDpiHelper::ScaleXStep(420), pageWidth_);
    const int band = H - strip - title;
    // The welcome page sits at the right edge and leaves the rest to the banner, while the other
    // two pages take the full width. At a scale of 1 and 640 by 520, it starts at x = 640 - 1 - 1
    // - 420 = 218 and is 520 - 60 - 30 = 430 high.
    welcome_->setGeometry(W - 1 - margin - pageWidth, title, pageWidth, band);
    save_->setGeometry(margin, title, W - 1 - margin - margin, band);
    upload_->setGeometry(margin, title, W - 1 - margin - margin, band);
    const int bw = CDpiHelper::ScaleXStep(80), bh = CDpiHelper::ScaleXStep(20);
    const int top = H - strip + (strip - bh) / 2;
    const int cancelRight = W - 1 - CDpiHelper::ScaleXStep(40);
    const int gap = CDpiHelper::ScaleXStep(10), extra = CDpiHelper::ScaleXStep(8);
    // Placed from right to left, each button from the x of the one before, so the order matters.
    // With a width of 640 at a scale of 1, Cancel starts at 519, Next at 429 and Back, 8 units
    // wider, at 331.
    cancel_->setGeometry(cancelRight - bw, top, bw, bh);
    next_->setGeometry(cancel_->x() - gap - bw, top, bw, bh);
    back_->setGeometry(next_->x() - gap - bw - extra, top, bw + extra, bh);
}

void CProduceWizard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p);
    // The banner in its own size beside the first page; the other pages
    // lie over it.
    const int margin = CDpiHelper::ScaleXStep(1);
    if (const SkinPicture* banner = CSkinResources::AppBanner(); banner && !banner->bitmap.isNull())
        p.drawImage(QPoint(margin, CDpiHelper::ScaleYStep(30)), banner->bitmap);
    // The line over the button strip, in the colour of the pages' lines.
    p.fillRect(QRect(margin, height() - CDpiHelper::ScaleYStep(60), width() - 1 - 2 * margin, CDpiHelper::ScaleYStep(1)),
               platform::colorFromColorref(CColorScheme::GroupBoxBack()));
}

void CProduceWizard::showStep()
{
    welcome_->setVisible(step_ == 0);
    save_->setVisible(step_ == 1);
    upload_->setVisible(step_ == 2);
    // The file page is the last one just for file output, so the same step shows "Produce" for a
    // file and "Next >" for an upload.
    const bool last = step_ == 2 || (step_ == 1 && welcome_->CategoryId() == kFileOutputType);
    next_->setText(last ? produceWizardText("IDS_BUTTON_COMPLETE", "Produce") : produceWizardText("IDS_PRODUCE_NEXTBUTTON", "Next >"));
}

// A page that refuses its input returns early, which leaves step_, the buttons and the focus as
// they were.
void CProduceWizard::OnNext()
{
    if (step_ == 0) {
        if (!welcome_->CommitChoices())
            return;
        ProduceFormatLists& lists = welcome_->FormatLists();
        // Changed in the page's own lists through the reference, so BuildOutputSettings later
        // reads the same lower-case text: "MP4" becomes "mp4" here and ".mp4" on the save page.
        lists.fileExt = lists.fileExt.toLower();
        step_ = 1;
        save_->SetExtension(QLatin1Char('.') + lists.fileExt);
        showStep();
        back_->setEnabled(true);
    } else if (step_ == 1) {
        if (!save_->ValidateAndPrepare())
            return;
        if (welcome_->CategoryId() == kFileOutputType) {
            done(dialogresult::IDOK);
            return;
        }
        const UploadKind kind = welcome_->CategoryId() == kVimeoOutputType ? UploadKind::Vimeo : UploadKind::YouTube;
        upload_->SetUploadKind(kind);
        step_ = 2;
        // The upload page is already in view when the sign-in runs, with the wizard passed as its
        // owner.
        showStep();
        back_->setEnabled(true);
        // The page is filled after the sign-in; a sign-in that did not end
        // with the tokens stored ends the wizard.
        if (!setup_.signIn || !setup_.signIn(int(kind), this)) {
            reject();
            return;
        }
    } else if (step_ == 2) {
        if (!upload_->CommitUploadInfo())
            return;
        done(dialogresult::IDOK);
        return;
    }
    next_->setFocus();
}

// Goes back to the first page from the third as well, not to the second. The pages are hidden
// rather than rebuilt, and the way forward runs through their checks again.
void CProduceWizard::OnBack()
{
    if (step_ != 0) {
        step_ = 0;
        showStep();
        back_->setEnabled(false);
    }
    next_->setFocus();
}

// Any key but Escape counts as Next, so a page must emit wizardKey just for keys that mean one of
// the two.
void CProduceWizard::onPageKey(int key)
{
    if (key == Qt::Key_Escape)
        reject();
    else
        OnNext();
}

void CProduceWizard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        OnNext();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}

// The frame size comes from the options, not from the page; without options it is passed on empty.
// The leading :: picks the free function, as the plain name would find this method.
ProduceOutputSettings CProduceWizard::BuildOutputSettings() const
{
    QString saved;
    if (setup_.options) {
        COptionsGroupLock<CProduceOptions> group(setup_.options->Get<CProduceOptions>());
        if (const CProduceOptions* o = group.Get())
            saved = o->outputVideoFrameSize;
    }
    return ::BuildOutputSettings(welcome_->FormatLists(), saved, save_->GetOutputPath());
}

ProduceJob CProduceWizard::BuildProduceJob() const
{
    // A file job gets empty upload details, whatever the upload page may hold from an earlier pass
    // through the wizard.
    return ::BuildProduceJob(welcome_->CategoryId(), BuildOutputSettings(),
                             welcome_->CategoryId() == kFileOutputType ? ProduceUploadInfo{} : upload_->UploadInfo());
}
