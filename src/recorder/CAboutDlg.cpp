/*
 * Builds, lays out and paints the recorder's about box and opens its two links. The constructor
 * makes the labels, fonts and OK button without texts; OnInitDialog fills in the texts and colours
 * and then sets the size. OnSize measures those texts to place the labels, so they have to be set
 * first. The banner and separator lines are no widgets: paintEvent draws them at places that must
 * agree with OnSize's. A click on a link label comes through eventFilter, which hands it to
 * OpenCreditLink or OpenLicence.
 */
#include "recorder/CAboutDlg.h"

#include "core/CDpiHelper.h"
#include "recorder/RecorderControls.h"
#include "uicontrols/CMoStatic.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace recorder {

namespace {
constexpr unsigned kLabelColour = 0xB5B0AA;
constexpr unsigned kCreditColour = 0x79736B;
constexpr unsigned kAboutLinkColour = 0xB28659;
constexpr unsigned kHighlight = 0xFFFFFF;
constexpr unsigned kSeparator = 0x1C100E;

// Red sits in the lowest byte, the reverse of the usual RGB notation: 0x1C100E gives red 14, green
// 16, blue 28.
QColor colourOf(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
} // namespace

// The year goes in before the cut to 128 characters, so the limit holds for the finished line. A
// pattern without "%Y" keeps its text.
QString AboutNoticeText(const QString& pattern, const QDate& today)
{
    QString text = pattern;
    text.replace(QStringLiteral("%Y"), QString::number(today.year()));
    return text.left(128);
}

bool IsOpenableWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

CAboutDlg::CAboutDlg(QWidget* parent, QString languageFile, QString programFolder, QImage banner)
    : CCustomBaseDlg(parent, std::move(languageFile)), programFolder_(std::move(programFolder)),
      banner_(std::move(banner))
{
    labelFont_ = QFont(QStringLiteral("Arial"));
    labelFont_.setPixelSize(CDpiHelper::ScaleXStep(14));
    underlinedFont_ = labelFont_;
    underlinedFont_.setUnderline(true);
    linkFont_ = QFont(QStringLiteral("Verdana"));
    linkFont_.setPixelSize(CDpiHelper::ScaleXStep(14));
    linkFont_.setWeight(QFont::Thin);
    linkFont_.setUnderline(true);
    // The label pointers have no initial value in the class, so a new label must join this list
    // before anything uses it. The dialog is their Qt parent and deletes them.
    for (CMoStatic** label : {&product_, &versionLabel_, &version_, &notice_, &credit_, &credit2_, &vendorLink_,
                              &licenceLink_})
        *label = new CMoStatic(this);
    ok_ = new CThemedButton(QString(), this);
    connect(ok_, &CThemedButton::clicked, this, [this] { done(dialogresult::IDOK); });
    // Return and Enter press OK wherever the focus is, as in every box.
    ok_->setDefault(true);
    // The labels' mouse events reach eventFilter only because the dialog is installed as their
    // filter here.
    for (CMoStatic* link : {vendorLink_, licenceLink_}) {
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }
}

void CAboutDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(Text("About", "IDS_ABOUT_TITLE", "About Pixalto Velmora Video Recorder"));
    struct Label {
        CMoStatic* label;
        QString text;
        unsigned colour;
        const QFont* font;
    } labels[] = {
        {product_, Text("About", "IDS_ABOUT_PRODUCT_NAME", "Pixalto Velmora Video Recorder"), kLabelColour, &labelFont_},
        {versionLabel_, Text("About", "IDS_ABOUT_VERSION", "Version:"), kLabelColour, &labelFont_},
        {version_, QString::fromLatin1(kVersion), kLabelColour, &labelFont_},
        {notice_,
         AboutNoticeText(Text("About", "IDS_ABOUT_COPYRIGHT", "Copyright (C) %Y Kerbo Systems"),
                         QDate::currentDate()),
         kLabelColour, &labelFont_},
        {credit_, Text("About", "IDS_ABOUT_CREDIT", "This program uses libraries of the FFmpeg project"), kCreditColour,
         &labelFont_},
        {credit2_, Text("About", "IDS_ABOUT_CREDIT_VENDOR", "licensed under the LGPL version 2.1"), kCreditColour,
         &labelFont_},
        {vendorLink_, Text("About", "IDS_ABOUT_CREDIT_LINK", "https://ffmpeg.org"), kAboutLinkColour, &underlinedFont_},
        {licenceLink_, Text("About", "IDS_ABOUT_LICENSE_AGGRENMENT", "License Agreement"), kAboutLinkColour, &linkFont_},
    };
    // SetFont is given the address of a font member, which lives as long as the dialog, not of a
    // local copy.
    for (const Label& l : labels) {
        l.label->SetText(l.text);
        l.label->SetBackColor(dialogcolour::kClient);
        l.label->SetTextColors(l.colour, kHighlight);
        l.label->SetFont(l.font);
        l.label->SetAlignLeft(true);
        l.label->SetMarked(true);
    }
    // Has to follow the loop, which aligns every label to the left; only the version number is
    // centred.
    version_->SetAlignLeft(false);
    version_->SetAlignCenter(true);
    ok_->setText(Text("About", "IDS_STATIC_OK", "OK"));
    resize(CDpiHelper::ScaleXStep(491), CDpiHelper::ScaleYStep(332));
    // Needs the final size, so it comes after resize. At scale 1 on a 1920x1080 screen at the
    // origin, the centres (959, 539) and (245, 165) put the top left corner at (714, 374).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void CAboutDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    // Measures the same text entry that OnInitDialog puts in the label; the two lookups have to
    // stay alike.
    const int productWidth = QFontMetrics(labelFont_).horizontalAdvance(
        Text("About", "IDS_ABOUT_PRODUCT_NAME", "Pixalto Velmora Video Recorder"));
    product_->setGeometry(X(26), Y(130), productWidth, Y(15));
    // The steps are scaled one by one and then added, as for the label above, so rounding cannot
    // open a gap or an overlap. At scale 1 the row starts at 130 + 15 + 4 = 149.
    const int versionTop = Y(130) + Y(15) + Y(4);
    versionLabel_->setGeometry(X(26), versionTop, X(55), Y(15));
    // Wide enough for the number in the fonts this system has.
    const int versionWidth = std::max(X(56), QFontMetrics(labelFont_).horizontalAdvance(QString::fromLatin1(kVersion)) + 4);
    version_->setGeometry(X(26) + X(55), versionTop, versionWidth, Y(15));
    // As wide as their texts need, up to the dialog's right margin.
    auto lineWidth = [&](const CMoStatic* label) {
        // The upper bound is kept at 280 or more because std::clamp is undefined when it lies
        // below the lower one. At scale 1 a width of 491 allows 280 to 450; a width of 300 would
        // give 259, so 280 is used.
        return std::clamp(label->TextSize().width() + 4, X(280), std::max(X(280), width - X(26) - X(15)));
    };
    notice_->setGeometry(X(26), versionTop + Y(15) + Y(4), lineWidth(notice_), Y(15));
    credit_->setGeometry(X(26), Y(227), lineWidth(credit_), Y(15));
    credit2_->setGeometry(X(26), Y(227) + Y(15), lineWidth(credit2_), Y(15));
    vendorLink_->setGeometry(X(26), Y(227) + Y(15) + Y(15), lineWidth(vendorLink_), Y(15));
    licenceLink_->setGeometry(X(26), Y(297), X(150), Y(21));
    // Taking the difference of two scaled edges keeps the right edge at X(476), in line with the
    // separators' 15 unit margin at the designed width of 491.
    ok_->setGeometry(X(409), Y(297), X(476) - X(409), Y(21));
}

