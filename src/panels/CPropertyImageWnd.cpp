/*
 * Edits an element's blend mode, opacity, rotation and position at the playhead, and shows its
 * size. The groups chosen at construction decide which controls exist, so their pointers are used
 * only behind the matching flag. An edit starts in BeginEdit, which keeps a copy of the old
 * values, goes through previews while the user drags or types, and ends in a commit that
 * StoreAndRecord passes on with both states. LoadValues goes the other way, from property to
 * controls. The base class handles the controls; CPropertyImageWnd supplies the current property
 * and the ways to preview and commit.
 */
#include "panels/CPropertyImageWnd.h"

#include "commands/AnimationCommands.h"
#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentNotifications.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoAngleControl.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/OwnerDraw.h"
#include "model/NotificationCodes.h"

#include <QPainter>
#include <QToolButton>
#include <cmath>

namespace {
// Field ranges, clamps and tips share these two limits, so that the message names the range that
// is really applied.
constexpr float kRotationLimit = 20000.0f;
constexpr int kPositionLimit = 9999;

QString imageText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("PropertyImage"), QString::fromLatin1(key), QString::fromLatin1(english));
}
QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}
} // namespace

// The groups must be set before createControls runs, since it builds only the controls they ask
// for.
CPropertyImageBaseWnd::CPropertyImageBaseWnd(CPropertyWnd* owner, int typeId, Groups groups, QWidget* parent)
    : CPropertySubWnd(owner, typeId, parent), groups_(groups)
{
    hasResetButton_ = true;
    createControls();
}

CPropertyImageBaseWnd::~CPropertyImageBaseWnd()
{
    // The slider has two owners, the shared pointer and its Qt parent. Detaching it leaves the
    // shared pointer in charge; otherwise the widget's destructor would delete a slider that
    // another copy of the pointer still holds.
    if (opacity_)
        opacity_->setParent(nullptr);
}

