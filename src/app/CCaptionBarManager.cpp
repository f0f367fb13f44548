/*
 * Runs a window's caption bar whose buttons are objects that the bar itself places, paints and
 * hit-tests. CreateButtons fills the list, Layout gives the buttons their places by type, and
 * paintEvent draws them together with the title and the dimensions text. The mouse handlers find a
 * button with HitTest and pass it OnPress, OnHover or OnRelease; the button acts back through the
 * host methods further down. hotType_, pressed_, hoverFlag_ and movePendingFrom_ carry a gesture
 * from one event to the next. CreateButtons has to run before Layout, painting or SyncWindowState,
 * because these use the result of Button() without a null check.
 */
#include "app/CCaptionBarManager.h"
#include "app/MenuText.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "platform/Colorref.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/DarkDialogPalette.h"
#include "uicontrols/SystemMoveResize.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

using platform::colorFromColorref;

namespace {

int captionBarSx(int v) { return CDpiHelper::ScaleXStep(v); }
int captionBarSy(int v) { return CDpiHelper::ScaleYStep(v); }

QString titleText(const char* key, const char* english)
{
    // The key and the English fallback are converted differently: the fallback is read as UTF-8
    // and may hold characters beyond Latin-1.
    return LoadLangString(QStringLiteral("Application_Title"), QString::fromLatin1(key), QString::fromUtf8(english));
}

// A missing skin picture becomes an empty strip, so the button is still created and Button() still
// finds it.
SkinStrip captionBarPictureOf(SkinPicture* picture) { return picture ? picture->strip() : SkinStrip(); }

// System commands of the window menu.
enum SystemCommand { ScRestore, ScMove, ScSize, ScMinimize, ScMaximize, ScClose };

} // namespace

CCaptionBarManager::CCaptionBarManager(QMenuBar* menus, CaptionBarServices services, QWidget* parent)
    : QWidget(parent), menus_(menus), services_(std::move(services))
{
    setObjectName(QStringLiteral("CaptionBar"));
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and neither hovering nor the
    // edge cursors would work.
    setMouseTracking(true);
    setFixedHeight(BarHeight());
    // Has to be set before CreateButtons, since add() hands this font to the buttons it makes.
    font_ = CSkinResources::MakeFont(CSkinResources::TahomaFace(), captionBarSx(16));
    tip_ = new CTipWindow(this);
    if (menus_) {
        menus_->setParent(this);
        menus_->setFont(font_);
        menus_->installEventFilter(this);
    }
    CreateButtons();
    // A change of the window state is sent to the window, not to its children, so the bar has to
    // watch its parent to swap Maximize and Restore.
    if (parent)
        parent->installEventFilter(this);
}

CCaptionBarManager::~CCaptionBarManager() = default;

int CCaptionBarManager::Border() { return captionBarSy(2); }
// The border is added on top of the two rows: at a scale that leaves the numbers as they are, 56 +
// 2 = 58.
int CCaptionBarManager::BarHeight() { return captionBarSy(56) + Border(); }

template <typename T> T* CCaptionBarManager::add(int)
{
    // buttons_ owns the button; the raw pointer stays good while the vector grows, because only
    // the unique_ptr moves, and ends when CreateButtons clears the list.
    auto button = std::make_unique<T>();
    T* raw = button.get();
    raw->SetFont(font_);
    buttons_.push_back(std::move(button));
    return raw;
}

