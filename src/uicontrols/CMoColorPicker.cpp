/*
 * Builds a popup for choosing a colour from swatches, a field, a hue bar, typed numbers or a pixel
 * of the screen. A swatch, edit or sampled pixel does not store its colour itself: report hands it
 * to the owner's callback, and the owner answers with SetColor, which updates current_ and
 * refreshes the parts that did not start the change. The updating_ flag stops those refreshes from
 * coming back as if the user had typed them. Eyedropper picking is a separate mode that runs from
 * PickFromScreen to EndScreenPick with the popup closed, fed by an event filter on the whole
 * application.
 */
#include "uicontrols/CMoColorPicker.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorPickerTooltipDlg.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CColorWnd.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

using platform::colorFromColorref;
using platform::COLORREF;

namespace {

int MoColorPickerH(int n) { return CDpiHelper::ScaleXStep(n); }
int MoColorPickerV(int n) { return CDpiHelper::ScaleYStep(n); }

QString channelText(COLORREF c, int channel) { return QString::number(int((c >> (8 * channel)) & 0xFF)); }

// Red sits in the lowest byte, so the bytes are written from low to high to give RRGGBB. 0x473DF9
// becomes "F93D47", and the two-digit padding keeps black at "000000".
QString hexText(COLORREF c)
{
    return QStringLiteral("%1%2%3")
        .arg(int(c & 0xFF), 2, 16, QLatin1Char('0'))
        .arg(int((c >> 8) & 0xFF), 2, 16, QLatin1Char('0'))
        .arg(int((c >> 16) & 0xFF), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The cursor's picture from the skin, its hot spot at the dropper's tip.
QCursor loadEyedropperCursor()
{
    const SkinPicture* picture = CSkinResources::IsInitialized() ? CSkinResources::ColorPickerEyedropper() : nullptr;
    // Without a loaded skin or picture, picking still gets a usable cross cursor.
    if (picture == nullptr || picture->bitmap.isNull())
        return QCursor(Qt::CrossCursor);
    const int side = MoColorPickerH(16);
    QImage img = picture->bitmap.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // With a side of 16 and a step of 1 the hot spot is (1, 14), one step in from the left and
    // bottom edges.
    return QCursor(QPixmap::fromImage(img), MoColorPickerH(1), side - 1 - MoColorPickerH(1));
}

} // namespace

// While the eyedropper is picking, every key and mouse event of the
// program is the picker's.
class CMoColorPicker::PickFilter : public QObject {
public:
    explicit PickFilter(CMoColorPicker* picker) : QObject(picker), picker_(picker) {}

protected:
    // The result of handlePickEvent decides whether the event stops here (true) or goes on to its
    // receiver (false). The plain pointer stays valid because the picker is this filter's parent
    // and deletes it.
    bool eventFilter(QObject*, QEvent* event) override { return picker_->handlePickEvent(event); }

private:
    CMoColorPicker* picker_;
};

// Painting and both mouse handlers call this afresh, so the drawn and the clickable areas agree
// even after the scale changes.
std::array<ColorSwatch, 12> ColorSwatchTable()
{
    static const COLORREF colours[12] = {0x473DF9, 0xFFFFFF, 0x2EDDFE, 0xA4A4A4, 0x13872C, 0x444444,
                                         0xFDC133, 0x000000, 0xF75E43, 0xBE00BE, 0x8FAF1D, 0xC429FC};
    std::array<ColorSwatch, 12> table;
    for (int k = 0; k < 12; ++k) {
        // Entries run down each column first: k = 5 is column 2, row 1. Unscaled, that puts it at
        // left 12 + 2 * 27 = 66 and top 12 + 23 + 4 = 39.
        const int c = k / 2, r = k % 2;
        const int left = MoColorPickerH(12) + c * (MoColorPickerH(23) + MoColorPickerH(4));
        const int top = r == 0 ? MoColorPickerV(12) : MoColorPickerV(12) + MoColorPickerV(23) + MoColorPickerV(4);
        table[size_t(k)] = {QRect(left, top, MoColorPickerH(23), MoColorPickerV(23)), colours[k]};
    }
    return table;
}

bool IsHexColorText(const QString& text)
{
    if (text.size() != 6)
        return false;
    // Explicit ASCII ranges refuse the digits of other scripts, which a general digit test would
    // let through.
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

CMoColorPicker::CMoColorPicker(QWidget* ownerButton)
    : QWidget(ownerButton, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(ownerButton)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The size is set before the controls exist, so that the layout at the end of InitControls
    // works with the final rectangle.
    resize(PopupSize());
    InitControls();
}

CMoColorPicker::~CMoColorPicker()
{
    // The override cursor belongs to the application, not to this widget, so it would outlive a
    // picker destroyed in the middle of a pick.
    if (picking_)
        QGuiApplication::restoreOverrideCursor();
    // Both tips are created without a parent, so no widget deletes them for us. ownTip_ may still
    // be null, which delete accepts.
    delete sampleTip_;
    delete ownTip_;
}

QSize CMoColorPicker::PopupSize()
{
    return {MoColorPickerH(245), MoColorPickerV(238)};
}

void CMoColorPicker::SetCallbacks(const ColorPickerCallbacks& callbacks)
{
    // The field and the slider get their own copies and report directly, without passing through
    // report(). Both must already exist, which the constructor ensures.
    callbacks_ = callbacks;
    field_->SetCallbacks(callbacks);
    slider_->SetCallbacks(callbacks);
}

// A tip given by SetTipWindow wins. Because tip_ is a QPointer, it turns null when that window is
// destroyed, and the picker then falls back to a tip of its own, made on first need.
CTipWindow* CMoColorPicker::tipWindow()
{
    if (tip_ != nullptr)
        return tip_;
    if (ownTip_ == nullptr)
        ownTip_ = new CTipWindow;
    return ownTip_;
}

void CMoColorPicker::InitControls()
{
    eyedropper_ = new CRoundButton(this, 34125);
    const SkinPicture* straw = CSkinResources::IsInitialized() ? CSkinResources::ColorPickerStraw() : nullptr;
    eyedropper_->SetSkin(false, straw != nullptr ? straw->strip() : SkinStrip{}, CColorScheme::ColorPickerBack(),
                         LoadLangString(QStringLiteral("ColorPicker"), QStringLiteral("IDS_COLOR_PICKER_TOOLTIP1"),
                                        QStringLiteral("Select color from image")),
                         0);
    connect(eyedropper_, &CRoundButton::clicked, this, [this] { PickFromScreen(); });
    connect(eyedropper_, &CRoundButton::roundButtonHover, this,
            [this](CRoundButton* b) { OnShowButtonTooltip(tipWindow(), b, b->text()); });
    connect(eyedropper_, &CRoundButton::roundButtonLeave, this, [this] { OnHideButtonTooltip(tipWindow()); });

    field_ = new CColorWnd(this);
    slider_ = new CHueSliderWnd(this);

    const QString labelTexts[4] = {
        QStringLiteral("#"),
        LoadLangString(QStringLiteral("ColorPicker"), QStringLiteral("IDS_COLOR_PICKER_R"), QStringLiteral("R:")),
        LoadLangString(QStringLiteral("ColorPicker"), QStringLiteral("IDS_COLOR_PICKER_G"), QStringLiteral("G:")),
        LoadLangString(QStringLiteral("ColorPicker"), QStringLiteral("IDS_COLOR_PICKER_B"), QStringLiteral("B:")),
    };
    // The labels are given the address of their font, so it must outlive this call. Being static,
    // the fonts are shared by all pickers and assigned again whenever one is built.
    static QFont labelFont, editFont;
    labelFont = CSkinResources::MakeFont(CSkinResources::ArialFace(), MoColorPickerH(14));
    editFont = CSkinResources::MakeFont(CSkinResources::TahomaFace(), MoColorPickerH(13));
    // Index 0 is the hexadecimal edit and 1 to 3 are R, G and B, so the channel number is i - 1
    // here and 1 + channel wherever an edit is looked up.
    for (int i = 0; i < 4; ++i) {
        labels_[size_t(i)] = new CMoStatic(this);
        CMoStatic* l = labels_[size_t(i)];
        l->SetMarked(true);
        l->SetText(labelTexts[i]);
        l->SetBackColor(CColorScheme::ColorPickerBack());
        l->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        l->SetAlignLeft(true);
        l->SetFont(&labelFont);

        edits_[size_t(i)] = new CMoNumberEdit(this);
        CMoNumberEdit* e = edits_[size_t(i)];
        e->setFont(editFont);
        e->installEventFilter(this);
        if (i == 0) {
            e->SetMode(CMoNumberEdit::FreeText);
            connect(e, &QLineEdit::textChanged, this, [this] { onHexChanged(); });
        } else {
            e->SetIntRange(0, 255, true, true);
            connect(e, &QLineEdit::textChanged, this, [this, i] { onChannelChanged(i - 1); });
        }
    }
    // A key press goes to the focused child, not to the popup. Filtering these children as well as
    // the edits lets the closing keys work wherever the focus is.
    for (QWidget* w : {static_cast<QWidget*>(eyedropper_), static_cast<QWidget*>(field_),
                       static_cast<QWidget*>(slider_)})
        w->installEventFilter(this);
    sampleTip_ = new CColorPickerTooltipDlg(nullptr);
    sampleTip_->hide();
    cursor_ = loadEyedropperCursor();
    LayoutControls();
}

void CMoColorPicker::resizeEvent(QResizeEvent*)
{
    LayoutControls();
}

// Places the children from the scaled steps. Unscaled, in a 245 by 238 popup, the eyedropper is at
// (185, 11), the field at (2, 66) with size 178 by 140, and the slider at (189, 72).
void CMoColorPicker::LayoutControls()
{
    // These pointers start null, so a layout requested before InitControls has made the children
    // does nothing.
    if (field_ == nullptr || slider_ == nullptr)
        return;
    const QRect c = rect();
    eyedropper_->setGeometry(c.right() + 1 - MoColorPickerH(12) - MoColorPickerH(48), c.top() - MoColorPickerH(1) + MoColorPickerV(12), MoColorPickerH(48), MoColorPickerV(48));
    const QRect fieldGeometry(c.left() + MoColorPickerH(12) - MoColorPickerV(10), c.top() + 2 * (MoColorPickerV(23) + MoColorPickerV(4)) + MoColorPickerV(12), MoColorPickerH(178), MoColorPickerV(140));
    field_->setGeometry(fieldGeometry);
    slider_->setGeometry(fieldGeometry.x() + MoColorPickerH(178) + MoColorPickerH(9), fieldGeometry.y() + MoColorPickerV(10) - MoColorPickerV(8) / 2, MoColorPickerH(38), MoColorPickerV(128));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. Unscaled the row of
    // edits starts at y = 66 + 140 + 4 = 210.
    const int y = fieldGeometry.bottom() + 1 + MoColorPickerV(4), h = MoColorPickerV(20);
    int x = MoColorPickerH(12);
    for (int i = 1; i <= 3; ++i) {
        labels_[size_t(i)]->setGeometry(x, y, MoColorPickerV(12), h);
        x += MoColorPickerV(12) + MoColorPickerH(4);
        edits_[size_t(i)]->setGeometry(x, y, MoColorPickerH(26), h);
        x += MoColorPickerH(26) + 2 * MoColorPickerH(4);
    }
    // Each label and edit pair ends with a gap of two steps of 4; this widens the last gap to
    // three before the hexadecimal pair. Unscaled, x goes from 162 to 166, and the hexadecimal
    // edit spans 180 to 230.
    x += 3 * MoColorPickerH(4) - 2 * MoColorPickerH(4);
    labels_[0]->setGeometry(x, y, MoColorPickerH(10), h);
    x += MoColorPickerH(10) + MoColorPickerH(4);
    edits_[0]->setGeometry(x, y, MoColorPickerH(50), h);
}

void CMoColorPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), Hh = height();
    // The widget is marked as painting itself opaquely, so Qt does not clear it first and the
    // whole area has to be filled here.
    p.fillRect(rect(), colorFromColorref(CColorScheme::ColorPickerBack()));
    const QColor border = colorFromColorref(CColorScheme::ColorPickerBorder());
    // The four border strips meet without overlapping. Unscaled, the top takes the full 245
    // pixels, the right side starts at y = 1, the bottom is 244 wide and the left side is 236
    // high.
    p.fillRect(QRect(0, 0, W, MoColorPickerV(1)), border);
    p.fillRect(QRect(W - MoColorPickerH(1), MoColorPickerV(1), MoColorPickerH(1), Hh - MoColorPickerV(1)), border);
    p.fillRect(QRect(0, Hh - MoColorPickerV(1), W - MoColorPickerH(1), MoColorPickerV(1)), border);
    p.fillRect(QRect(0, MoColorPickerV(1), CDpiHelper::ScaleX(1), Hh - MoColorPickerV(2)), border);
    for (const ColorSwatch& s : ColorSwatchTable())
        p.fillRect(s.rect, colorFromColorref(s.colour));
}

void CMoColorPicker::SetColor(QWidget* source, const HsvColor& colour)
{
    current_ = colour;
    // The source already shows the colour. Writing back to it would disturb the user's input, for
    // example by turning half-typed text into another form and moving the text cursor.
    if (source != slider_)
        slider_->SetColor(colour);
    if (source != field_)
        field_->SetColor(colour);
    const COLORREF c = HsvToRgb(colour);
    // setText emits textChanged at once. Without the flag, the first edit written would trigger a
    // report built from the new value and the old values of the edits still to come.
    updating_ = true;
    if (source != edits_[0])
        edits_[0]->setText(hexText(c));
    for (int ch = 0; ch < 3; ++ch)
        if (source != edits_[size_t(1 + ch)])
            edits_[size_t(1 + ch)]->setText(channelText(c, ch));
    updating_ = false;
}

// Passes a change to the owner without touching current_; that follows only when the owner calls
// SetColor. The callback may be unset, in which case nothing happens.
void CMoColorPicker::report(QWidget* source, const HsvColor& colour)
{
    if (callbacks_.colorChanged)
        callbacks_.colorChanged(source, colour);
}

void CMoColorPicker::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Forget the swatch of an earlier press first, so that a release can only match the press that
    // came just before it.
    pressedSwatch_ = -1;
    if (picking_)
        return;
    const auto table = ColorSwatchTable();
    for (int k = 0; k < 12; ++k)
        if (table[size_t(k)].rect.contains(e->position().toPoint())) {
            pressedSwatch_ = k;
            break;
        }
    setFocus(Qt::MouseFocusReason);
}

