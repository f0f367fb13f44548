/*
 * Takes a sign-in through up to three stages, each of which ends the dialog or hands on to the
 * next: the stored token, a refresh on a worker thread, then the browser through COAuth2SignIn.
 * OnInitDialog queues begin, which picks the stage; the worker reports back through a queued call
 * to onRefreshed, so widgets are touched on the dialog's thread only. closing_ is the flag shared
 * with the worker: once it is set, late results are dropped. One timer bounds all the stages
 * together.
 */
#include "produce/COAuth2LoginDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "produce/ProduceWidgets.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The English text is read as UTF-8 because some of the texts here hold an ellipsis character,
// which Latin-1 would garble.
QString oauthLoginText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("OAuth2LoginDlg"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// A token that runs out within this many seconds is refreshed first.
constexpr qint64 kOAuth2LoginExpiryMarginSeconds = 60;

} // namespace

COAuth2LoginDlg::COAuth2LoginDlg(UploadKind kind, OAuthService service, platform::TokenStore store,
                                 int timeoutSeconds, QWidget* parent)
    : CCustomBaseDlg(parent), kind_(kind), service_(std::move(service)), store_(std::move(store))
{
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
    address_ = new QLineEdit(this);
    address_->setReadOnly(true);
    copy_ = MakeProduceButton(oauthLoginText("IDS_COPY_ADDRESS", "Copy address"), this);
    cancel_ = MakeProduceButton(oauthLoginText("IDS_CANCEL", "Cancel"), this);
    connect(cancel_, &QPushButton::clicked, this, &COAuth2LoginDlg::reject);
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(address_->text());
    });
    address_->hide();
    copy_->hide();
    timeout_.setSingleShot(true);
    // At least one second: a timeoutSeconds of 0 or less gives 1000 ms, not a timer that fires at
    // once.
    timeout_.setInterval(std::max(timeoutSeconds, 1) * 1000);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        // Both tests are needed: an accepted dialog has a result other than 0, but a rejected one
        // has 0 again and is known only by being hidden.
        if (!isVisible() || result() != 0)
            return;
        setStatus(oauthLoginText("IDS_SIGN_IN_TIMED_OUT", "The sign-in took too long."));
        reject();
    });
}

COAuth2LoginDlg::~COAuth2LoginDlg()
{
    // Set before the join, so that a worker still busy does not queue a report to a dialog that is
    // going. The join lasts until the refresh request returns; destroying a thread that is still
    // joinable would end the program.
    closing_.store(true);
    if (refresher_.joinable())
        refresher_.join();
}

bool COAuth2LoginDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(kind_ == UploadKind::Vimeo
                       ? LoadLangString(QStringLiteral("UploadVimeo"), QStringLiteral("IDS_VIMEO_LOGIN_TITLE"),
                                        QStringLiteral("Vimeo - Login"))
                       : LoadLangString(QStringLiteral("UploadYoutube"), QStringLiteral("IDS_YOUTUBE_LOGIN_TITLE"),
                                        QStringLiteral("YouTube - Login")));
    resize(CDpiHelper::ScaleXStep(460), CDpiHelper::ScaleYStep(190));
    // Counts from here through the refresh and the browser stage; it is not started again between
    // them.
    timeout_.start();
    // After the window is up, so that an ending at once ends a shown dialog.
    QMetaObject::invokeMethod(this, &COAuth2LoginDlg::begin, Qt::QueuedConnection);
    return true;
}

void COAuth2LoginDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // cancel_ is the last widget the constructor makes, so once it is set the other three exist as
    // well.
    if (!cancel_)
        return;
    const int m = CDpiHelper::ScaleXStep(20), top = CDpiHelper::ScaleYStep(40), h = CDpiHelper::ScaleYStep(22);
    const int bw = CDpiHelper::ScaleXStep(100);
    status_->setGeometry(m, top, width - 2 * m, CDpiHelper::ScaleYStep(50));
    const int row = top + CDpiHelper::ScaleYStep(58);
    // The copy button is placed before the address, whose width is measured from it. Unscaled and
    // 460 wide, the button starts at 340 and the address gets 340 - 8 - 20 = 312.
    copy_->setGeometry(width - m - bw, row, bw, h);
    address_->setGeometry(m, row, copy_->x() - CDpiHelper::ScaleXStep(8) - m, h);
    cancel_->setGeometry(width - m - bw, height - m - h, bw, h);
}

QString COAuth2LoginDlg::StatusText() const
{
    return status_->text();
}

QString COAuth2LoginDlg::Address() const
{
    // isHidden tells whether the field itself was hidden, so the address is given only after
    // startBrowser has shown it.
    return address_->isHidden() ? QString() : address_->text();
}

