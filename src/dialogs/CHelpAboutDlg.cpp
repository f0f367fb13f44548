/*
 * Draws the About box and answers clicks on its two text links. The links are plain static labels:
 * the dialog installs itself as their event filter and turns a left-button release into
 * OpenLicenceAgreement or ShowInstalledPacks. Both consult the callbacks in services_ first and
 * fall back to the desktop's viewer or to CInstalledPacksDlg. OnSize places the labels by measured
 * text, while paintEvent draws the frame, the banner and the dividing lines beneath them.
 */
#include "dialogs/CHelpAboutDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CInstalledPacksDlg.h"
#include "dialogs/OptionPageControls.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace {

QString helpAboutLang(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("AboutDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

constexpr platform::COLORREF kLinkColour = 0xB28659;

CMoStatic* makeStatic(QWidget* parent, const QString& text, const QFont* font, platform::COLORREF colour)
{
    auto* label = new CMoStatic(parent);
    label->SetBackColor(CColorScheme::DialogBack());
    label->SetTextColors(colour, 0xFFFFFF);
    label->SetFont(font);
    label->SetText(text);
    return label;
}

} // namespace

CHelpAboutDlg::CHelpAboutDlg(Services services, QWidget* owner) : CCustomBaseDlg(owner), services_(std::move(services))
{
    // An empty folder means the one the executable runs from, so OpenLicenceAgreement can use
    // programFolder without a check of its own.
    if (services_.programFolder.isEmpty())
        services_.programFolder = QCoreApplication::applicationDirPath();
    // Both fonts are finished before the labels below receive them; OnSize measures with the same
    // two, so the widths match what is drawn.
    linkFont_ = QFont(QStringLiteral("Verdana"));
    linkFont_.setPixelSize(CDpiHelper::ScaleXStep(14));
    linkFont_.setWeight(QFont::Thin);
    linkFont_.setUnderline(true);
    textFont_ = QFont(QStringLiteral("Arial"));
    textFont_.setPixelSize(CDpiHelper::ScaleXStep(14));

    product_ = makeStatic(this, QStringLiteral("Pixalto Velmora Video Editor"), &textFont_, CColorScheme::DialogText());
    versionLabel_ = makeStatic(this, helpAboutLang("IDS_ABOUT_VERSION", "Version:"), &textFont_, CColorScheme::DialogText());
    version_ = makeStatic(this, QString::fromLatin1(kVersion), &textFont_, CColorScheme::DialogText());
    licence_ = makeStatic(this, helpAboutLang("IDS_ABOUT_LICENSE_AGREEMENT", "License Agreement"), &linkFont_, kLinkColour);
    packs_ = makeStatic(this, helpAboutLang("IDS_ABOUT_INSTALLED_PACKS", "Imported Content Packs"), &linkFont_, kLinkColour);
    for (CMoStatic* link : {licence_, packs_}) {
        link->setCursor(Qt::PointingHandCursor);
        // The handling of clicks on these labels lives in eventFilter, which tells them apart by
        // pointer.
        link->installEventFilter(this);
    }
    ok_ = MakeOptionButton(this, helpAboutLang("IDS_ABOUT_OK", "OK"));
    connect(ok_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    // Comes last, when the controls that OnSize places all exist.
    resize(CDpiHelper::ScaleXStep(491), CDpiHelper::ScaleYStep(428));
}

bool CHelpAboutDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(helpAboutLang("IDS_ABOUT_TITLE", "About Pixalto Velmora"));
    return true;
}

bool CHelpAboutDlg::OpenLicenceAgreement()
{
    const QString path = QDir(services_.programFolder).filePath(QString::fromLatin1(kLicenceFile));
    // A missing document shows nothing, as the shell's failure did.
    if (!QFileInfo(path).isFile())
        return false;
    // fromLocalFile builds a proper file URL from the path, which matters because the licence's
    // file name contains spaces.
    const QUrl url = QUrl::fromLocalFile(path);
    // The answer is the opener's own, whether that is the callback or QDesktopServices.
    return services_.openUrl ? services_.openUrl(url) : QDesktopServices::openUrl(url);
}

// Three cases: a showInstalledPacks callback replaces the whole display; otherwise
// installedPackLines supplies the names; with neither, the list dialog opens empty and shows its
// hint.
void CHelpAboutDlg::ShowInstalledPacks()
{
    if (services_.showInstalledPacks) {
        services_.showInstalledPacks(this);
        return;
    }
    QStringList lines = services_.installedPackLines ? services_.installedPackLines() : QStringList();
    // Ordered by the user's locale rather than by character code, so accented names fall where a
    // reader expects them.
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    CInstalledPacksDlg packs(this, lines);
    packs.DoModal();
}

bool CHelpAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only mouse events may be read as QMouseEvent.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == licence_) {
            OpenLicenceAgreement();
            // A handled release stops here; other events, including those of other buttons, go on
            // to the base class.
            return true;
        }
        if (watched == packs_) {
            ShowInstalledPacks();
            return true;
        }
    }
    return CCustomBaseDlg::eventFilter(watched, event);
}

void CHelpAboutDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // Nothing is placed until ok_, the last control made, exists.
    if (!ok_)
        return;
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleXStep(x), CDpiHelper::ScaleYStep(y), CDpiHelper::ScaleXStep(wd), CDpiHelper::ScaleYStep(ht));
    };
    // Texts measure in whole pixels; two more keep a fractional advance from wrapping.
    const QFontMetrics text(textFont_);
    place(product_, 26, 125, 150, 15);
    // The 150 given above is a least width: a product name that measures wider stretches the
    // label, and a narrower one leaves it alone.
    product_->resize(std::max(product_->width(), text.horizontalAdvance(product_->GetText()) + 2), product_->height());
    place(versionLabel_, 26, 144, 55, 15);
    place(version_, 81, 144, 80, 15);
    const QFontMetrics link(linkFont_);
    const int licenceWidth = link.horizontalAdvance(licence_->GetText()) + 2;
    licence_->setGeometry(CDpiHelper::ScaleXStep(26), CDpiHelper::ScaleYStep(383), licenceWidth, CDpiHelper::ScaleYStep(21));
    // The second link follows the first one's measured width. At 100% scale, a licence text of 120
    // gives a label of 122, so this one starts at 26 + 122 + 10 = 158.
    packs_->setGeometry(licence_->x() + licenceWidth + CDpiHelper::ScaleXStep(10), CDpiHelper::ScaleYStep(383),
                        link.horizontalAdvance(packs_->GetText()) + 2, CDpiHelper::ScaleYStep(21));
    place(ok_, 409, 383, 67, 21);
}

void CHelpAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The frame goes first so that the banner and lines are painted over it.
    DrawFrame(painter);
    // The picture spans the box from border to border; at the scale classes
    // where the box's stepped width and the picture's differ by a pixel or
    // two, it is fitted to the box.
    if (SkinPicture* banner = CSkinResources::AboutDlgBanner(); banner && !banner->bitmap.isNull()) {
        const int side = CDpiHelper::ScaleXStep(1);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only the width is stretched, from the whole picture to the box less a border on each
        // side: 489 pixels for a box of 491. With no picture, the box still gets its frame and
        // lines.
        painter.drawImage(QRect(side, CDpiHelper::ScaleYStep(30), width() - 2 * side, banner->height), banner->bitmap,
                          QRect(0, 0, banner->width, banner->height));
    }
    const QColor line = platform::colorFromColorref(0x695A49);
    const int x0 = CDpiHelper::ScaleXStep(15);
    const int x1 = width() - CDpiHelper::ScaleXStep(15);
    // The first line is measured from the top and the other two from the bottom. In a box 428 high
    // they lie at 194, 288 and 371, the last just above the row with the links and OK at 383.
    for (int y : {CDpiHelper::ScaleYStep(194), height() - CDpiHelper::ScaleYStep(140), height() - CDpiHelper::ScaleYStep(57)})
        painter.fillRect(x0, y, x1 - x0, 1, line);
}
