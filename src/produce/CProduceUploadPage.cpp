/*
 * Takes the details of a video upload to YouTube or Vimeo on one page, checks them and fills the
 * record that UploadInfo returns. The constructor makes the widgets once; SetUploadKind then
 * switches the texts, shows or hides the service's own fields, refills the shared combo and lays
 * the page out again. The combo stands for category ids with YouTube and privacy keys with Vimeo,
 * and its row number is the index into the matching table, so tables and rows must keep one order.
 * CommitUploadInfo has to return true before the record holds the current entries.
 */
#include "produce/CProduceUploadPage.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "platform/Colorref.h"
#include "produce/ProduceDialogs.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoStatic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>

namespace {

// Also serves the labels and messages that both services share, so the title, description and
// keywords labels come from this section for Vimeo too.
QString youTube(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("UploadYoutube"), QString::fromLatin1(key), QString::fromUtf8(english));
}

QString vimeo(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("UploadVimeo"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// Entry n belongs to row n of kCategoryItems. Only the ids are used on commit; the names the combo
// shows come from kCategoryItems.
const char* const kCategoryText = "-1, ;2,Autos;23,Comedy;27,Education;24,Entertainment;1,Film;20,Games;26,Howto;"
                                  "10,Music;25,News;29,Nonprofit;22,People;15,Animals;28,Tech;17,Sports;19,Travel;";

struct Item {
    const char* key;
    const char* english;
};
// Must keep the order of the category text: "Comedy" is row 2, and the entry at index 2 there is
// "23,Comedy".
const Item kCategoryItems[] = {
    {"IDS_CATEGORY_ZERO", "Choose Category"},        {"IDS_CATEGORY_ONE", "Autos & Vehicles"},
    {"IDS_CATEGORY_TWO", "Comedy"},                  {"IDS_CATEGORY_Three", "Education"},
    {"IDS_CATEGORY_FOUR", "Entertainment"},          {"IDS_CATEGORY_FIVE", "Film & Animation"},
    {"IDS_CATEGORY_SIX", "Gaming"},                  {"IDS_CATEGORY_SEVEN", "Howto & Style"},
    {"IDS_CATEGORY_EIGHT", "Music"},                 {"IDS_CATEGORY_NINE", "News & Politics"},
    {"IDS_CATEGORY_TEN", "Nonprofits & Activism"},   {"IDS_CATEGORY_ELEVEN", "People & Blogs"},
    {"IDS_CATEGORY_TWELVE", "Pets & Animals"},       {"IDS_CATEGORY_THIRTEEN", "Science & Technology"},
    {"IDS_CATEGORY_FOURTEEN", "Sports"},             {"IDS_CATEGORY_FIFTEEN", "Travel & Events"},
};
// The English texts double as the keys stored for Vimeo, in lower case, so changing one changes
// the uploaded record as well as the default label.
const Item kPrivacyItems[] = {{"IDS_PRIVACY_ANYBODY", "Anybody"},
                              {"IDS_PRIVACY_NOBODY", "Nobody"},
                              {"IDS_PRIVACY_CONTACTS", "Contacts"},
                              {"IDS_PRIVACY_PASSWORD", "Password"}};
// Row of "Password" in kPrivacyItems; it has to move when that table is reordered, since it
// decides when the password field shows and is required.
constexpr int kPasswordIndex = 3;

} // namespace

// Reads an id up to a comma and a name up to a semicolon until no id is left. "2,Autos;23,Comedy;"
// gives (2, Autos) and (23, Comedy); an empty text gives an empty list.
QList<QPair<QString, QString>> CProduceUploadPage::ParseCategories(const QString& text)
{
    QList<QPair<QString, QString>> out;
    QString lastName;
    const QString all = QLatin1Char(' ') + text;
    qsizetype at = 0;
    // Returns the text up to `end` and moves `at` past it, so successive calls walk through the
    // string.
    auto token = [&](QChar end) {
        while (at < all.size() && (all[at] == QLatin1Char(',') || all[at] == QLatin1Char(';')))
            ++at;
        const qsizetype stop = all.indexOf(end, at);
        const QString t = all.mid(at, stop < 0 ? -1 : stop - at);
        // Without a closing separator the token takes the rest and `at` lands on the end, so the
        // next id is empty and the loop stops.
        at = stop < 0 ? all.size() : stop + 1;
        return t;
    };
    for (;;) {
        // Trimming removes the space put in front of the whole text, so the first id reads "-1"
        // and not " -1".
        const QString id = token(QLatin1Char(',')).trimmed();
        if (id.isEmpty())
            break;
        // The name is kept untrimmed: the first default entry has a single space as its name,
        // which counts as not empty.
        QString name = token(QLatin1Char(';'));
        if (name.isEmpty())
            name = lastName;
        // A text that ends right after an id reuses the name before it: "2,Autos;5" gives both 2
        // and 5 the name Autos.
        lastName = name;
        out.append({id, name});
    }
    return out;
}

CProduceUploadPage::CProduceUploadPage(IProduceDialogs* dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    // At most 512 characters of the language file's text are parsed; a longer text loses its last
    // entries, and their rows then commit an empty id.
    categories_ = ParseCategories(youTube("IDS_CATEGORY_COMMON", kCategoryText).left(512));
    // Gives "anybody", "nobody", "contacts" and "password" whatever the language, so the record
    // does not depend on the translated combo texts.
    for (const Item& item : kPrivacyItems)
        privacyKeys_ << QString::fromLatin1(item.english).toLower();

    group_ = new CMoGroupBox(this);
    group_->SetTitle(youTube("IDS_GROUP_TEXT", "Enter video information"), CColorScheme::GroupBoxBack(),
                     CColorScheme::GroupBoxText());
    titleLabel_ = new CMoStatic(this);
    descriptionLabel_ = new CMoStatic(this);
    keywordsLabel_ = new CMoStatic(this);
    comboLabel_ = new CMoStatic(this);
    titleLabel_->SetText(youTube("IDS_TITLE", "Title"));
    descriptionLabel_->SetText(youTube("IDS_DESCRIPTION", "Description"));
    keywordsLabel_->SetText(youTube("IDS_KEYWORDS", "Keywords"));
    // The combo's label gets its colours here but its text in SetUploadKind, because its meaning
    // changes with the service.
    for (CMoStatic* label : {titleLabel_, descriptionLabel_, keywordsLabel_, comboLabel_}) {
        label->SetBackColor(CColorScheme::DialogBack());
        label->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    }
    title_ = new QLineEdit(this);
    description_ = new QLineEdit(this);
    keywords_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    password_->hide();
    for (QLineEdit* e : {title_, description_, keywords_, password_})
        StyleProduceEdit(e);
    // The limits hold for pasted text too, so the service never refuses a
    // text the page took.
    title_->setMaxLength(kTitleLimit);
    description_->setMaxLength(kDescriptionLimit);
    combo_ = MakeProduceCombo(this);
    connect(combo_, &QComboBox::currentIndexChanged, this, &CProduceUploadPage::onComboChanged);
    const QString checkStyle = QStringLiteral("QCheckBox { color: white; background: transparent; }");
    private_ = new QCheckBox(youTube("IDS_PRIVATE", "Private"), this);
    facebook_ = new QCheckBox(this);
    twitter_ = new QCheckBox(this);
    for (QCheckBox* box : {private_, facebook_, twitter_})
        box->setStyleSheet(checkStyle);
    terms_ = new QLabel(this);
    terms_->setWordWrap(true);
    terms_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    terms_->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    link_ = new QLabel(this);
    link_->setTextFormat(Qt::RichText);
    link_->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    // The anchor in the label is only "#"; the target is read from termsLink_ at the click, so it
    // follows the current service. An address from the language file with a scheme other than
    // https opens nothing.
    connect(link_, &QLabel::linkActivated, this, [this] {
        const QUrl url(termsLink_);
        if (url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    // Has to come last, since it writes to the combo, check boxes and labels made above.
    SetUploadKind(UploadKind::YouTube);
}

void CProduceUploadPage::fillCombo()
{
    // Clearing and filling would otherwise emit currentIndexChanged for rows the user never chose
    // and run onComboChanged halfway through.
    const QSignalBlocker block(combo_);
    combo_->clear();
    if (kind_ == UploadKind::Vimeo) {
        for (const Item& item : kPrivacyItems)
            combo_->addItem(vimeo(item.key, item.english));
        combo_->setCurrentIndex(0);
    } else {
        for (const Item& item : kCategoryItems)
            combo_->addItem(youTube(item.key, item.english));
        combo_->setCurrentIndex(remembered_ < 0 || remembered_ >= combo_->count() ? 0 : remembered_);
    }
}

void CProduceUploadPage::SetUploadKind(UploadKind kind)
{
    // Any kind other than Vimeo becomes YouTube, so the rest of the page has just two cases to
    // tell apart.
    kind_ = kind == UploadKind::Vimeo ? UploadKind::Vimeo : UploadKind::YouTube;
    // fillCombo blocks the combo's signals, so onComboChanged will not hide a password field left
    // open by an earlier Vimeo choice; it is done here.
    password_->hide();
    const bool vimeoKind = kind_ == UploadKind::Vimeo;
    QString terms, linkText;
    if (vimeoKind) {
        private_->hide();
        comboLabel_->SetText(vimeo("IDS_PRIVACY", "Privacy"));
        terms = vimeo("IDS_VIMEO_TERMS_WARNING",
                      "By clicking \"Produce,\" you certify that you own all rights to the content or that you are "
                      "authorized by the owner to make the content publicly available on Vimeo, and that it "
                      "otherwise complies with the following:");
        linkText = youTube("IDS_VIMEO_TERMS_TEXT", "Vimeo Terms of Service");
        termsLink_ = vimeo("IDS_VIMEO_TERMS_TEXT_LINK", "https://vimeo.com/terms");
        facebook_->setText(vimeo("IDS_SHARE_FACEBOOK", "Share Vimeo link on Facebook"));
        twitter_->setText(vimeo("IDS_SHARE_TWITTER", "Share Vimeo link on Twitter"));
    } else {
        private_->show();
        comboLabel_->SetText(youTube("IDS_Category", "Category"));
        terms = youTube("IDS_YOUTUBE_TERMS_WARNING",
                        "By clicking \"Produce,\" you certify that you own all rights to the content or that you "
                        "are authorized by the owner to make the content publicly available on YouTube, and that "
                        "it otherwise complies with the following:");
        linkText = youTube("IDS_YOUTUBE_TERMS_OF_SERVICE", "YouTube Terms of Service");
        termsLink_ = youTube("IDS_YOUTUBE_TERMS_OF_SERVICE_LINK", "https://www.youtube.com/t/terms");
        facebook_->setText(youTube("IDS_SHARE_FACEBOOK", "Share YouTube link on Facebook"));
        twitter_->setText(youTube("IDS_SHARE_TWITTER", "Share YouTube link on Twitter"));
    }
    terms_->setText(terms);
    // The label renders rich text, so the translated text is escaped; a "&" or "<" in it would
    // otherwise be read as markup.
    link_->setText(QStringLiteral("<a href=\"#\" style=\"color:#2371c1\">%1</a>").arg(linkText.toHtmlEscaped()));
    fillCombo();
    // A change of service does not resize the widget, yet the share boxes sit differently for
    // each, so the layout is run by hand. The handler ignores its event, which is why null will
    // do.
    resizeEvent(nullptr);
}

void CProduceUploadPage::onComboChanged(int index)
{
    if (kind_ == UploadKind::Vimeo)
        password_->setVisible(index == kPasswordIndex);
}

// Collects into a local record and copies it to info_ only after the last check, so a refused
// commit leaves the previous record as it was.
bool CProduceUploadPage::CommitUploadInfo()
{
    ProduceUploadInfo info;
    info.title = title_->text();
    info.description = description_->text();
    info.keywords = keywords_->text();
    // The box stays checked while Vimeo hides it, so the kind is tested too.
    info.isPrivate = kind_ == UploadKind::YouTube && private_->isChecked() ? 1 : 0;
    // A combo without a selection gives -1 and is treated as row 0, which YouTube refuses and
    // Vimeo reads as "anybody".
    const int selected = std::max(combo_->currentIndex(), 0);
    if (kind_ == UploadKind::Vimeo) {
        remembered_ = selected;
        const QString key = privacyKeys_.value(selected, privacyKeys_.front());
        if (selected == kPasswordIndex) {
            info.password = password_->text();
            if (info.password.isEmpty()) {
                if (dialogs_)
                    dialogs_->Warn(this, vimeo("IDS_MESSAGE_PASSWORD", "A password is required."));
                return false;
            }
        }
        info.category = key;
    } else {
        // Row 0 is the "Choose Category" prompt and not a category.
        if (selected == 0) {
            if (dialogs_)
                dialogs_->Warn(this, youTube("IDS_MESSAGE_CATEGORY", "Please select a category."));
            return false;
        }
        // The row picks the id: row 3, "Education", stores "27" with the default text.
        info.category = selected < categories_.size() ? categories_[selected].first : QString();
    }
    info.shareFacebook = facebook_->isChecked() ? 1 : 0;
    info.shareTwitter = twitter_->isChecked() ? 1 : 0;
    if (info.title.isEmpty()) {
        if (dialogs_)
            dialogs_->Warn(this, youTube("IDS_MESSAGE_TITLE1", "A title is required."));
        return false;
    }
    CopyUploadInfo(info_, info);
    return true;
}

void CProduceUploadPage::resizeEvent(QResizeEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    const int left = 0, top = 0, right = width(), bottom = height();
    const int L = left + X(40) + X(60), R = right - X(40);
    // In unscaled units, a page 640 wide has L = 100 and R = 600, so the edits below run from 240
    // to 540.
    group_->setGeometry(left + X(40), top + Y(36), (right - X(40)) - (left + X(40)), X(300));
    int y = top + Y(72);
    titleLabel_->setGeometry(L, y, X(60), Y(20));
    title_->setGeometry(R - X(360), y, X(300), Y(20));
    y += Y(56);
    descriptionLabel_->setGeometry(L, y, X(80), Y(20));
    description_->setGeometry(R - X(360), y, X(300), Y(20));
    y += Y(56);
    keywordsLabel_->setGeometry(L, y, X(80), Y(20));
    keywords_->setGeometry(R - X(360), y, X(300), Y(20));
    y += Y(56);
    comboLabel_->setGeometry(L, y, X(60), Y(20));
    combo_->setGeometry(R - X(360), y, X(300), Y(20));
    y += Y(34);
    // The private box and the password field share the row at y; the second row holds both share
    // boxes for Vimeo, but only the Twitter box for YouTube.
    const int second = y + Y(28);
    private_->setGeometry(L, y, X(80), Y(20));
    password_->setGeometry(R - X(360), y, X(300), Y(20));
    if (kind_ == UploadKind::Vimeo) {
        facebook_->setGeometry(L, second, X(195), Y(20));
        twitter_->setGeometry(R - X(60) - X(200), second, X(200), Y(20));
    } else {
        // Starts 130 units right of L to clear the private box and ends where the edits end.
        facebook_->setGeometry(L + X(80) + X(50), y, R - X(60) - (L + X(80) + X(50)), Y(20));
        twitter_->setGeometry(L, second, R - X(60) - L, Y(20));
    }
    const int linkTop = bottom - Y(23);
    // The terms take what is left above the link. On a low page that difference turns negative, so
    // the height is held at 0.
    terms_->setGeometry(left + X(40), top + Y(349), R - (left + X(40)), std::max(linkTop - (top + Y(349)), 0));
    link_->setGeometry(left + X(40), linkTop, R - (left + X(40)), Y(20));
}

void CProduceUploadPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::DialogBack()));
}

void CProduceUploadPage::keyPressEvent(QKeyEvent* event)
{
    // Enter finishes the wizard; Escape stays with the page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit wizardKey(event->key());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