void COAuth2LoginDlg::setStatus(const QString& s)
{
    status_->setText(s);
}

void COAuth2LoginDlg::begin()
{
    // This call was queued, so the dialog may have been closed before it arrives.
    if (closing_.load() || result() != 0 || !isVisible())
        return;
    const std::optional<platform::ServiceTokens> stored = store_.load(service_.storeKey);
    // An expiry of 0 counts as a token that does not run out. Otherwise more than the margin must
    // be left: 61 seconds pass, 60 lead to a refresh.
    if (stored && !stored->accessToken.isEmpty()
        && (stored->expiresAt == 0
            || stored->expiresAt > QDateTime::currentSecsSinceEpoch() + kOAuth2LoginExpiryMarginSeconds)) {
        accept();
        return;
    }
    if (!stored || stored->refreshToken.isEmpty()) {
        startBrowser();
        return;
    }
    setStatus(oauthLoginText("IDS_SIGNING_IN", "Signing in…"));
    QPointer<COAuth2LoginDlg> self(this);
    // The worker gets its own copies of the service, the store and the refresh token. It uses the
    // dialog itself only for closing_ and the queued call, and the destructor joins it, so the
    // dialog outlives it.
    refresher_ = std::thread([this, self, service = service_, store = store_, refresh = stored->refreshToken]() mutable {
        TokenAnswer answer = RefreshTokens(service, refresh);
        // Only an answer from 400 to 499 drops the stored tokens. After a 503 or a lost connection
        // they stay, and a later sign-in can try the refresh again.
        const bool refused = !answer.ok && answer.status >= 400 && answer.status < 500;
        if (answer.ok) {
            // The answer may leave out the refresh token. The old one is then kept, or the next
            // expiry would find none and need the browser.
            if (answer.tokens.refreshToken.isEmpty())
                answer.tokens.refreshToken = refresh;
            // Tokens that could not be saved count as a failed refresh, since accepting promises
            // that they are in the store.
            answer.ok = store.store(service.storeKey, answer.tokens);
        } else if (refused) {
            store.forget(service.storeKey);
        }
        if (closing_.load())
            return;
        QMetaObject::invokeMethod(
            this, [this, self, ok = answer.ok, refused] { if (self) onRefreshed(ok, refused); },
            Qt::QueuedConnection);
    });
}

void COAuth2LoginDlg::onRefreshed(bool ok, bool)
{
    // The worker queued this call as its last step, so the join is short.
    if (refresher_.joinable())
        refresher_.join();
    if (result() != 0 || !isVisible())
        return;
    if (ok) {
        accept();
        return;
    }
    // Refused, or the service could not be reached: the browser decides.
    startBrowser();
}

void COAuth2LoginDlg::startBrowser()
{
    signIn_ = std::make_unique<COAuth2SignIn>(service_, store_);
    // Connected before Start, so that an ending reported during Start is not missed.
    connect(signIn_.get(), &COAuth2SignIn::exchangeStarted, this,
            [this] { setStatus(oauthLoginText("IDS_SIGNING_IN", "Signing in…")); });
    connect(signIn_.get(), &COAuth2SignIn::finished, this, [this](bool ok, const QString& error) {
        if (result() != 0 || closing_.load())
            return;
        if (ok) {
            accept();
        } else {
            setStatus(error);
            // The base class's reject, not this class's own, which would call Cancel on signIn_
            // from inside its own signal. The timer may still fire later, but then finds the
            // window hidden.
            CCustomBaseDlg::reject();
        }
    });
    setStatus(oauthLoginText("IDS_CONTINUE_IN_BROWSER",
                   "Continue in your browser. This window closes once you have signed in."));
    const bool opened = signIn_->Start(opener_);
    const QUrl address = signIn_->AuthorizationUrl();
    // Without a redirect address no answer can come back, so the address to copy stays hidden. The
    // window keeps showing the message until Cancel or the time-out.
    if (signIn_->RedirectUrl().isEmpty()) {
        setStatus(oauthLoginText("IDS_SIGN_IN_NO_LISTENER", "The sign-in cannot wait for the browser's answer."));
        return;
    }
    address_->setText(address.toString(QUrl::FullyEncoded));
    address_->setCursorPosition(0);
    address_->show();
    copy_->show();
    if (!opened)
        setStatus(oauthLoginText("IDS_NO_BROWSER", "No browser opened. Copy this address into your browser:"));
}

void COAuth2LoginDlg::reject()
{
    // Set first: should Cancel make signIn_ report an ending, the finished handler sees the flag
    // and returns.
    closing_.store(true);
    timeout_.stop();
    if (signIn_)
        signIn_->Cancel();
    CCustomBaseDlg::reject();
}