void CCaptionBarManager::CreateButtons()
{
    // toolGroup_ points into buttons_, so the two are emptied together; otherwise SwitchToolGroup
    // would reach deleted buttons.
    buttons_.clear();
    toolGroup_.clear();
    const SkinPicture* logo = CSkinResources::CaptionPixalto();
    QPixmap icon = logo && !logo->bitmap.isNull() ? QPixmap::fromImage(logo->bitmap) : windowIcon().pixmap(32, 32);
    add<CCaptionIconButton>(Icon)->CreateWithIcon(this, icon, Icon, true, true);

    struct Picture {
        int type;
        SkinPicture* picture;
        const char* key;
        const char* english;
        bool visible;
    };
    // The visible flags suit a window that is not maximised. Maximize and Restore share one place,
    // and SyncWindowState decides later which of them shows.
    const Picture windowButtons[] = {
        {Close, CSkinResources::CaptionClose(), "IDS_APPLICATION_TITLE_CLOSE", "Close", true},
        {Maximize, CSkinResources::CaptionMax(), "IDS_APPLICATION_TITLE_MAX", "Maximize", true},
        {Restore, CSkinResources::CaptionRestore(), "IDS_APPLICATION_TITLE_RESTORE", "Restore Down", false},
        {Minimize, CSkinResources::CaptionMin(), "IDS_APPLICATION_TITLE_MIN", "Minimize", true},
    };
    for (const Picture& p : windowButtons) {
        auto* b = add<CCaptionSimpleImageButton>(p.type);
        b->SetPicture(captionBarPictureOf(p.picture));
        b->SetCloseColours(p.type == Close);
        b->Create(this, titleText(p.key, p.english), {}, {}, p.type, p.visible, true, -1);
    }

    struct Text {
        int type;
        SkinPicture* picture;
        const char* key;
        const char* english;
        const char* tipTitleKey;
        const char* tipTitle;
        const char* tipTextKey;
        const char* tipText;
    };
    const Text record = {Record, CSkinResources::CaptionRecord(), "IDS_APPLICATION_TITLE_RECORD", "Record",
                         "IDS_APPLICATION_TITLE_RECORD_TOOLTIP_TITLE", "Record the Screen",
                         "IDS_APPLICATION_TITLE_RECORD_TOOLTIP_CONTENT",
                         "Record your voice, your screen, or yourself with your webcam."};
    auto makeText = [this](const Text& t, bool toggle) {
        auto* b = add<CCaptionTextImageButton>(t.type);
        b->SetPicture(captionBarPictureOf(t.picture));
        b->SetToggle(toggle);
        b->Create(this, titleText(t.key, t.english), titleText(t.tipTitleKey, t.tipTitle),
                  titleText(t.tipTextKey, t.tipText), t.type, true, true, -1);
        return b;
    };
    makeText(record, false);

    auto* box = add<CCaptionComboboxButton>(ScaleBox);
    box->SetPicture(captionBarPictureOf(CSkinResources::CaptionPercentage()));
    box->Create(this, QStringLiteral("100%"),
                titleText("IDS_APPLICATION_TITLE_DISPLAY_SETTING_TOOLTIP_TITLE", "Display Settings"),
                titleText("IDS_APPLICATION_TITLE_DISPLAY_SETTING_TOOLTIP_CONTENT",
                          "Use the Project Settings to customize the Display Area or Detach the Display Area."),
                ScaleBox, true, true, CCaptionComboboxButton::kDisplayMenu);

    const Text tools[] = {
        {EditTool, CSkinResources::CaptionEdit(), "IDS_APPLICATION_TITLE_EDIT", "Edit",
         "IDS_APPLICATION_TITLE_EDIT_TOOLTIP_TITLE", "Edit (Ctrl+Shift+E)",
         "IDS_APPLICATION_TITLE_EDIT_TOOLTIP_CONTENT", "Use the Edit tool to move and resize media\\nin the Display Area."},
        {PanTool, CSkinResources::CaptionPan(), "IDS_APPLICATION_TITLE_PAN", "Pan",
         "IDS_APPLICATION_TITLE_PAN_TOOLTIP_TITLE", "Pan (Ctrl+Shift+P)", "IDS_APPLICATION_TITLE_PAN_TOOLTIP_CONTENT",
         "Use the Pan tool to move the media and\\nDisplay Area without resizing."},
        {CropTool, CSkinResources::CaptionCrop(), "IDS_APPLICATION_TITLE_CROP", "Crop",
         "IDS_APPLICATION_TITLE_CROP_TOOLTIP_TITLE", "Crop (Ctrl+Shift+C)",
         "IDS_APPLICATION_TITLE_CROP_TOOLTIP_CONTENT", "Use the Crop tool to remove unwanted parts of media."},
    };
    for (const Text& t : tools) {
        auto* b = add<CCaptionCheckImageButton>(t.type);
        b->SetPicture(captionBarPictureOf(t.picture));
        b->Create(this, titleText(t.key, t.english), titleText(t.tipTitleKey, t.tipTitle),
                  titleText(t.tipTextKey, t.tipText), t.type, true, true, -1);
        // Edit starts switched on, so the group begins with one active tool, the state
        // SwitchToolGroup keeps up.
        b->SetOn(t.type == EditTool);
        toolGroup_.push_back(b);
    }

    makeText({Produce, CSkinResources::CaptionShare(), "IDS_APPLICATION_TITLE_PRODUCE", "Produce and Share",
              "IDS_APPLICATION_TITLE_PRODUCE_SHARE_TOOLTIP_TITLE", "Produce and Share (Ctrl+P)",
              "IDS_APPLICATION_TITLE_PRODUCE_SHARE_TOOLTIP_CONTENT", "Configure and render your media."},
             false);
    auto* properties = makeText({Properties, CSkinResources::PropertySwitch(), "IDS_APPLICATION_TITLE_PROPERTY",
                                 "Properties", "IDS_APPLICATION_TITLE_PROPERTIES_TOOLTIP_TITLE",
                                 "Properties pane (Ctrl+2)", "IDS_APPLICATION_TITLE_PROPERTIES_TOOLTIP_CONTENT",
                                 "Adjust the audio-visual properties of your media."},
                                true);
    // The first state is asked of the service, so services_ must be filled before the buttons are
    // made. Without that service the toggle starts off.
    properties->SetToggleState(IsPropertyPaneShown());

    auto* dims = add<CCaptionSimpleImageButton>(Dimensions);
    dims->SetPicture(captionBarPictureOf(CSkinResources::CaptionDimension()));
    dims->SetNarrowMargins(true);
    dims->Create(this, {}, titleText("IDS_APPLICATION_TITLE_DIMENSION_TOOLTIP_TITLE", "Project Settings"),
                 titleText("IDS_APPLICATION_TITLE_DIMENSION_TOOLTIP_CONTENT", "Choose dimensions for the Display Area."),
                 Dimensions, true, true, -1);

    // Their texts are fixed, and the two save pictures share one place.
    const Picture pictures[] = {
        {Download, CSkinResources::CaptionDownload(), nullptr, "Download", true},
        {Save, CSkinResources::CaptionSave(), nullptr, "Save", false},
        {SaveDisable, CSkinResources::CaptionSaveDisable(), nullptr, "Save Disable", true},
    };
    for (const Picture& p : pictures) {
        auto* b = add<CCaptionSimpleImageButton>(p.type);
        b->SetPicture(captionBarPictureOf(p.picture));
        b->SetPictureOnly(true);
        // The key is null in these rows, so the English text goes in directly and not through
        // titleText.
        b->Create(this, QString::fromLatin1(p.english), {}, {}, p.type, p.visible, p.type != SaveDisable, -1);
    }
}

