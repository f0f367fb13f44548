/*
 * Draws the buttons of a caption bar and turns presses, releases and hovers into calls on their
 * owner. The buttons are plain rectangles: layout places them at the origin from the picture and
 * text sizes, and MoveTo then shifts every rectangle by the same offset, so it must follow each
 * layout. Press and hover only set flags, which Draw later turns into a background colour or
 * picture frame. The derived kinds add menus, tool groups and a pane switch around the base
 * handling, and where they act before or after the base call, that order counts.
 */
#include "uicontrols/CCaptionButton.h"

#include "core/CDpiHelper.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using platform::colorFromColorref;

namespace {

int sx(int v) { return CDpiHelper::ScaleXStep(v); }
int sy(int v) { return CDpiHelper::ScaleYStep(v); }

QColor themeColour(platform::COLORREF c) { return colorFromColorref(c); }

// The height is that of a font line, so it does not change with the text, even when that is empty.
QSize measureText(const QFont& font, const QString& text)
{
    const QFontMetrics fm(font);
    return {fm.horizontalAdvance(text), fm.height()};
}

void drawButtonText(QPainter& painter, const QFont& font, const QRect& r, const QString& text)
{
    painter.setFont(font);
    painter.setPen(themeColour(CColorScheme::CaptionButtonText()));
    painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// A frame the picture does not have is drawn as its first.
void drawPictureFrame(QPainter& painter, const SkinStrip& picture, QPoint at, int index)
{
    picture.drawFrame(painter, at, index < picture.frameCount ? index : 0);
}

} // namespace

// ---- base ------------------------------------------------------------------

void CCaptionButton::Create(ICaptionButtonHost* owner, const QString& text, const QString& tipTitle,
                            const QString& tipText, int type, bool visible, bool enabled, int menuResource)
{
    owner_ = owner;
    text_ = text;
    tipTitle_ = tipTitle;
    tipText_ = tipText;
    type_ = type;
    visible_ = visible;
    enabled_ = enabled;
    menuResource_ = menuResource;
}

void CCaptionButton::MoveTo(QPoint) {}

void CCaptionButton::OnPress()
{
    if (!enabled_)
        return;
    hideTip();
    pressed_ = true;
    if (owner_) {
        owner_->CloseOpenMenu();
        // Type 0 leaves the flag alone, so CCaptionIconButton::OnPress can still see after this
        // call that its menu was open.
        if (type_ != 0)
            owner_->ClearSystemMenuOpen();
    }
}

void CCaptionButton::OnRelease()
{
    if (!enabled_)
        return;
    // The button is up before the owner hears of the click, so a repaint during that call does not
    // show it pressed.
    pressed_ = false;
    if (owner_)
        owner_->SendCaptionButton(type_);
}

void CCaptionButton::OnHover()
{
    if (enabled_)
        hover_ = true;
}

void CCaptionButton::Draw(QPainter&, const QRect&) const {}

void CCaptionButton::SetText(const QString& text)
{
    // Only the text changes here; no rectangle is measured again.
    text_ = text;
    if (owner_)
        owner_->RepaintCaption();
}

bool CCaptionButton::skipsDraw(const QRect& clip) const
{
    // An empty clip means that the whole bar is drawn, so it excludes nothing.
    return !visible_ || (!clip.isEmpty() && !clip.intersects(rect_));
}

void CCaptionButton::hideTip() const
{
    if (owner_)
        owner_->HideCaptionTip();
}

void CCaptionButton::showTip() const
{
    // bottomLeft is still inside the button, since QRect counts its last row; one more pixel puts
    // the tip directly below.
    if (owner_)
        owner_->ShowCaptionTip(rect_.bottomLeft() + QPoint(0, 1), tipTitle_, tipText_);
}

// ---- icon ------------------------------------------------------------------

void CCaptionIconButton::CreateWithIcon(ICaptionButtonHost* owner, const QPixmap& icon, int type, bool visible,
                                        bool enabled)
{
    CCaptionButton::Create(owner, QString(), QString(), QString(), type, visible, enabled, -1);
    if (!icon.isNull())
        icon_ = icon.scaled(sx(16), sy(16), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The margin is sx(4) in both directions and Draw shifts the icon by half of it, which centres
    // it. Without scaling the box is 20 by 20 with the icon at 2, 2. A missing icon does not
    // change the box.
    rect_ = QRect(0, 0, sx(16) + sx(4), sy(16) + sx(4));
}

void CCaptionIconButton::OnPress()
{
    CCaptionButton::OnPress();
    if (!owner_)
        return;
    // A second press closes the menu the first one opened.
    if (owner_->IsSystemMenuOpen()) {
        owner_->ClearSystemMenuOpen();
        return;
    }
    owner_->OpenSystemMenu(rect_.bottomLeft() + QPoint(0, 1));
}

void CCaptionIconButton::Draw(QPainter& painter, const QRect& clip) const
{
    // Drawn whether or not it is visible.
    if (icon_.isNull() || (!clip.isEmpty() && !clip.intersects(rect_)))
        return;
    painter.drawPixmap(rect_.topLeft() + QPoint(sx(4) / 2, sx(4) / 2), icon_);
}

// ---- picture ---------------------------------------------------------------

void CCaptionSimpleImageButton::Create(ICaptionButtonHost* owner, const QString& text, const QString& tipTitle,
                                       const QString& tipText, int type, bool visible, bool enabled, int)
{
    // The menu resource passed in is ignored; this kind keeps -1.
    CCaptionButton::Create(owner, text, tipTitle, tipText, type, visible, enabled, -1);
    ApplyPictureLayout();
}

void CCaptionSimpleImageButton::ApplyPictureLayout()
{
    // Without a picture there is nothing to measure and the old rectangles stay.
    if (picture_.isNull())
        return;
    const int fw = picture_.frameWidth(), fh = picture_.frameHeight();
    if (pictureOnly_) {
        rect_ = pictureRect_ = QRect(0, 0, fw, fh);
        return;
    }
    const int m = narrowMargins_ ? sx(4) : sx(8);
    // Only pictures up to 16 scaled pixels high get a vertical margin. Unscaled, a 16 by 16
    // picture gives a box of 32 by 24, or 24 by 24 with narrow margins.
    const int v = fh <= sy(16) ? sx(4) : 0;
    rect_ = QRect(0, 0, fw + 2 * m, fh + 2 * v);
    pictureRect_ = QRect(m, v, fw, fh);
}

void CCaptionSimpleImageButton::MoveTo(QPoint topLeft)
{
    // The offset is taken from the present place, so moving twice to the same point changes
    // nothing.
    const QPoint offset = topLeft - rect_.topLeft();
    moveRect(rect_, offset);
    moveRect(pictureRect_, offset);
}

void CCaptionSimpleImageButton::OnPress()
{
    // Qt keeps the pointer on the bar while a button is held.
    CCaptionButton::OnPress();
}

void CCaptionSimpleImageButton::OnHover()
{
    if (!enabled_)
        return;
    hover_ = true;
    // A button without a tip still hides the one on show, which may belong to a neighbour.
    if (tipText_.isEmpty())
        hideTip();
    else
        showTip();
}

void CCaptionSimpleImageButton::Draw(QPainter& painter, const QRect& clip) const
{
    if (skipsDraw(clip))
        return;
    // Later tests win, so a pressed button shows its pressed colour even under the pointer.
    platform::COLORREF back = CColorScheme::CaptionBarBack();
    if (hover_)
        back = closeColours_ ? CColorScheme::CloseButtonHoverBack() : CColorScheme::CaptionButtonHoverBack();
    if (pressed_)
        back = closeColours_ ? CColorScheme::CloseButtonPressedBack() : CColorScheme::CaptionButtonPressedBack();
    painter.fillRect(rect_, themeColour(back));
    drawPictureFrame(painter, picture_, pictureRect_.topLeft(), 0);
}

// ---- tool ------------------------------------------------------------------

void CCaptionCheckImageButton::ApplyPictureLayout()
{
    if (picture_.isNull())
        return;
    const int fw = picture_.frameWidth(), fh = picture_.frameHeight();
    // One horizontal step serves as the margin on all four sides.
    const int m = sx(5);
    rect_ = QRect(0, 0, fw + 2 * m, fh + 2 * m);
    pictureRect_ = QRect(m, m, fw, fh);
}

void CCaptionCheckImageButton::OnPress() { CCaptionButton::OnPress(); }

void CCaptionCheckImageButton::OnRelease()
{
    // The group switches even for a disabled tool; only the click waits
    // for it to be enabled.
    if (owner_)
        owner_->SwitchToolGroup(this);
    else
        on_ = true;
    // The click is sent after the group switch, so its receiver finds the new tool already chosen.
    CCaptionButton::OnRelease();
}

void CCaptionCheckImageButton::Draw(QPainter& painter, const QRect& clip) const
{
    if (skipsDraw(clip))
        return;
    platform::COLORREF back = CColorScheme::CaptionBarBack();
    if (hover_)
        back = CColorScheme::CheckButtonHoverBack();
    // A held tool looks like a chosen one, and both override the hover colour.
    if (pressed_ || on_)
        back = CColorScheme::CheckButtonCheckedBack();
    painter.fillRect(rect_, themeColour(back));
    if (on_ || pressed_) {
        painter.save();
        painter.setPen(QPen(themeColour(CColorScheme::CheckButtonCheckedBorder()), 1));
        painter.setBrush(themeColour(CColorScheme::CheckButtonCheckedBack()));
        // A one-pixel outline extends a pixel past the rectangle's size, so it is drawn one
        // smaller to stay inside the button.
        painter.drawRect(rect_.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    // Disabled wins over on, so a chosen but disabled tool has the disabled frame on the checked
    // background.
    const int frame = !enabled_ ? 2 : (on_ ? 1 : 0);
    drawPictureFrame(painter, picture_, pictureRect_.topLeft(), frame);
}

// ---- text and picture ------------------------------------------------------

void CCaptionTextImageButton::ApplyPictureLayout()
{
    if (picture_.isNull())
        return;
    const int fw = picture_.frameWidth(), fh = picture_.frameHeight();
    const int mx = sx(12), my = sx(5), gap = sx(8);
    // This is the layout for the picture alone; with text shown it is replaced below.
    rect_ = QRect(0, 0, fw + 2 * mx, fh + 2 * my);
    pictureRect_ = QRect(mx, my, fw, fh);
    if (!textShown_)
        return;
    // Every bar button puts the picture first and the text after it.
    const QSize t = measureText(font_, text_);
    // Unscaled, a 16 by 16 picture and a text of 40 by 14 give a box of 88 by 26, with the picture
    // at 12, 5 and the text at 36, 6.
    const int contentW = gap + t.width() + fw;
    const int contentH = std::max(t.height(), fh);
    rect_ = QRect(0, 0, contentW + 2 * mx, contentH + 2 * my);
    const int mid = rect_.height() / 2;
    pictureRect_ = QRect(mx, mid - fh / 2, fw, fh);
    // QRect::right is the last column inside the picture, hence the extra 1 before the gap.
    textRect_ = QRect(pictureRect_.right() + 1 + gap, mid - t.height() / 2, t.width(), t.height());
}

void CCaptionTextImageButton::MoveTo(QPoint topLeft)
{
    // Must be taken before the base call, which changes rect_; afterwards it would be zero and the
    // text would stay behind.
    const QPoint offset = topLeft - rect_.topLeft();
    CCaptionSimpleImageButton::MoveTo(topLeft);
    if (textShown_)
        moveRect(textRect_, offset);
}

void CCaptionTextImageButton::OnPress() { CCaptionButton::OnPress(); }

void CCaptionTextImageButton::OnRelease()
{
    // The new state comes from the owner and not from flipping toggleState_, so a pane shown or
    // hidden by other means cannot leave the two out of step.
    if (toggle_ && owner_) {
        // The colour follows the new pane state before the pane changes.
        toggleState_ = !owner_->IsPropertyPaneShown();
        owner_->TogglePropertyPane();
    }
    CCaptionButton::OnRelease();
}

void CCaptionTextImageButton::Draw(QPainter& painter, const QRect& clip) const
{
    if (skipsDraw(clip))
        return;
    QColor back = themeColour(CColorScheme::CaptionBarBack());
    if (hover_)
        back = themeColour(CColorScheme::CaptionButtonHoverBack());
    if (pressed_)
        back = themeColour(CColorScheme::CaptionButtonPressedBack());
    // The switch colour comes last and hides hover and press while the switch is on.
    if (toggle_ && toggleState_)
        back = colorFromColorref(kToggleOnColour);
    painter.fillRect(rect_, back);
    if (toggle_ && !toggleState_ && !picture_.isNull() && picture_.frameCount < 2) {
        // A one-frame switch picture shows "on": off is its mirror in grey,
        // so the switch never looks on while its pane is hidden.
        QImage off = picture_.bitmap->copy(picture_.frameRect(0)).mirrored(true, false).convertToFormat(
            QImage::Format_ARGB32);
        for (int y = 0; y < off.height(); ++y) {
            // The conversion to ARGB32 above is what allows each row to be read as QRgb values.
            auto* row = reinterpret_cast<QRgb*>(off.scanLine(y));
            for (int x = 0; x < off.width(); ++x) {
                // Halving and adding 40 squeezes the greys into 40 to 167, so black and white both
                // turn dull. Alpha is kept, so the shape stays the same.
                const int g = qGray(row[x]) / 2 + 40;
                row[x] = qRgba(g, g, g, qAlpha(row[x]));
            }
        }
        painter.drawImage(pictureRect_.topLeft(), off);
    } else {
        drawPictureFrame(painter, picture_, pictureRect_.topLeft(), 0);
    }
    if (textShown_)
        drawButtonText(painter, font_, textRect_, text_);
}

// ---- display-scale box -----------------------------------------------------

void CCaptionComboboxButton::Create(ICaptionButtonHost* owner, const QString& text, const QString& tipTitle,
                                    const QString& tipText, int type, bool visible, bool enabled, int menuResource)
{
    CCaptionButton::Create(owner, text, tipTitle, tipText, type, visible, enabled, menuResource);
    // The frame size alone sets the box, so the picture has to be there before Create; without one
    // the box is empty.
    const QSize frame = picture_.isNull() ? QSize() : picture_.frameSize();
    rect_ = pictureRect_ = QRect(QPoint(0, 0), frame);
    placeText();
}

void CCaptionComboboxButton::placeText()
{
    const QSize t = measureText(font_, text_);
    // Centres the line on the picture: a 24-pixel frame and a 14-pixel line put the text 5 below
    // the top. It may run to the right edge of the box whatever its own width.
    const int top = pictureRect_.top() + (pictureRect_.height() - t.height()) / 2;
    textRect_ = QRect(QPoint(rect_.left() + sx(6), top), QPoint(rect_.right(), top + t.height() - 1));
}

void CCaptionComboboxButton::SetText(const QString& text)
{
    text_ = text;
    // Placed from the current rectangles, so this also works after the box has been moved.
    placeText();
    if (owner_)
        owner_->RepaintCaption();
}

void CCaptionComboboxButton::MoveTo(QPoint topLeft)
{
    // Worked out once up front, because the first move already changes rect_.
    const QPoint offset = topLeft - rect_.topLeft();
    moveRect(rect_, offset);
    moveRect(pictureRect_, offset);
    moveRect(textRect_, offset);
}

void CCaptionComboboxButton::OnPress()
{
    CCaptionButton::OnPress();
    // The base returns here even for a disabled box, so the test is repeated. Only the
    // kDisplayMenu resource opens a menu.
    if (!enabled_ || !owner_ || menuResource_ != kDisplayMenu)
        return;
    owner_->OpenButtonMenu(menuResource_, rect_.bottomLeft() + QPoint(0, 1));
    // The state is reset once the menu call returns and before the repaint, so the box is not
    // drawn as still pressed.
    ResetState();
    owner_->RepaintCaption();
}

void CCaptionComboboxButton::OnHover()
{
    if (enabled_)
        hover_ = true;
    // The box explains itself even when disabled.
    showTip();
}

void CCaptionComboboxButton::Draw(QPainter& painter, const QRect& clip) const
{
    if (skipsDraw(clip))
        return;
    // The picture's frames carry the whole look, 2 for disabled, 1 for hovered or pressed and 0 at
    // rest, so no background is filled first.
    const int frame = !enabled_ ? 2 : ((hover_ || pressed_) ? 1 : 0);
    drawPictureFrame(painter, picture_, pictureRect_.topLeft(), frame);
    drawButtonText(painter, font_, textRect_, text_);
}