void CPropertyImageBaseWnd::createControls()
{
    const QFont* font = &CSkinResources::FontTahoma14();
    auto makeStatic = [this, font](const QString& text) {
        auto* s = new CMoStatic(this);
        s->SetText(text);
        s->SetBackColor(CColorScheme::PropertyPaneBack());
        s->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
        s->SetFont(font);
        return s;
    };
    auto makeEdit = [this](bool decimals) {
        auto* e = new CMoNumberEdit(this);
        e->SetMode(decimals ? CMoNumberEdit::Decimals : CMoNumberEdit::WholeNumbers);
        e->SetAllowNegative(true);
        e->setAlignment(decimals ? Qt::AlignRight : Qt::AlignCenter);
        return e;
    };
    if (groups_.blend) {
        blend_ = new CMoComboBox(this);
        blend_->setObjectName(QStringLiteral("BlendBox"));
        blend_->SetEditReadOnly();
        blend_->SetArrowImage(CSkinResources::ComboBoxArrow());
        blend_->SetItemHeight(CDpiHelper::ScaleY(18));
        // The position in this list is used directly as the blend mode, both in LoadValues and in
        // OnBlendModeChanged, so the entries must stay in the order of the mode values.
        for (const BlendModeEntry& e : BlendModeEntries())
            blend_->addItem(imageText(e.key, e.englishName));
        blend_->setCurrentIndex(0);
        // Qt emits activated for a choice by the user and not for setCurrentIndex, so loading a
        // value runs no command.
        connect(blend_, &QComboBox::activated, this, [this] { OnBlendModeChanged(); });
    }
    if (groups_.opacity) {
        opacity_ = std::make_shared<CPixaltoFancySlider>(this);
        opacity_->setObjectName(QStringLiteral("OpacitySlider"));
        opacity_->SetLabelRange(QString(), 0, 100, 100, false);
        opacity_->Initialize(0);
        opacity_->renderer()->SetBackColor(CColorScheme::PropertyPaneBack());
        opacity_->SetValueInt(100, false);
        // Movement only previews and the release commits, so one drag ends in one recorded change
        // however many values it passes.
        connect(opacity_.get(), &CPixaltoFancySlider::changed, this, [this] { onOpacity(false); });
        connect(opacity_.get(), &CPixaltoFancySlider::released, this, [this] { onOpacity(true); });
    }
    if (groups_.rotation) {
        // Rows run Z, Y, X. rotationOf and the pictures in DrawTitleBar use the same order, so all
        // of them have to change together.
        const char* keys[3] = {"IDS_PROPERTY_IMAGE_STATIC_ROTATION_Z", "IDS_PROPERTY_IMAGE_STATIC_ROTATION_Y",
                               "IDS_PROPERTY_IMAGE_STATIC_ROTATION_X"};
        const char* names[3] = {"Z", "Y", "X"};
        for (int row = 0; row < 3; ++row) {
            RotationRow& r = rows_[size_t(row)];
            r.dial = new CMoAngleControl(this);
            r.dial->SetColors(CColorScheme::PropertyPaneBack(), 0xFFFFFF, 0);
            r.label = makeStatic(imageText(keys[row], names[row]));
            r.edit = makeEdit(true);
            r.edit->SetRange(-kRotationLimit, kRotationLimit, true, true);
            r.edit->SetText(oneDecimal(0));
            // The stored text is the baseline that onRotationCommitted compares with, so code that
            // sets a final value stores it as well.
            r.edit->StoreText();
            connect(r.dial, &CMoAngleControl::angleChanging, this, [this, row] { onDial(row, false); });
            connect(r.dial, &CMoAngleControl::angleChanged, this, [this, row] { onDial(row, true); });
            connect(r.edit, &QLineEdit::textEdited, this, [this, row] { onRotationTyped(row); });
            // This signal comes with Enter and with the loss of focus, so the handler has to sort
            // out the cases where nothing changed.
            connect(r.edit, &QLineEdit::editingFinished, this, [this, row] { onRotationCommitted(row); });
            for (int direction : {1, -1}) {
                auto* arrow = new QToolButton(this);
                arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
                arrow->setObjectName(QStringLiteral("RotationStep%1%2").arg(row).arg(direction > 0 ? "Up" : "Down"));
                // Without focus of its own, an arrow leaves the focus in the field, and a click on
                // it does not first trigger editingFinished there.
                arrow->setFocusPolicy(Qt::NoFocus);
                connect(arrow, &QToolButton::clicked, this, [this, row, direction] { onRotationStep(row, direction); });
                (direction > 0 ? r.up : r.down) = arrow;
            }
        }
    }
    if (groups_.position) {
        xLabel_ = makeStatic(QStringLiteral("X:"));
        yLabel_ = makeStatic(QStringLiteral("Y:"));
        // One line each, against their fields: a narrow box broke "X" from ":".
        for (CMoStatic* label : {xLabel_, yLabel_})
            label->SetTextFormat(uicontrols::dt::SINGLELINE | uicontrols::dt::VCENTER | uicontrols::dt::RIGHT);
        xEdit_ = makeEdit(false);
        yEdit_ = makeEdit(false);
        // Axis 0 is X and axis 1 is Y here and in the position handlers.
        for (int axis = 0; axis < 2; ++axis) {
            CMoNumberEdit* e = positionEdit(axis);
            e->SetIntRange(-kPositionLimit, kPositionLimit, true, true);
            e->SetText(QStringLiteral("0"));
            e->StoreText();
            connect(e, &QLineEdit::textEdited, this, [this, axis] { onPositionTyped(axis); });
            connect(e, &QLineEdit::editingFinished, this, [this, axis] { onPositionCommitted(axis); });
        }
    }
    if (groups_.size) {
        const QString section = QStringLiteral("ProjectSettingsDlg");
        sizeStatics_[0] = makeStatic(LoadLangString(section, QStringLiteral("IDS_PROJECT_DIMENSION_WIDTH"), QStringLiteral("Width:")));
        sizeStatics_[1] = makeStatic(QStringLiteral("0"));
        sizeStatics_[2] = makeStatic(LoadLangString(section, QStringLiteral("IDS_PROJECT_DIMENSION_HEIGHT"), QStringLiteral("Height:")));
        sizeStatics_[3] = makeStatic(QStringLiteral("0"));
    }
}

// Repeats the sums of layoutControls: the title space, then each band's height and a gap of 16.
// With all five groups that is 393 units before scaling. A band height changed in one place must
// change in the other; what LayoutExtraBands adds is not counted.
int CPropertyImageBaseWnd::GetContentHeight() const
{
    int h = 30 + 16;
    if (groups_.blend)
        h += 45 + 16;
    if (groups_.opacity)
        h += 35 + 16;
    if (groups_.rotation)
        h += 100 + 16;
    if (groups_.position)
        h += 45 + 16;
    if (groups_.size)
        h += 42 + 16;
    return CDpiHelper::ScaleY(h);
}