CCaptionButton* CCaptionBarManager::Button(int type) const
{
    for (const auto& b : buttons_)
        if (b->type() == type)
            return b.get();
    return nullptr;
}

int CCaptionBarManager::HitTest(QPoint point) const
{
    // Visibility has to be tested as well as the place, because Maximize and Restore, and likewise
    // Save and SaveDisable, lie on the same spot. Icon has the type 0, so callers must compare the
    // result with 0 and not use it as a truth value.
    for (const auto& b : buttons_)
        if (b->isVisible() && b->rect().contains(point))
            return b->type();
    return -1;
}

void CCaptionBarManager::ResetStates()
{
    // Neither pressed_ nor the screen is touched here: callers end the press themselves and call
    // update() when the change must show.
    for (const auto& b : buttons_)
        b->ResetState();
    hotType_ = -1;
}

void CCaptionBarManager::SyncWindowState()
{
    const bool maximised = window()->isMaximized();
    // One of the pair is shown and the other hidden, so their shared place answers to a single
    // type. No new Layout is needed, as both already have their positions.
    Button(Maximize)->SetVisible(!maximised);
    Button(Restore)->SetVisible(maximised);
    update();
}

void CCaptionBarManager::Layout()
{
    const int b = Border();
    const QRect R = rect().adjusted(b, b, -b, -b);
    auto w = [this](int type) { return Button(type)->rect().width(); };
    auto place = [this](int type, QPoint at) { Button(type)->MoveTo(at); };

    place(Icon, {R.left() + captionBarSy(4), R.top() + captionBarSy(2)});
    // QRect::right() is the last pixel inside, so one is added to get the edge to subtract widths
    // from. With a bar 1000 wide and a border of 2, R runs from 2 to 997 and right is 998; a Close
    // button 46 wide goes to 952 and covers 952 to 997.
    const int right = R.right() + 1;
    place(Close, {right - w(Close), R.top()});
    place(Maximize, {right - w(Close) - w(Maximize), R.top()});
    place(Restore, {right - w(Close) - w(Maximize), R.top()});
    place(Minimize, {right - w(Close) - w(Maximize) - w(Minimize), R.top()});
    // Read back after Minimize has been placed; the pictures to its left hang on this value, so
    // the order of these steps matters.
    const int minLeft = Button(Minimize)->rect().left();
    place(Download, {minLeft - captionBarSx(20) - w(Download), R.top()});
    const int downloadLeft = Button(Download)->rect().left();
    place(SaveDisable, {downloadLeft - captionBarSx(5) - w(SaveDisable), R.top()});
    place(Save, Button(SaveDisable)->rect().topLeft());

    // The menu titles are one embedded line right of the icon.
    if (menus_) {
        const QSize hint = menus_->sizeHint();
        menus_->setGeometry(Button(Icon)->rect().right() + 1 + captionBarSx(1), R.top() + captionBarSy(1), hint.width(), hint.height());
    }

    const int y = R.top() + captionBarSy(28);
    place(Record, {R.left() + captionBarSy(4), y});
    const QString dims = services_.dimensions ? services_.dimensions() : QString();
    // Remembered so that paintEvent can tell when the text has changed and the centred group needs
    // a new layout.
    layoutDimensions_ = dims;
    const int d = QFontMetrics(font_, this).horizontalAdvance(dims);
    const int gap = captionBarSx(6);
    place(Properties, {right - w(Properties) - captionBarSy(4), y});
    place(Produce, {Button(Properties)->rect().left() - gap - w(Produce), y});
    const int total = w(EditTool) + w(PanTool) + w(CropTool) + gap + w(ScaleBox) + gap + w(Dimensions) + gap + d;
    // Centred when there is room; else moved towards Record so the text
    // ends before Produce and Share, never under Record.
    const int leftmost = Button(Record)->rect().right() + 1 + gap;
    dimensionsRight_ = Button(Produce)->rect().left() - gap;
    // Say R runs from 2 to 997, leftmost is 90 and dimensionsRight_ is 650. A total of 400 would
    // be centred at 2 + 499 - 200 = 301, but must start by 650 - 400 = 250, so x0 is 250. A total
    // of 600 would have to start at 50; leftmost wins with 90, the group would end at 690, and
    // paintEvent shortens the text to stop at 650.
    const int x0 = std::max(leftmost, std::min(R.left() + (R.left() + R.right()) / 2 - total / 2, dimensionsRight_ - total));
    place(EditTool, {x0, y});
    place(PanTool, {x0 + w(EditTool), y});
    place(CropTool, {x0 + w(EditTool) + w(PanTool), y});
    // From here on positions are taken from the button placed just before, so CropTool, ScaleBox
    // and Dimensions must be placed in this order.
    place(ScaleBox, {Button(CropTool)->rect().right() + 1 + captionBarSx(6), y + captionBarSy(1)});
    place(Dimensions, {Button(ScaleBox)->rect().right() + 1 + gap, y + captionBarSy(1)});
}

