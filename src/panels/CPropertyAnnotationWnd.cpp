/*
 * Adds a mosaic degree slider to the image property panel and routes the panel's edits to a
 * region's own placement. SetSelection keeps the first selected annotation in selected_, and the
 * handlers do nothing without it. While the slider is dragged the degree goes straight into the
 * annotation; the release records a command from committedDegree_, the value before the drag.
 * Notifications from other originators lead to a later reload, while the panel's own are ignored.
 */
#include "panels/CPropertyAnnotationWnd.h"

#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"

namespace {
// Only position and size are switched off; the other groups keep the defaults of Groups.
CPropertyImageBaseWnd::Groups annotationGroups()
{
    CPropertyImageBaseWnd::Groups g;
    g.position = false;
    g.size = false;
    return g;
}
} // namespace

CPropertyAnnotationWnd::CPropertyAnnotationWnd(CPropertyWnd* owner, QWidget* parent)
    : CPropertyImageBaseWnd(owner, PropertyTypeId::Annotation, annotationGroups(), parent)
{
    degree_ = new CPixaltoFancySlider(this);
    degree_->setObjectName(QStringLiteral("DegreeSlider"));
    degree_->SetLabelRange(QString(), 0, 100, DefaultDegree, false);
    degree_->Initialize(0);
    degree_->renderer()->SetBackColor(CColorScheme::PropertyPaneBack());
    degree_->SetValueInt(DefaultDegree, false);
    // Connected after the start value is set, so that building the panel cannot run onDegree. A
    // drag arrives as changed, its end as released.
    connect(degree_, &CPixaltoFancySlider::changed, this, [this] { onDegree(false); });
    connect(degree_, &CPixaltoFancySlider::released, this, [this] { onDegree(true); });
}

int CPropertyAnnotationWnd::GetPanelContentHeight() const
{
    // The 35 is the height of the band that LayoutExtraBands adds; the two must change together.
    return GetContentHeight() + CDpiHelper::ScaleY(35 + 16);
}

void CPropertyAnnotationWnd::LayoutExtraBands(int top)
{
    const QRect band = AddBand(top, 35,
                               LoadLangString(QStringLiteral("PropertyAnnotation"),
                                              QStringLiteral("IDS_PROPERTY_ANNOTATION_DEGREE"), QStringLiteral("Degree")));
    degree_->setGeometry(band.left() + CDpiHelper::ScaleX(10), band.top() + CDpiHelper::ScaleY(6),
                         band.width() - CDpiHelper::ScaleX(20), degree_->GetPreferredSize().height());
}

void CPropertyAnnotationWnd::showDegree(int degree)
{
    // Taken over before the early return: after a preview the slider can already stand at this
    // degree while the committed one is still older.
    committedDegree_ = degree;
    if (degree_->GetValueInt() == degree)
        return;
    // Notification is off while the value is set, so that showing a degree is not taken for a drag
    // and written back by onDegree.
    degree_->m_bNotify = false;
    degree_->SetValueInt(degree, false);
    degree_->m_bNotify = true;
}

bool CPropertyAnnotationWnd::SetSelection(const PropertyList& list)
{
    if (!CPropertySubWnd::SetSelection(list)) {
        // Dropping the former annotation makes the edit handlers return early. A first entry of
        // another class has the same effect through the cast below.
        selected_.reset();
        return false;
    }
    selected_ = std::dynamic_pointer_cast<CAnnotationProperty>(list.front());
    if (selected_)
        showDegree(selected_->degree);
    ShowRun(list);
    return true;
}

void CPropertyAnnotationWnd::ReloadValues()
{
    LoadValues();
    if (selected_)
        showDegree(selected_->degree);
    UpdateResetButton();
}

bool CPropertyAnnotationWnd::IsDefault() const
{
    // The degree is read from the slider, not from the annotation, so the slider must be up to
    // date before this is asked.
    return CPropertyImageBaseWnd::IsDefault() && degree_->GetValueInt() == DefaultDegree;
}