void CPropertyImageBaseWnd::resizeEvent(QResizeEvent* event)
{
    CPropertySubWnd::resizeEvent(event);
    layoutControls();
}

// Places the groups from top to bottom. The band helper moves top on with each call, so the order
// of the blocks is the order on screen, and LayoutExtraBands continues where the last one ended.
void CPropertyImageBaseWnd::layoutControls()
{
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    // DrawTitleBar paints whatever is in this list, so a new layout has to start from an empty one
    // or the old frames would be drawn again.
    bands_.clear();
    int top = sy(30 + 16);
    auto band = [&](int height, const QString& title) { return AddBand(top, height, title); };
    if (groups_.blend) {
        const QRect b = band(45, imageText("IDS_PROPERTY_IMAGE_BLEND_MODE", "Blend Mode"));
        blend_->setGeometry(b.left() + sx(10), b.top() + sy(12), b.width() - sx(20), sy(18));
    }
    if (groups_.opacity) {
        const QRect b = band(35, imageText("IDS_PROPERTY_IMAGE_OPACITY", "Opacity"));
        opacity_->setGeometry(b.left() + sx(10), b.top() + sy(6), b.width() - sx(20), opacity_->GetPreferredSize().height());
    }
    if (groups_.rotation) {
        const QRect b = band(100, imageText("IDS_PROPERTY_IMAGE_STATIC_ROTATION", "Rotation"));
        for (int row = 0; row < 3; ++row) {
            RotationRow& r = rows_[size_t(row)];
            // The three rows start at 12, 40 and 68 units and are 22 high, so the last one ends at
            // 90 inside the band of 100.
            const int y = b.top() + sy(12 + 28 * row);
            int x = b.left() + sx(30);
            r.picture = QRect(x, y, sx(20), sy(22));
            x += sx(20 + 6);
            r.dial->setGeometry(x, y, sx(22), sy(22));
            x += sx(22 + 6);
            r.label->setGeometry(x, y, sx(10), sy(22));
            x += sx(10 + 6);
            r.edit->setGeometry(x, y, sx(50), sy(22));
            r.up->setGeometry(x + sx(50), y, sx(20), sy(11));
            // The lower arrow takes what the upper one leaves of the scaled height, so rounding
            // opens no gap between them.
            r.down->setGeometry(x + sx(50), y + sy(11), sx(20), sy(22) - sy(11));
        }
    }
    if (groups_.position) {
        const QRect b = band(45, imageText("IDS_PROPERTY_IMAGE_GROUP_POSITION", "Position"));
        const int y = b.top() + sy(12);
        // Each label ends where the layout ends it and grows to the left as
        // its font needs.
        auto placeLabel = [&](CMoStatic* label, int right) {
            const int w = std::max(sx(12), label->TextSize().width() + 1);
            label->setGeometry(right - w, y, w, sy(22));
        };
        placeLabel(xLabel_, b.left() + sx(35 + 12));
        xEdit_->setGeometry(b.left() + sx(35 + 12 + 3), y, sx(60), sy(22));
        const int yRight = b.right() - sx(35);
        yEdit_->setGeometry(yRight - sx(60), y, sx(60), sy(22));
        placeLabel(yLabel_, yRight - sx(60 + 3));
    }
    if (groups_.size) {
        const QRect b = band(42, sizeTitle());
        const int y = b.top() + sy(12);
        sizeStatics_[0]->setGeometry(b.left() + sx(31), y, sx(47), sy(22));
        sizeStatics_[1]->setGeometry(b.left() + sx(31 + 47 + 3), y, sx(37), sy(22));
        const int hRight = b.right() - sx(35);
        sizeStatics_[3]->setGeometry(hRight - sx(37), y, sx(37), sy(22));
        sizeStatics_[2]->setGeometry(hRight - sx(37 + 3 + 47), y, sx(47), sy(22));
    }
    LayoutExtraBands(top);
}

// Records the frame and title for DrawTitleBar, moves top past the band and its gap, and returns
// the frame for placing the controls.
QRect CPropertyImageBaseWnd::AddBand(int& top, int height, const QString& title)
{
    const int left = CDpiHelper::ScaleX(8);
    const QRect r(left, top, width() - 2 * left, CDpiHelper::ScaleY(height));
    bands_.push_back({r, title});
    top += CDpiHelper::ScaleY(height + 16);
    return r;
}