// Compares the dimensions with those last laid out for, so after a change of the project size a
// repaint is enough to move the group. It also stores titleRect_, dimensionsText_ and
// dimensionsRect_; their getters therefore tell what was last painted, not what a new layout would
// give.
void CCaptionBarManager::paintEvent(QPaintEvent*)
{
    // The centred group makes room for the dimensions text it ends with.
    if ((services_.dimensions ? services_.dimensions() : QString()) != layoutDimensions_)
        Layout();
    QPainter p(this);
    const int W = width();
    const int a = captionBarSy(1), b = Border();
    p.fillRect(rect(), colorFromColorref(CColorScheme::CaptionBarBack()));
    p.fillRect(QRect(0, 0, W, a), colorFromColorref(CColorScheme::FrameAccentLine()));
    // The frame is two lines deep. With a = 1 and b = 2 the accent line takes row 0 and this
    // border line takes row 1, from x = 1 to W - 2.
    p.fillRect(QRect(b - a, b - a, W - 2 * (b - a), a), colorFromColorref(CColorScheme::WindowBorder()));
    p.fillRect(QRect(0, 0, a, height()), colorFromColorref(CColorScheme::FrameAccentLine()));
    p.fillRect(QRect(W - a, 0, a, height()), colorFromColorref(CColorScheme::FrameAccentLine()));
    // The side borders' inner lines run on into the window's own border.
    p.fillRect(QRect(b - a, a, a, height() - a), colorFromColorref(CColorScheme::WindowBorder()));
    p.fillRect(QRect(W - b, a, a, height() - a), colorFromColorref(CColorScheme::WindowBorder()));
    for (const auto& button : buttons_)
        button->Draw(p, QRect());

    // The title between the Help title and the Minimize button, centred
    // when it fits, ending with an ellipsis when it does not.
    p.setFont(font_);
    p.setPen(colorFromColorref(CColorScheme::TitleText()));
    // Measured as this window draws it, which may differ from the screen's.
    const QFontMetrics fm(font_, this);
    const QString text = window()->windowTitle();
    const int tw = fm.horizontalAdvance(text);
    const int helpRight = menus_ ? menus_->geometry().right() + 1 : Button(Icon)->rect().right() + 1;
    // Centred on the whole bar, then pushed right if it would touch the menus. With W = 1000 and a
    // text 300 wide x is 350; if the menus end at 400 and the gap is 6, x becomes 406. With
    // Minimize at 650 the end is min(706, 644) = 644, which leaves 238 pixels and an ellipsis.
    int x = W / 2 - tw / 2;
    if (x <= helpRight + captionBarSx(6))
        x = helpRight + captionBarSx(6);
    const QRect minimize = Button(Minimize)->rect();
    const int end = std::min(x + tw, minimize.left() - captionBarSx(6));
    titleRect_ = QRect(x, minimize.top() + captionBarSy(2), std::max(0, end - x), fm.height());
    // The whole text when its rounded width fits: eliding against that
    // width would cut a title that has the room.
    const bool fits = x + tw <= minimize.left() - captionBarSx(6);
    p.drawText(fits ? titleRect_.adjusted(0, 0, captionBarSx(2), 0) : titleRect_,
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fits ? text : fm.elidedText(text, Qt::ElideRight, titleRect_.width()));

    dimensionsText_ = layoutDimensions_;
    const QRect dimButton = Button(Dimensions)->rect();
    const int dimLeft = dimButton.right() + 1 + captionBarSx(6);
    const int dimWidth = fm.horizontalAdvance(dimensionsText_);
    // A bar too narrow for the whole group cuts the text, not Produce.
    const bool dimFits = dimLeft + dimWidth <= dimensionsRight_;
    // The width is held at 0 or more, for the case that the Dimensions button itself already
    // reaches past dimensionsRight_.
    dimensionsRect_ = QRect(dimLeft, dimButton.top() + (dimButton.height() - fm.height()) / 2,
                            dimFits ? dimWidth : std::max(0, dimensionsRight_ - dimLeft), fm.height());
    p.drawText(dimensionsRect_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               dimFits ? dimensionsText_ : fm.elidedText(dimensionsText_, Qt::ElideRight, dimensionsRect_.width()));
}