void CMoColorPicker::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int pressed = pressedSwatch_;
    pressedSwatch_ = -1;
    const auto table = ColorSwatchTable();
    for (int k = 0; k < 12; ++k)
        if (table[size_t(k)].rect.contains(e->position().toPoint())) {
            // A swatch counts only if press and release hit the same one; dragging off it cancels.
            // The source is the picker itself, which is none of the parts, so SetColor refreshes
            // all of them. The colour is reported before the close so that the owner commits the
            // new value.
            if (k == pressed) {
                report(this, RgbToHsv(table[size_t(k)].colour));
                if (callbacks_.close)
                    callbacks_.close(true);
            }
            break;
        }
}

void CMoColorPicker::keyPressEvent(QKeyEvent* e)
{
    // Keys that reach the popup itself take the same path as those filtered from its children, so
    // the closing keys are defined in one place.
    if (!eventFilter(this, e))
        QWidget::keyPressEvent(e);
}

bool CMoColorPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // All four keys close with commit true, Escape included, so the colour chosen so far is
        // kept. Returning true keeps the key from the child, so Space does not press the
        // eyedropper button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Space) {
            if (callbacks_.close)
                callbacks_.close(true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        for (int i = 0; i < 4; ++i)
            if (watched == edits_[size_t(i)]) {
                if (i == 0)
                    onHexFocusLost();
                else
                    onChannelFocusLost(i - 1);
            }
    }
    // A focus loss is only observed: the base filter returns false, so the edit still handles the
    // event itself.
    return QWidget::eventFilter(watched, event);
}