void CPropertyImageBaseWnd::DrawTitleBar(QPainter& p)
{
    CPropertySubWnd::DrawTitleBar(p);
    p.setPen(QPen(themeColor(0x3E3731), CDpiHelper::ScaleXStep(1)));
    p.setBrush(Qt::NoBrush);
    p.setFont(CSkinResources::FontTahoma14());
    for (const auto& [r, title] : bands_) {
        // Set again for each band, because the title below switches the pen to white and the next
        // frame would be drawn with it.
        p.setPen(QPen(themeColor(0x3E3731), CDpiHelper::ScaleXStep(1)));
        p.drawRect(r);
        const int w = p.fontMetrics().horizontalAdvance(title);
        const int h = p.fontMetrics().height();
        // The title sits centred on the upper edge of the frame. The fill behind it, 4 pixels
        // wider on both sides, interrupts the line.
        const QRect text(r.left() + CDpiHelper::ScaleX(20), r.top() - h / 2, w, h);
        p.fillRect(text.adjusted(-4, 0, 4, 0), themeColor(CColorScheme::PropertyPaneBack()));
        p.setPen(QColor(255, 255, 255));
        p.drawText(text, Qt::AlignCenter, title);
    }
    if (groups_.rotation) {
        SkinPicture* pictures[3] = {CSkinResources::ImagePropertyRotateZOrder(), CSkinResources::ImagePropertyRotateYOrder(),
                                    CSkinResources::ImagePropertyRotateXOrder()};
        for (int row = 0; row < 3; ++row) {
            const QImage& img = pictures[row]->bitmap;
            if (img.isNull())
                continue;
            const QRect box = rows_[size_t(row)].picture;
            QRect target(QPoint(0, 0), img.size());
            // A picture that is too large in either direction is fitted to the box; a smaller one
            // keeps its size and is centred.
            if (target.width() > box.width() || target.height() > box.height())
                target = box;
            else
                target.moveCenter(box.center());
            p.drawImage(target, img);
        }
    }
}

// Reads the controls and not the property, so the answer holds only once LoadValues has run.
// Groups that were not created are skipped, and the size has no say because it cannot be edited.
bool CPropertyImageBaseWnd::IsDefault() const
{
    if (groups_.blend && blend_->currentIndex() != 0)
        return false;
    if (groups_.opacity && opacity_->GetValueInt() != 100)
        return false;
    if (groups_.rotation)
        for (const RotationRow& r : rows_)
            if (r.dial->GetAngleDegrees() != 0.0f)
                return false;
    if (groups_.position)
        for (int axis = 0; axis < 2; ++axis)
            if (positionEdit(axis)->text().compare(QStringLiteral("0"), Qt::CaseInsensitive) != 0)
                return false;
    return true;
}

// Goes from the first selected property through its controller to the element. The result shares
// ownership, so the element stays alive while a caller works with it; it is null when a link is
// missing.
ElementPtr CPropertyImageBaseWnd::SelectedElement() const
{
    CPropertyController* c = selection_.empty() ? nullptr : selection_.front()->GetOwner();
    CTElement* e = c ? c->GetOwnerElement() : nullptr;
    return e ? e->weak_from_this().lock() : nullptr;
}

// Falls back to 0 when there is no document or no playhead.
double CPropertyImageBaseWnd::PlayheadTime() const
{
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    return doc && doc->GetPlayheadItem() ? doc->GetPlayheadItem()->time : 0.0;
}

// Comes first in the handlers that write to the property. The copies are taken only when none
// exist, so during a drag from 100 to 40 the first call keeps 100 and the later ones leave it
// alone. StoreAndRecord then finds the state before the whole drag.
ImagePropertyPtr CPropertyImageBaseWnd::BeginEdit()
{
    ImagePropertyPtr p = GetCurrentImageProperty();
    if (!p)
        return nullptr;
    CPropertyController* c = p->GetOwner();
    // The copies before the edit, taken before the edit writes into the
    // values in effect.
    if (c && !c->GetPreviewImageProperty())
        c->SetPreviewImageProperty(p.get());
    if (c && !c->GetPreviewTextProperty())
        if (const TextPropertyPtr text = GetCurrentTextProperty())
            c->SetPreviewTextProperty(text.get());
    return p;
}

// The pointer leads into p and is valid only as long as p is.
float* CPropertyImageBaseWnd::rotationOf(CImageProperty& p, int row) const
{
    return row == 0 ? &p.transform.zRotate : row == 1 ? &p.transform.yRotate : &p.transform.xRotate;
}