void CCaptionBarManager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

Qt::Edges CCaptionBarManager::edgesAt(QPoint p) const
{
    Qt::Edges edges;
    // A maximised or full-screen window has no edges to drag, so a press there counts as one on
    // the empty bar.
    if (window()->isMaximized() || window()->isFullScreen())
        return edges;
    const int b = Border();
    if (p.y() < b)
        edges |= Qt::TopEdge;
    // The side borders run along the bar; the top corners are wider.
    const int corner = edges ? b * 4 : b;
    if (p.x() < corner)
        edges |= Qt::LeftEdge;
    if (p.x() >= width() - corner)
        edges |= Qt::RightEdge;
    return edges;
}

void CCaptionBarManager::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton) {
        // A right press closes what is open and clears the bar.
        systemMenuOpen_ = false;
        ResetStates();
        update();
        return;
    }
    // Drops the hover look first, so that the button found next is the only one that can be lit.
    ResetStates();
    const int t = HitTest(at);
    if (t < 0) {
        systemMenuOpen_ = false;
        update();
        QWindow* handle = window()->windowHandle();
        if (!handle)
            return;
        // The move starts once the pointer travels, so that the window
        // manager does not take the clicks of a double click.
        if (const Qt::Edges edges = edgesAt(at))
            uicontrols::startSystemMoveResize(handle, event->globalPosition(), edges);
        else
            movePendingFrom_ = at;
        return;
    }
    // From now on moves and leaving the bar keep hotType_ as it is, so the release can be compared
    // with the button that was pressed.
    pressed_ = true;
    hotType_ = t;
    Button(t)->OnPress();
    update();
}

