/*
 * Shows a picture window during start-up and takes it down again. The window needs its file path
 * before Create, which loads the bitmap, sizes the window to it and centres it. The factory owns
 * the window and a single-shot timer; both the timer and Hide must call AllowClose first, because
 * closeEvent refuses until then.
 */
#include "uicontrols/CSplashWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CSkinResources.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

// "Century Gothic" where installed, else the free geometric face that
// resembles it, else the sans face of the skin.
QString splashFace()
{
    for (const char* face : {"Century Gothic", "URW Gothic", "URW Gothic L"})
        if (QFontDatabase::hasFamily(QString::fromLatin1(face)))
            return QString::fromLatin1(face);
    return CSkinResources::TahomaFace();
}

} // namespace

CSplashWnd::CSplashWnd()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    font_ = QFont(splashFace());
    font_.setPixelSize(CDpiHelper::ScaleYStep(20));
}

QString CSplashWnd::loadingText() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_LOADING"), QStringLiteral("Loading..."));
}

bool CSplashWnd::LoadBitmap()
{
    QImage img(file_);
    if (img.isNull())
        return false;
    // RGB32 has no alpha, which fits the opaque paint attribute: the window has the bitmap's size,
    // so drawing it covers every pixel.
    bitmap_ = img.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool CSplashWnd::Create()
{
    if (!LoadBitmap())
        return false;
    resize(bitmap_.size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->geometry();
        move(g.left() + (g.width() - width()) / 2, g.top() + (g.height() - height()) / 2);
    }
    show();
    return true;
}

// Anchored at the lower right, growing leftwards with the text. With a 600 by 300 bitmap, margins
// of 20 and 22 and a text of 80 by 24, it runs from (500, 254) to (579, 277); the corners are
// inclusive, hence the -1.
QRect CSplashWnd::loadingTextRect() const
{
    const QFontMetrics fm(font_);
    const QString text = loadingText();
    const int w = fm.horizontalAdvance(text), h = fm.height();
    const int right = bitmap_.width() - CDpiHelper::ScaleXStep(20);
    const int bottom = bitmap_.height() - CDpiHelper::ScaleYStep(22);
    return {QPoint(right - w, bottom - h), QPoint(right - 1, bottom - 1)};
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), bitmap_);
    p.setFont(font_);
    p.setPen(QColor(0x86, 0x81, 0x91));   // the splash's grey, 0x918186 as a COLORREF
    const QRect r = loadingTextRect();
    // The extra pixel keeps rounding from eliding a text the rectangle was measured for.
    p.drawText(r, Qt::TextSingleLine, QFontMetrics(font_).elidedText(loadingText(), Qt::ElideRight, r.width() + 1));
}

void CSplashWnd::closeEvent(QCloseEvent* e)
{
    // Alt+F4 and the like do nothing until start-up lets it go.
    if (!closeAllowed_) {
        e->ignore();
        return;
    }
    e->accept();
}

void CSplashWnd::mousePressEvent(QMouseEvent* e)
{
    // Keeps the grab point relative to the window, so that the move handler can subtract it
    // without the window jumping.
    if (dragAnywhere_ && e->button() == Qt::LeftButton)
        dragFrom_ = e->globalPosition().toPoint() - pos();
}

void CSplashWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (dragAnywhere_ && (e->buttons() & Qt::LeftButton))
        move(e->globalPosition().toPoint() - dragFrom_);
}

// The path is fixed here, so the theme folder must already be set.
CAppSplashWnd::CAppSplashWnd()
{
    // The artwork program paints one splash per DPI class.
    SetBitmapFile(CSkinResources::PictureFolder() + QStringLiteral("Splash.png"));
    dropShadow_ = true;
}

CSplashFactory::~CSplashFactory()
{
    Hide(nullptr);
}

bool CSplashFactory::Show(std::unique_ptr<CSplashWnd> window)
{
    if (!window || !window->Create())
        return false;
    window_ = std::move(window);
    shown_ = true;
    timer_.setSingleShot(true);
    timer_.setInterval(5000);
    // Drops the connection of an earlier Show, else one timeout would run the handler twice.
    QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
    QObject::connect(&timer_, &QTimer::timeout, [this] { OnAutoCloseTimer(); });
    timer_.start();
    window_->repaint();
    return true;
}

void CSplashFactory::OnAutoCloseTimer()
{
    // Closes the window but keeps it and shown_, so a later Hide still activates the main window
    // and returns true.
    timer_.stop();
    if (window_) {
        window_->AllowClose();
        window_->close();
    }
}

bool CSplashFactory::Hide(QWidget* activate)
{
    if (!shown_)
        return false;
    if (activate != nullptr) {
        activate->activateWindow();
        activate->setFocus(Qt::OtherFocusReason);
    }
    timer_.stop();
    if (window_) {
        window_->AllowClose();
        window_->close();
    }
    window_.reset();
    shown_ = false;
    return true;
}