// The frame is drawn first, so the banner and lines lie on top of it. Without a banner the band
// just shows the frame's painting.
void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p);
    if (!banner_.isNull()) {
        // The band above the product's name, the picture whole in it.
        const QRect band(CDpiHelper::ScaleXStep(1), CDpiHelper::ScaleYStep(30), width() - 2 * CDpiHelper::ScaleXStep(1),
                         CDpiHelper::ScaleYStep(96));
        // Fits the picture without distortion: at scale 1 the band is 489x96, so a 978x96 picture
        // becomes 489x48 and is centred with space above and below.
        QRect place(QPoint(), banner_.size().scaled(band.size(), Qt::KeepAspectRatio));
        place.moveCenter(band.center());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(place, banner_);
    }
    const int left = CDpiHelper::ScaleXStep(15), right = width() - CDpiHelper::ScaleXStep(15);
    const int line = CDpiHelper::ScaleYStep(1);
    // The lines are measured from the bottom edge but the labels from the top. At the designed
    // height of 332 they fall at 214 and 286, around the credits at 227 to 272; another height
    // would move the lines and not the labels.
    for (int fromBottom : {117, 45})
        p.fillRect(QRect(left, height() - CDpiHelper::ScaleYStep(fromBottom) - line, right - left, line),
                   colourOf(kSeparator));
}

QString CAboutDlg::LicencePath() const { return QDir(programFolder_).filePath(QString::fromLatin1(kLicenceFile)); }

bool CAboutDlg::OpenCreditLink()
{
    // Reads the entry shown by the link label, so a changed language text changes both. The result
    // is also false when the desktop cannot open the address.
    const QUrl url(Text("About", "IDS_ABOUT_CREDIT_LINK", "https://ffmpeg.org"));
    return IsOpenableWebAddress(url) && QDesktopServices::openUrl(url);
}

bool CAboutDlg::OpenLicence()
{
    // Only the fixed file beside the program, whatever a text says.
    const QString path = LicencePath();
    // A missing file or a folder of that name is turned down before the desktop is asked.
    // fromLocalFile is needed because a plain path is no URL: the "C:" of a Windows path would be
    // read as a scheme.
    return QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must stay in front, as the cast is valid only for a mouse event. Other buttons
    // do nothing here.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == vendorLink_)
            OpenCreditLink();
        else if (watched == licenceLink_)
            OpenLicence();
    }
    // The event is passed on even after a link was opened, so the base class still sees it.
    return CCustomBaseDlg::eventFilter(watched, event);
}

} // namespace recorder