void CCaptionBarManager::mouseReleaseEvent(QMouseEvent* event)
{
    movePendingFrom_.reset();
    const QPoint at = event->position().toPoint();
    pressed_ = false;
    if (event->button() == Qt::RightButton) {
        const int t = HitTest(at);
        // Matches -1 and 0, that is the empty bar and the program icon; a right click on another
        // button opens no menu.
        if (t <= Icon)
            OpenSystemMenu(at);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int t = HitTest(at);
    // The click counts only if it ends on the button where it began: a press on Close (1) released
    // over Minimize (4) does nothing. The test for 0 or more is needed too, since after a press on
    // the empty bar both values can be -1, for which Button() gives null.
    if (t >= 0 && t == hotType_)
        Button(t)->OnRelease();
    ResetStates();
    update();
}

void CCaptionBarManager::mouseMoveEvent(QMouseEvent* event)
{
    if (movePendingFrom_ && (event->buttons() & Qt::LeftButton)) {
        // Below the drag distance the press may still become a click or a double click. Once it is
        // reached the pending point is dropped first, so one press starts one move.
        if ((event->position().toPoint() - *movePendingFrom_).manhattanLength() >= QApplication::startDragDistance()) {
            movePendingFrom_.reset();
            if (QWindow* handle = window()->windowHandle())
                uicontrols::startSystemMoveResize(handle, event->globalPosition());
        }
        return;
    }
    // A move without the left button ends the pending press even if its release never arrived
    // here.
    movePendingFrom_.reset();
    // A held button keeps the pointer's press until its release.
    if (pressed_ || !hoverFlag_)
        return;
    const QPoint at = event->position().toPoint();
    if (const Qt::Edges edges = edgesAt(at))
        setCursor(edges == Qt::TopEdge                          ? Qt::SizeVerCursor
                  : !(edges & Qt::TopEdge)                    ? Qt::SizeHorCursor
                  : edges & Qt::LeftEdge                      ? Qt::SizeFDiagCursor
                                                              : Qt::SizeBDiagCursor);
    else
        unsetCursor();
    const int t = HitTest(at);
    // Moving about within one button, or over the empty bar, stops here, so the tip is not asked
    // for again and nothing is repainted for each step.
    if (t == hotType_)
        return;
    ResetStates();
    hotType_ = t;
    if (t < 0)
        HideCaptionTip();
    else
        Button(t)->OnHover();
    update();
}

void CCaptionBarManager::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so it
    // leaves no move pending. Over a button the event is ignored and the window keeps its size.
    if (event->button() != Qt::LeftButton || HitTest(event->position().toPoint()) >= 0)
        return;
    QWidget* w = window();
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
}