void CMoColorPicker::onChannelChanged(int channel)
{
    if (updating_)
        return;
    CMoNumberEdit* edit = edits_[size_t(1 + channel)];
    const QString warning =
        LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_COMMON_EDIT_WARNING_TOOLTIP_INT_INT"),
                       QStringLiteral("Please enter a number between %d and %d"));
    bool ok = false;
    const int n = edit->text().toInt(&ok, 10);
    if (edit->text().isEmpty() || !ok || n < 0 || n > 255) {
        QString text = warning;
        // Each call replaces the first "%d" that is left, so the lower bound has to be filled in
        // before the upper one.
        text.replace(text.indexOf(QStringLiteral("%d")), 2, QStringLiteral("0"));
        text.replace(text.indexOf(QStringLiteral("%d")), 2, QStringLiteral("255"));
        ShowEditWarning(edit, true, text);
        return;
    }
    ShowEditWarning(edit, false, QString());
    int rgb[3];
    // One channel changed, but a colour needs all three, so the other two are read from their
    // edits. toInt gives 0 for text that is not a number.
    for (int ch = 0; ch < 3; ++ch)
        rgb[ch] = edits_[size_t(1 + ch)]->text().toInt() & 0xFF;
    report(edit, RgbToHsv(platform::makeColorref(rgb[0], rgb[1], rgb[2])));
}