void CPropertyImageBaseWnd::onOpacity(bool commit)
{
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    p->opacity = float(opacity_->GetValueInt());
    if (commit)
        CommitImageProperty(p, {0, 0, 0});
    else
        PreviewImageProperty(p);
    UpdateResetButton();
}

// During the drag the field shows the angle but keeps its stored text. Only the commit stores it,
// so that a later editingFinished finds nothing new.
void CPropertyImageBaseWnd::onDial(int row, bool commit)
{
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    RotationRow& r = rows_[size_t(row)];
    const float angle = r.dial->GetAngleDegrees();
    r.edit->SetText(oneDecimal(angle));
    *rotationOf(*p, row) = angle;
    if (commit) {
        r.edit->StoreText();
        CommitImageProperty(p, {0, 0, 0});
        UpdateResetButton();
    } else {
        PreviewImageProperty(p);
    }
}

void CPropertyImageBaseWnd::onRotationTyped(int row)
{
    // Keeps values that LoadValues puts into the field from being taken for typing.
    if (!valuesLoaded_)
        return;
    RotationRow& r = rows_[size_t(row)];
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    QString text = r.edit->GetPlainText();
    bool outOfRange = text.isEmpty();
    // A cleared field previews the last stored angle and brings up the tip.
    if (text.isEmpty())
        text = r.edit->GetStoredText();
    const float typed = text.toFloat();
    // Typing 25000 previews 20000 and shows the tip. The field keeps the typed text until
    // onRotationCommitted rewrites it.
    const float value = std::clamp(typed, -kRotationLimit, kRotationLimit);
    outOfRange = outOfRange || value != typed;
    *rotationOf(*p, row) = value;
    r.dial->SetAngleDegrees(value);
    PreviewImageProperty(p);
    UpdateResetButton();
    ShowFloatRangeTip(r.edit, outOfRange);
}

void CPropertyImageBaseWnd::onRotationStep(int row, int direction)
{
    RotationRow& r = rows_[size_t(row)];
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    // Starts from the text shown, which has one decimal, so repeated steps do not pile up rounding
    // errors: 12.3 goes to 12.4 and then to 12.5.
    const double value = std::clamp(r.edit->GetPlainText().toDouble() + 0.1 * direction, double(-kRotationLimit),
                                    double(kRotationLimit));
    *rotationOf(*p, row) = float(value);
    // Steps of one arrow merge into one undo step.
    CCommandUpdateImageProperty::RotationFlags flags{0, 0, 0};
    flags[size_t(row)] = 1;
    CommitImageProperty(p, flags);
    r.edit->SetText(oneDecimal(value));
    // Stored at once, because the step is already committed and leaving the field must not commit
    // it again.
    r.edit->StoreText();
    r.dial->SetAngleDegrees(float(value));
    UpdateResetButton();
}

void CPropertyImageBaseWnd::onRotationCommitted(int row)
{
    RotationRow& r = rows_[size_t(row)];
    const QString stored = r.edit->GetStoredText();
    QString text = r.edit->GetPlainText();
    // An empty field or one with two decimal points falls back to the stored angle. It still goes
    // on to the commit, since previews while typing may have put another value into the property.
    bool invalid = text.isEmpty() || text.count(u'.') > 1;
    if (invalid)
        text = stored;
    const float before = stored.toFloat();
    const float value = std::clamp(text.toFloat(), -kRotationLimit, kRotationLimit);
    // Stops when the focus leaves an untouched field, which would otherwise add a change that
    // changes nothing. The text is compared too, so "12.30" over a stored "12.3" is still
    // rewritten in the usual form.
    if (before == value && !invalid && r.edit->text() == oneDecimal(value))
        return;
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    r.edit->SetText(oneDecimal(value));
    *rotationOf(*p, row) = value;
    r.dial->SetAngleDegrees(value);
    CommitImageProperty(p, {0, 0, 0});
    r.edit->StoreText();
    UpdateResetButton();
}

void CPropertyImageBaseWnd::onPositionTyped(int axis)
{
    if (!valuesLoaded_)
        return;
    CMoNumberEdit* e = positionEdit(axis);
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    QString text = e->GetPlainText();
    bool outOfRange = text.isEmpty();
    if (text.isEmpty())
        text = e->GetStoredText();
    // Read as a 64-bit number so that an entry such as 99999999999 can be clamped to 9999 instead
    // of failing to fit an int.
    const long long typed = text.toLongLong();
    const int value = int(std::clamp<long long>(typed, -kPositionLimit, kPositionLimit));
    outOfRange = outOfRange || value != typed;
    (axis == 0 ? p->transform.xOffset : p->transform.yOffset) = float(value);
    PreviewImageProperty(p);
    ShowIntRangeTip(e, outOfRange);
}

