/*
 * Wraps the player's ended, resumed and repaint hooks so that the widget can pause, track the end
 * of the media and repaint itself before the dialog hears of them. The player exists from
 * construction, but it gets its path only in OpenMedia, once it has been opened with the engine.
 * Painting and PictureRect both read its current picture and show nothing while that is null.
 */
#include "composition/CPreviewPlayerWnd.h"

#include "uicontrols/CColorScheme.h"

#include <QPainter>

CPreviewPlayerWnd::CPreviewPlayerWnd(QString path, ClipPlayerHooks dialogHooks, QWidget* parent)
    : QWidget(parent), path_(std::move(path))
{
    setObjectName(QStringLiteral("PreviewPlayer"));
    // Starting from a copy lets the hooks not replaced below reach the dialog unchanged.
    ClipPlayerHooks hooks = dialogHooks;
    hooks.ended = [this, next = dialogHooks.ended] {
        player_->Pause();
        atEnd_ = true;
        if (next)
            next();
    };
    hooks.resumed = [this, next = dialogHooks.resumed] {
        atEnd_ = false;
        if (next)
            next();
    };
    hooks.repaint = [this, next = dialogHooks.repaint] {
        update();
        if (next)
            next();
    };
    player_ = std::make_unique<CPreviewPlayer>(std::move(hooks));
}

CPreviewPlayerWnd::~CPreviewPlayerWnd()
{
    player_->Close();
}

bool CPreviewPlayerWnd::OpenMedia(KerboVE::IKerboVideoEngine* engine, int decodeVideo, int rotation)
{
    // A failed open leaves the path unloaded and the at-end flag as it was.
    if (!player_->Open(this, engine, decodeVideo, rotation))
        return false;
    atEnd_ = false;
    player_->SetSource(path_);
    return true;
}

QRect CPreviewPlayerWnd::PictureRect() const
{
    const QImage image = player_->CurrentImage();
    if (image.isNull())
        return {};
    // The picture arrives turned already: its own size has the shown aspect.
    return ClipPlayerDestination(size(), image.size(), 0);
}

void CPreviewPlayerWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::Entry(54)));
    const QImage image = player_->CurrentImage();
    if (image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PictureRect(), image);
}