void CCaptionBarManager::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // While a button is held its type must survive, so that coming back and releasing over it
    // still counts as a click.
    if (pressed_)
        return;
    ResetStates();
    update();
    HideCaptionTip();
}

bool CCaptionBarManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        SyncWindowState();
    // Over the menu titles nothing of the bar stays lit.
    if (watched == menus_ && event->type() == QEvent::Enter && hotType_ != -1) {
        ResetStates();
        HideCaptionTip();
        update();
    }
    // The events are only watched: the base class returns false, so they still reach the window
    // and the menu bar.
    return QWidget::eventFilter(watched, event);
}

void CCaptionBarManager::Click(int type)
{
    // The lookup ignores visibility, so a hidden button is pressed as well; a type without a
    // button does nothing.
    CCaptionButton* b = Button(type);
    if (!b)
        return;
    b->OnPress();
    b->OnRelease();
    ResetStates();
    update();
}

void CCaptionBarManager::SendCaptionButton(int type)
{
    // Posted: the window's handling may close it.
    platform::postMessage(window(), WM_CAPTION_BUTTON, type, 0);
}

void CCaptionBarManager::ShowCaptionTip(QPoint at, const QString& title, const QString& text)
{
    // An empty text also takes away the tip of the button before, which matters for buttons
    // created without tip texts, such as Close.
    if (text.isEmpty()) {
        HideCaptionTip();
        return;
    }
    ShowTooltipWindow(tip_, mapToGlobal(at), text, title, 1200, 4000);
}

void CCaptionBarManager::HideCaptionTip() { HideTooltipWindow(tip_); }

void CCaptionBarManager::SwitchToolGroup(CCaptionCheckImageButton* on)
{
    // Switching everything off first keeps a single tool on, also when the chosen one was on
    // already. The argument must not be null.
    for (CCaptionCheckImageButton* b : toolGroup_)
        b->SetOn(false);
    on->SetOn(true);
    update();
}

bool CCaptionBarManager::IsPropertyPaneShown() const
{
    return services_.propertyPaneShown && services_.propertyPaneShown();
}

void CCaptionBarManager::TogglePropertyPane()
{
    // Queued, so the pane flips once the click's handling has returned to the event loop; if the
    // bar is destroyed before that, Qt drops the call.
    if (services_.togglePropertyPane)
        QMetaObject::invokeMethod(this, services_.togglePropertyPane, Qt::QueuedConnection);
}