void CPropertyImageBaseWnd::ShowIntRangeTip(QWidget* edit, bool show)
{
    const QString text = LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_COMMON_EDIT_WARNING_TOOLTIP_INT_INT"),
                                        QStringLiteral("Please enter a number between %1 and %2"));
    ShowInputTip(edit, FillRangeText(text, QString::number(-kPositionLimit), QString::number(kPositionLimit)),
                 CDpiHelper::ScaleX(257), show);
}

void CPropertyImageBaseWnd::ShowFloatRangeTip(QWidget* edit, bool show)
{
    const QString text = LoadLangString(QStringLiteral("Common"),
                                        QStringLiteral("IDS_COMMON_EDIT_WARNING_TOOLTIP_FLOAT_FLOAT"),
                                        QStringLiteral("Please enter a number between %1 and %2"));
    ShowInputTip(edit, FillRangeText(text, oneDecimal(-kRotationLimit), oneDecimal(kRotationLimit)),
                 CDpiHelper::ScaleX(287), show);
}

// The same group shows either the media's dimensions or the crop area, depending on the canvas
// tool that UpdateSizeGroup last saw.
QString CPropertyImageBaseWnd::sizeTitle() const
{
    return cropSize_ ? imageText("IDS_PROPERTY_IMAGE_GROUP_CROP_SIZE", "Crop Area Size")
                     : imageText("IDS_PROPERTY_IMAGE_GROUP_MEDIA_DIMENSION", "Media Dimension");
}

void CPropertyImageBaseWnd::UpdateSizeGroup()
{
    const PropertyPaneServices* s = owner() ? &owner()->services() : nullptr;
    // A missing service counts as no crop tool.
    const bool crop = s && s->canvasToolKind && s->canvasToolKind() == 1;
    if (crop == cropSize_ || !groups_.size)
        return;
    cropSize_ = crop;
    // The title is kept in bands_, which only layoutControls fills, so a repaint alone would draw
    // the old one.
    layoutControls();
    repaint();
}

void CPropertyImageBaseWnd::onPositionCommitted(int axis)
{
    CMoNumberEdit* e = positionEdit(axis);
    const QString stored = e->GetStoredText();
    // Unlike a rotation field, an empty position field gets its stored text back and commits
    // nothing.
    if (e->GetPlainText().isEmpty()) {
        e->SetText(stored);
        return;
    }
    const int value = std::clamp(e->GetPlainText().toInt(), -kPositionLimit, kPositionLimit);
    const QString formatted = QString::number(value);
    // Nothing to record when the field still holds its stored value, for example after the focus
    // has merely passed through.
    if (e->IsStored() && stored.compare(formatted, Qt::CaseInsensitive) == 0)
        return;
    e->SetText(formatted);
    e->StoreText();
    ImagePropertyPtr p = BeginEdit();
    if (!p)
        return;
    (axis == 0 ? p->transform.xOffset : p->transform.yOffset) = float(value);
    CommitImageProperty(p, {0, 0, 0});
    UpdateResetButton();
}