void CMoColorPicker::onHexChanged()
{
    if (updating_)
        return;
    CMoNumberEdit* edit = edits_[0];
    const QString text = edit->text();
    if (!IsHexColorText(text)) {
        ShowEditWarning(edit, true,
                        LoadLangString(QStringLiteral("ColorPicker"), QStringLiteral("IDS_COLOR_PICKER_TOOLTIP2"),
                                       QStringLiteral("Enter a color in the format 'RRGGBB'")));
        return;
    }
    ShowEditWarning(edit, false, QString());
    // The text is known to be six hexadecimal digits, so the conversions cannot fail: "F93D47"
    // gives 249, 61 and 71.
    const int r = text.mid(0, 2).toInt(nullptr, 16), g = text.mid(2, 2).toInt(nullptr, 16),
              b = text.mid(4, 2).toInt(nullptr, 16);
    report(edit, RgbToHsv(platform::makeColorref(r, g, b)));
}

void CMoColorPicker::onChannelFocusLost(int channel)
{
    ShowEditWarning(edits_[size_t(1 + channel)], false, QString());
    CMoNumberEdit* edit = edits_[size_t(1 + channel)];
    // An empty edit was never reported, so current_ still holds the last accepted colour and its
    // channel is put back.
    if (edit->text().isEmpty()) {
        updating_ = true;
        edit->setText(channelText(HsvToRgb(current_), channel));
        updating_ = false;
        return;
    }
    bool ok = false;
    const int n = edit->text().toInt(&ok);
    // "300" only raised the warning while it was typed. It is clamped with the signal handler
    // muted, then onChannelChanged is called by hand after the flag is cleared, so the clamped
    // value is reported exactly once.
    if (ok && n > 255) {
        updating_ = true;
        edit->setText(QStringLiteral("255"));
        updating_ = false;
        onChannelChanged(channel);
    }
}