ImagePropertyPtr CPropertyAnnotationWnd::GetCurrentImageProperty() const
{
    // The placement of a region is not animated: no look-up at the playhead.
    return selected_ ? selected_->GetImageProperty() : nullptr;
}

void CPropertyAnnotationWnd::PreviewImageProperty(const ImagePropertyPtr& property)
{
    PreviewAtPlayhead(property);
}

void CPropertyAnnotationWnd::CommitImageProperty(const ImagePropertyPtr& property,
                                                 CCommandUpdateImageProperty::RotationFlags flags)
{
    const std::optional<EditTarget> t = TargetOf(property);
    if (!t || !selected_)
        return;
    StoreAndRecord(*t, property, flags);
    // The edit copy holds the committed values: the old side of the next edit.
    t->controller->SetPreviewImageProperty(selected_->GetImageProperty().get());
}

void CPropertyAnnotationWnd::OnBlendModeChanged()
{
    const ElementPtr element = SelectedElement();
    if (!selected_ || !selected_->GetImageProperty() || !element)
        return;
    // The old mode comes from the controller and the new one is the row of the box, so the rows
    // must stand in the order of the blend mode numbers.
    RunUpdateImageBlendModeCommand(element, element->GetController()->blendMode, blendBox()->currentIndex(), this);
    UpdateResetButton();
}

void CPropertyAnnotationWnd::onDegree(bool released)
{
    if (!selected_ || !selected_->GetImageProperty())
        return;
    const int value = degree_->GetValueInt();
    // With 15 committed, a drag to 40 writes each value into the annotation without a command. The
    // release then records 15 to 40; the annotation's own degree could not serve as the old side,
    // as it is already 40.
    if (!released) {
        selected_->degree = value;
        selected_->UpdateMosaic();
        UpdateResetButton();
        return;
    }
    const ElementPtr element = SelectedElement();
    const DocumentPtr doc = owner() ? owner()->document() : nullptr;
    // Leaving here keeps committedDegree_, so a later release still records from the last
    // committed value.
    if (!element || !doc)
        return;
    selected_->degree = value;
    RunUpdateAnnotationMosaicDegreeCommand(doc, selected_, committedDegree_, value);
    committedDegree_ = value;
    UpdateResetButton();
}

void CPropertyAnnotationWnd::OnDocumentNotify(const CObserverNotificationData& data)
{
    if (Notification::originOf(data) != this)
        ReloadLater();
}

void CPropertyAnnotationWnd::OnReset()
{
    const ElementPtr element = SelectedElement();
    const ImagePropertyPtr placement = GetCurrentImageProperty();
    if (!element || !placement || !selected_)
        return;
    CPropertyController* c = element->GetController();
    // The reset goes into a copy because before.placement below points to the present placement.
    // Position and size come over with the copy; opacity and the three rotations change.
    auto reset = std::make_shared<CImageProperty>(placement->GetOwner());
    reset->CopyFrom(*placement);
    reset->opacity = 100;
    reset->transform.xRotate = reset->transform.yRotate = reset->transform.zRotate = 0;
    CCommandResetAnnotationPropertyValue::Values before, after;
    before.placement = placement;
    before.blendMode = blendBox() ? blendBox()->currentIndex() : c->blendMode;
    before.mosaicDegree = degree_->GetValueInt();
    after.placement = reset;
    after.blendMode = 0;
    after.mosaicDegree = DefaultDegree;
    // The slider was read into before.mosaicDegree above, so overwriting the annotation's degree
    // no longer loses the old side of the command.
    selected_->degree = DefaultDegree;
    selected_->UpdateMosaic();
    RunResetAnnotationPropertyValueCommand(element, before, after);
    // The edit copy takes the reset values as well, so the next edit starts from them and not from
    // the old placement.
    c->SetPreviewImageProperty(reset.get());
    LoadValues();
    showDegree(DefaultDegree);
    UpdateResetButton();
    repaint();
}