// Writes a control only where its value differs, so that a reload disturbs a field in use as
// little as possible. The values are those at the playhead, not one fixed set for the element.
void CPropertyImageBaseWnd::LoadValues()
{
    ImagePropertyPtr p = GetCurrentImageProperty();
    if (!p)
        return;
    CPropertyController* c = p->GetOwner();
    // An open list is left alone, so that a reload does not move the selection while the user is
    // choosing. A mode beyond the list is clamped to its last entry.
    if (groups_.blend && c && blend_->currentIndex() != c->blendMode && !blend_->view()->isVisible()) {
        blend_->setCurrentIndex(std::clamp(c->blendMode, 0, blend_->count() - 1));
        blend_->repaint();
    }
    if (groups_.opacity && opacity_->GetValueInt() != int(p->opacity)) {
        // Loading must not come back through onOpacity as an edit, so notification is off just for
        // this call. The fraction is dropped: 70.6 shows as 70.
        opacity_->m_bNotify = false;
        opacity_->SetValueInt(int(p->opacity), false);
        opacity_->m_bNotify = true;
    }
    // While this is false, onRotationTyped and onPositionTyped ignore changes. It must be true
    // again before the user can type.
    valuesLoaded_ = false;
    if (groups_.rotation)
        for (int row = 0; row < 3; ++row) {
            RotationRow& r = rows_[size_t(row)];
            const float v = *rotationOf(*p, row);
            // After a preview the dial already has the typed angle, so the text stays as the user
            // wrote it. An empty field is filled in any case.
            if (r.dial->GetAngleDegrees() != v || r.edit->GetPlainText().isEmpty()) {
                r.dial->SetAngleDegrees(v);
                r.edit->SetText(oneDecimal(v));
                r.edit->StoreText();
            }
        }
    if (groups_.position)
        for (int axis = 0; axis < 2; ++axis) {
            CMoNumberEdit* e = positionEdit(axis);
            // Offsets are shown as whole numbers cut toward zero, so 12.7 reads 12 and -12.7 reads
            // -12.
            const QString t = QString::number(int(axis == 0 ? p->transform.xOffset : p->transform.yOffset));
            if (e->text().compare(t, Qt::CaseInsensitive) != 0) {
                e->SetText(t);
                e->StoreText();
            }
        }
    valuesLoaded_ = true;
    if (groups_.size) {
        const ElementPtr element = SelectedElement();
        const QSize s = element ? element->GetCanvasBounds() : QSize();
        sizeStatics_[1]->SetText(QString::number(s.width()));
        sizeStatics_[3]->SetText(QString::number(s.height()));
    }
}

// Joins the two numbers as in "640 x 360"; empty when the panel has no size group.
QString CPropertyImageBaseWnd::sizeText() const
{
    return groups_.size ? sizeStatics_[1]->GetText() + QStringLiteral(" x ") + sizeStatics_[3]->GetText() : QString();
}

// Several notifications in a row lead to one reload, because further calls return while one is
// waiting.
void CPropertyImageBaseWnd::ReloadLater()
{
    // Posted, so that the reload runs after the notifying command is done.
    if (reloadPosted_)
        return;
    reloadPosted_ = true;
    // With this object as the context, Qt drops the waiting call if the panel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the test for an empty selection; left set, it would block later
            // reloads.
            reloadPosted_ = false;
            if (selection_.empty())
                return;
            ReloadValues();
        },
        Qt::QueuedConnection);
}

void CPropertyImageBaseWnd::ReloadValues()
{
    LoadValues();
    UpdateResetButton();
}

void CPropertyImageBaseWnd::PreviewAtPlayhead(const ImagePropertyPtr& property)
{
    const std::optional<EditTarget> t = TargetOf(property);
    if (!t)
        return;
    // Writes the value at the playhead for display only; nothing is recorded until a commit.
    t->controller->SetImagePropertyAt(t->time, property.get(), RecordAnimationSplit);
    // An annotation is announced as a blend mode change, other elements as an image property
    // change. Both name this panel as the origin, which lets it skip its own notification.
    if (t->element->GetTypeCode() == ElementTypeCode::Annotation)
        NotifyBlendModeChanged(*t->document, this);
    else
        NotifyImagePropertyChanged(*t->document, t->element.get(), this);
}

// Collects what an edit needs, or nothing at all, so callers make one test instead of four. The
// element and the document are held by shared pointers for as long as the target lives.
std::optional<CPropertyImageBaseWnd::EditTarget> CPropertyImageBaseWnd::TargetOf(const ImagePropertyPtr& property) const
{
    CPropertyController* c = property ? property->GetOwner() : nullptr;
    ElementPtr element = SelectedElement();
    DocumentPtr doc = owner() ? owner()->document() : nullptr;
    if (!c || !element || !doc)
        return std::nullopt;
    return EditTarget{c, std::move(element), std::move(doc), PlayheadTime()};
}

// Expects BeginEdit to have run, since the old state comes from the copy kept there. The new value
// is stored first and then handed over together with the old one.
void CPropertyImageBaseWnd::StoreAndRecord(const EditTarget& t, const ImagePropertyPtr& property,
                                           CCommandUpdateImageProperty::RotationFlags flags,
                                           const CTextProperty* textBefore,
                                           const std::function<TextPropertyPtr()>& textAfter)
{
    t.controller->StoreImagePropertyAt(t.time, property.get());
    // Read after the store, so that it carries the new transform.
    const TextPropertyPtr after = textAfter ? textAfter() : nullptr;
    const ImagePropertyPtr before = t.controller->GetPreviewImageProperty();
    // Without a kept copy the property serves as both old and new state.
    EditOperations::UpdateElementProperty(*t.document, t.element, t.time, before ? before.get() : property.get(),
                                          property.get(), textBefore, after.get(), flags);
}