void CMoColorPicker::onHexFocusLost()
{
    ShowEditWarning(edits_[0], false, QString());
    if (!IsHexColorText(edits_[0]->text())) {
        updating_ = true;
        edits_[0]->setText(hexText(HsvToRgb(current_)));
        updating_ = false;
    }
}

void CMoColorPicker::ShowEditWarning(QWidget* edit, bool show, const QString& text)
{
    if (edit == nullptr)
        return;
    if (!show) {
        warning_.clear();
        HideTooltipWindow(tipWindow());
        return;
    }
    warning_ = text;
    CTipWindow* tip = tipWindow();
    tip->SetTipText(QString(), text);
    const int width = tip->sizeForText().width();
    const QPoint at = edit->mapToGlobal(QPoint(0, 0));
    // The tip's own width sets its position to the left of the edit. With the edit at x = 300, a
    // width of 180 and a gap of 2, the point is x = 118, so the tip's span ends at 298.
    ShowTooltipWindow(tip, QPoint(at.x() - (width + CDpiHelper::ScaleX(2)), at.y()), text, QString(), 0, 0);
}

QWidget* CMoColorPicker::mainWindow() const
{
    // mainWindow_ and owner_ are QPointers, so a destroyed window reads as null and the next
    // choice applies. The result can be null.
    if (mainWindow_ != nullptr)
        return mainWindow_;
    return owner_ != nullptr ? owner_->window() : nullptr;
}