void CCaptionBarManager::updateSystemMenu()
{
    // The menu is built once and reused; the part below the block runs at each call to fit the
    // items to the window's present state.
    if (!systemMenu_) {
        systemMenu_ = new QMenu(this);
        systemMenu_->setObjectName(QStringLiteral("WindowMenu"));
        systemMenu_->setStyleSheet(DarkDialogPalette::MenuStyle());
        // The enum values serve three ends: the index into the menu texts, the item's data and the
        // case of the switch, so their order has to match WindowMenuTexts.
        for (int i = ScRestore; i <= ScClose; ++i) {
            QAction* a = systemMenu_->addAction(WindowMenuLabel(i));
            a->setData(i);
            if (i == ScMaximize)
                systemMenu_->addSeparator();
            connect(a, &QAction::triggered, this, [this, i] {
                QWidget* w = window();
                QWindow* handle = w->windowHandle();
                switch (i) {
                case ScRestore: w->showNormal(); break;
                case ScMove: if (handle) handle->startSystemMove(); break;
                case ScSize: if (handle) handle->startSystemResize(Qt::RightEdge | Qt::BottomEdge); break;
                case ScMinimize: w->showMinimized(); break;
                case ScMaximize: w->showMaximized(); break;
                // Close takes the same route as the Close button, so the window handles both with
                // one message.
                default: SendCaptionButton(Close); break;
                }
            });
        }
    }
    const bool maximised = window()->isMaximized();
    for (QAction* a : systemMenu_->actions()) {
        const int i = a->data().toInt();
        // A separator carries no data, and toInt() would turn that into 0, which is ScRestore.
        if (a->isSeparator())
            continue;
        // A maximised window offers Restore, Minimize and Close; otherwise Move, Size, Minimize,
        // Maximize and Close can be chosen. Minimize and Close are not touched here and stay
        // enabled.
        if (i == ScRestore)
            a->setEnabled(maximised);
        else if (i == ScMove || i == ScSize || i == ScMaximize)
            a->setEnabled(!maximised);
    }
}

QString CCaptionBarManager::WindowMenuLabel(int command)
{
    const std::vector<MenuTextEntry>& texts = WindowMenuTexts();
    // A command outside the table gives an empty label instead of reading past its end.
    if (command < 0 || command >= int(texts.size()))
        return {};
    return MenuItemText(texts[size_t(command)], [](const QString& section, const QString& key, const QString& fallback) {
        return LoadLangString(section, key, fallback);
    });
}

QMenu* CCaptionBarManager::SystemMenu()
{
    updateSystemMenu();
    // The bar is the menu's parent and deletes it, so callers must not.
    return systemMenu_;
}

void CCaptionBarManager::OpenSystemMenu(QPoint at)
{
    updateSystemMenu();
    systemMenuOpen_ = true;
    systemMenu_->popup(mapToGlobal(at));
    // The zero timer clears the flag once control is back in the event loop, so code that runs
    // while the menu is closing still sees it as open. The connection serves one hiding, as
    // otherwise each opening of the reused menu would add another.
    connect(systemMenu_, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { systemMenuOpen_ = false; }); },
            Qt::SingleShotConnection);
}

void CCaptionBarManager::OpenButtonMenu(int menuResource, QPoint at)
{
    QMenu* menu = services_.popupMenu ? services_.popupMenu(menuResource) : nullptr;
    // Has to come before hoverFlag_ is cleared: without a menu no aboutToHide would follow to set
    // it again, and the bar would stop reacting to hovering.
    if (!menu)
        return;
    // Hovering is ignored while the popup is up.
    hoverFlag_ = false;
    menu->popup(mapToGlobal(at));
    // popup() returns at once, so connecting after it is early enough to catch the hiding. The
    // single shot keeps connections from piling up if the service returns the same menu again.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        hoverFlag_ = true;
        ResetStates();
        update();
    }, Qt::SingleShotConnection);
}