// The list must not be empty. Values load before the reset button is updated, because IsDefault
// looks at the controls.
void CPropertyImageBaseWnd::ShowRun(const PropertyList& list)
{
    LoadValues();
    UpdateResetButton();
    SetTitle(list.front()->GetDisplayName());
    repaint();
}

// Asks the controller for the value at the playhead's time, so an animated element shows and edits
// what applies at that moment.
ImagePropertyPtr CPropertyImageBaseWnd::ImagePropertyAtPlayhead(const PropertyPtr& selected) const
{
    CPropertyController* c = selected ? selected->GetOwner() : nullptr;
    return c ? c->GetImagePropertyAt(PlayheadTime()) : nullptr;
}

// The image panel

CPropertyImageWnd::CPropertyImageWnd(CPropertyWnd* owner, QWidget* parent)
    : CPropertyImageBaseWnd(owner, PropertyTypeId::Image, Groups{}, parent)
{
}

// A refused list also clears selected_, so that GetCurrentImageProperty returns null and the edit
// handlers do nothing.
bool CPropertyImageWnd::SetSelection(const PropertyList& list)
{
    if (!CPropertySubWnd::SetSelection(list)) {
        selected_.reset();
        return false;
    }
    selected_ = std::dynamic_pointer_cast<CImageProperty>(list.front());
    ShowRun(list);
    return true;
}

ImagePropertyPtr CPropertyImageWnd::GetCurrentImageProperty() const
{
    return ImagePropertyAtPlayhead(selected_);
}

void CPropertyImageWnd::PreviewImageProperty(const ImagePropertyPtr& property)
{
    PreviewAtPlayhead(property);
}

// Clears the kept copy only after StoreAndRecord has read it. If it stayed, the next edit would be
// recorded as starting from this edit's old values.
void CPropertyImageWnd::CommitImageProperty(const ImagePropertyPtr& property,
                                            CCommandUpdateImageProperty::RotationFlags flags)
{
    const std::optional<EditTarget> t = TargetOf(property);
    if (!t)
        return;
    StoreAndRecord(*t, property, flags);
    t->controller->SetPreviewImageProperty(nullptr);
}

void CPropertyImageWnd::OnBlendModeChanged()
{
    const ElementPtr element = SelectedElement();
    if (!selected_ || !element)
        return;
    // The mode belongs to the controller and not to the image property, so it takes its own
    // command and needs no BeginEdit. The controller still has the old mode at this point, while
    // the box already shows the new one.
    RunUpdateImageBlendModeCommand(element, element->GetController()->blendMode, blendBox()->currentIndex(), this);
    UpdateResetButton();
}

void CPropertyImageWnd::OnDocumentNotify(const CObserverNotificationData& data)
{
    // Moving the playhead matters because the values shown depend on its time. Changes that came
    // from this panel are skipped, as its controls already show them.
    if (data.code == Notification::ImagePropertyChanged || data.code == Notification::PlayheadMoved) {
        if (Notification::originOf(data) != this)
            ReloadLater();
    } else if (data.code == Notification::CanvasToolChanged) {
        UpdateSizeGroup();
    }
}

// Puts opacity, rotation, position and blend mode back in one command, so they are reset together.
void CPropertyImageWnd::OnReset()
{
    const ElementPtr element = SelectedElement();
    ImagePropertyPtr p = GetCurrentImageProperty();
    if (!element || !p)
        return;
    const double t = PlayheadTime();
    // The box is there only when the panel has a blend group; otherwise the controller is asked.
    const int oldBlend = blendBox() ? blendBox()->currentIndex() : element->GetController()->blendMode;
    auto reset = std::make_shared<CImageProperty>(p->GetOwner());
    // Starting from a full copy keeps the parts of the property that the lines below do not touch.
    reset->CopyFrom(*p);
    reset->opacity = 100;
    reset->transform.xRotate = reset->transform.yRotate = reset->transform.zRotate = 0;
    reset->transform.xOffset = reset->transform.yOffset = 0;
    RunResetImagePropertyValueCommand(element, t, *p, oldBlend, *reset, 0);
    // The reset values become the kept copy, so the next edit through BeginEdit is recorded as
    // starting from them.
    element->GetController()->SetPreviewImageProperty(reset.get());
    LoadValues();
    UpdateResetButton();
    repaint();
}