bool CMoColorPicker::defaultSample(QPoint global, COLORREF* colour) const
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (QScreen* screen = QGuiApplication::screenAt(global)) {
            // The grab takes coordinates relative to the screen, so the screen's origin is
            // subtracted from the global point. A failed grab falls through to the main window's
            // picture.
            const QPoint local = global - screen->geometry().topLeft();
            const QImage px = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
            if (!px.isNull()) {
                *colour = platform::colorrefFromColor(px.pixelColor(0, 0));
                return true;
            }
        }
    }
    // No screen to read: the main window's own picture.
    QWidget* main = mainWindow();
    if (main == nullptr)
        return false;
    const QPoint local = main->mapFromGlobal(global);
    if (!main->rect().contains(local))
        return false;
    const QImage img = main->grab(QRect(local, QSize(1, 1))).toImage();
    if (img.isNull())
        return false;
    *colour = platform::colorrefFromColor(img.pixelColor(0, 0));
    return true;
}

void CMoColorPicker::PickFromScreen()
{
    if (picking_ || qApp == nullptr)
        return;
    // Saved so that cancelPick can go back to it. It may differ from the colour the popup opened
    // with, if the user changed that before picking.
    pickStartColor_ = current_;
    // The popup is closed without committing: the edit is not finished, and the eyedropperDone
    // callback settles it when the pick ends.
    if (callbacks_.close)
        callbacks_.close(false);
    // Set before the first sample, because the owner asks isPicking() when that sample is
    // reported.
    picking_ = true;
    QGuiApplication::setOverrideCursor(cursor_);
    emit pickModeChanged(true);
    SampleScreenColor(QCursor::pos());
    pickFilter_ = new PickFilter(this);
    qApp->installEventFilter(pickFilter_);
    // The grab brings in mouse and key events from outside the program's windows. It goes to the
    // owner because the popup is hidden by now, and a hidden widget cannot hold a grab.
    if (owner_ != nullptr && owner_->isVisible()) {
        owner_->grabMouse(cursor_);
        owner_->grabKeyboard();
    }
}

void CMoColorPicker::SampleScreenColor(QPoint cursor)
{
    sampleTip_->ShowAt(QPoint(cursor.x() + CDpiHelper::ScaleY(20), cursor.y() - CDpiHelper::ScaleY(10)));
    COLORREF pixel = 0;
    const bool read = sampler_ ? sampler_(cursor, &pixel) : defaultSample(cursor, &pixel);
    if (!read)
        return;
    if (pixel != sampleTip_->sampleColor())
        sampleTip_->SetSampleColor(pixel);
    // Compared as RGB with the current colour, so moving across an area of one colour does not
    // send a report for each mouse move.
    if (pixel != HsvToRgb(current_))
        report(this, RgbToHsv(pixel));
}

bool CMoColorPicker::handlePickEvent(QEvent* event)
{
    if (!picking_)
        return false;
    switch (event->type()) {
    // Other keys are swallowed too, so nothing typed during a pick reaches the window underneath.
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            EndScreenPick();
        else if (key == Qt::Key_Escape)
            cancelPick();
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            EndScreenPick();
        else if (event->type() == QEvent::MouseButtonPress &&
                 (me->button() == Qt::RightButton || me->button() == Qt::MiddleButton))
            cancelPick();
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        QWidget* main = mainWindow();
        // Outside the main window nothing is sampled; the last colour read stays current and only
        // the tip disappears.
        if (main != nullptr && main->frameGeometry().contains(at))
            SampleScreenColor(at);
        else
            sampleTip_->hide();
        return true;
    }
    // Paint, timer and other events must go through, or the program would freeze on screen during
    // a pick.
    default:
        return false;
    }
}

void CMoColorPicker::cancelPick()
{
    // Reported before the pick ends, so that the owner's eyedropperDone compares the restored
    // colour, not the last sampled one.
    report(this, pickStartColor_);
    EndScreenPick();
}

void CMoColorPicker::EndScreenPick()
{
    if (!picking_)
        return;
    QGuiApplication::restoreOverrideCursor();
    sampleTip_->hide();
    picking_ = false;
    if (pickFilter_ != nullptr) {
        qApp->removeEventFilter(pickFilter_);
        // This usually runs from inside the filter's own eventFilter, so deleting it at once would
        // destroy an object still in use.
        pickFilter_->deleteLater();
        pickFilter_ = nullptr;
    }
    if (owner_ != nullptr) {
        owner_->releaseMouse();
        owner_->releaseKeyboard();
    }
    if (callbacks_.eyedropperDone)
        callbacks_.eyedropperDone();
    emit pickModeChanged(false);
}
