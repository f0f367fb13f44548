/*
 * Common ground of the panels that edit filter layers: it makes default settings and slider rows,
 * writes settings to the selected filters and follows changes of the document. A derived panel
 * previews through ApplyLiveSettings, which writes to the filters directly, and ends the edit with
 * CommitSettings, which runs one command. Both work on selection_, and values come back to the
 * controls through LoadSettings, called on a new selection, on a notification from another
 * originator and after a reset. Only the first selected property supplies the values shown.
 */
#include "panels/CPropertyAdjustmentLayerSettings.h"

#include "commands/CommandRunHelpers.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CFilterProperty.h"
#include "panels/CPropertyWnd.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CSkinResources.h"

FilterSettingsPtr MakeFilterSettings(int typeId)
{
    // An id without a kind gives null here, and OnReset hands that null on to CommitSettings and
    // LoadSettings unchecked, so a derived LoadSettings has to cope with it.
    const FilterKindInfo* kind = FindFilterKind(typeId);
    return kind ? std::make_shared<CFilterSettings>(kind->typeId, &kind->params) : nullptr;
}

const CFilterSettings* FilterSettingsOfType(const pimage::CAdjustmentLayerSettingsPtr& settings, int typeId)
{
    // The cast of a null pointer is null, so empty settings and settings of a foreign class leave
    // by the same path. The type id is compared as well because the different filter kinds share
    // the class CFilterSettings.
    const auto* s = dynamic_cast<const CFilterSettings*>(settings.get());
    return s && s->GetTypeId() == typeId ? s : nullptr;
}

CPropertyAdjustmentLayerSettings::CPropertyAdjustmentLayerSettings(CPropertyWnd* owner, int typeId, QWidget* parent)
    : CPropertySubWnd(owner, typeId, parent)
{
    hasCloseButton_ = true;
    hasResetButton_ = true;
}

CPropertyAdjustmentLayerSettings::Metrics CPropertyAdjustmentLayerSettings::RowMetrics()
{
    // The values are matched to the members of Metrics by position, so a new member or a changed
    // order there must be repeated here.
    return {CDpiHelper::ScaleY(10), CDpiHelper::ScaleY(29), CDpiHelper::ScaleY(26), CDpiHelper::ScaleY(50),
            CDpiHelper::ScaleY(5),  CDpiHelper::ScaleY(34), CDpiHelper::ScaleX(22), CDpiHelper::ScaleX(320),
            CDpiHelper::ScaleY(30), CDpiHelper::ScaleX(5),  CDpiHelper::ScaleY(5),  CDpiHelper::ScaleX(260)};
}

std::shared_ptr<CTDocument> CPropertyAdjustmentLayerSettings::document() const
{
    return owner() ? owner()->document() : nullptr;
}

int CPropertyAdjustmentLayerSettings::CreateSlider(std::shared_ptr<CPixaltoFancySlider>& holder,
                                                   const filterkinds::Param& row, int y)
{
    const QString label = LoadLangString(QString::fromLatin1(row.labelSection), QString::fromLatin1(row.labelKey),
                                         QString::fromLatin1(row.labelText));
    return CreateSlider(holder, row.controlId, label, row.minimum, row.maximum, row.SliderStart(), y);
}

int CPropertyAdjustmentLayerSettings::CreateSlider(std::shared_ptr<CPixaltoFancySlider>& holder, int controlId,
                                                   const QString& label, int minimum, int maximum, int defaultValue,
                                                   int y)
{
    // A filled holder means the row exists. The 0 is no position, so a caller must not pass it on
    // as the y of the next row.
    if (holder)
        return 0;
    // The slider has two owners, the holder and this widget as its Qt parent. The holder has to
    // let go first, as a member of a derived panel does: a deleted child leaves its parent's list
    // and is not deleted again.
    holder = std::make_shared<CPixaltoFancySlider>(this);
    holder->setObjectName(QStringLiteral("slider%1").arg(controlId));
    holder->setProperty("controlId", controlId);
    holder->setFocusPolicy(Qt::TabFocus);
    holder->SetLabelRange(label, float(minimum), float(maximum), float(defaultValue), false);
    holder->Initialize(0);
    holder->m_bReleaseNotify = true;
    holder->m_nReleaseParam = 0;
    holder->SetRangeMessageHandler([this](CAMSEdit*, const QString& message) {
        CCustomMsgBox box(this);
        box.caption = QStringLiteral("Velmora");
        box.icon = CSkinResources::MsgWarning() ? &CSkinResources::MsgWarning()->bitmap : nullptr;
        box.text = message;
        box.DoModal();
    });
    const Metrics m = RowMetrics();
    const QSize preferred = holder->GetPreferredSize();
    // Centred in the panel: unscaled, (320 - 260) / 2 leaves 30 on both sides. A slider 24 high at
    // y 10 returns 10 + 24 + 5 = 39 for the next row.
    holder->setGeometry((m.panelWidth - m.sliderWidth) / 2, y, m.sliderWidth, preferred.height());
    holder->show();
    return y + preferred.height() + m.rowGap;
}

void CPropertyAdjustmentLayerSettings::ApplyLiveSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    // Selected properties that are not filters are passed over. The redraw is asked for once after
    // the loop, not once per filter.
    for (const PropertyPtr& p : selection_)
        if (auto* f = dynamic_cast<CFilterProperty*>(p.get()))
            f->SetAdjustmentSettings(settings, 0);
    if (auto doc = document())
        doc->NotifyRedraw();
}

bool CPropertyAdjustmentLayerSettings::CommitSettings(const pimage::CAdjustmentLayerSettingsPtr& settings,
                                                      const void* originator)
{
    std::vector<LayerPropertyPtr> layers;
    for (const PropertyPtr& p : selection_)
        if (auto l = std::dynamic_pointer_cast<CLayerProperty>(p))
            layers.push_back(l);
    auto doc = document();
    // Without a layer or a document no command is made, and false tells the caller that the edit
    // was not recorded.
    if (layers.empty() || !doc)
        return false;
    return RunUpdateFilterSettingCommand(doc, std::move(layers), settings, originator);
}

bool CPropertyAdjustmentLayerSettings::SetSelection(const PropertyList& list)
{
    // A refused list ends the call here, before list.front() is read, which needs at least one
    // entry.
    if (!CPropertySubWnd::SetSelection(list))
        return false;
    const auto* first = dynamic_cast<const CFilterProperty*>(list.front().get());
    if (first)
        LoadSettings(first->settings);
    QString title = list.front()->GetDisplayName();
    // The count is added for more than one property: three selected under the name "Blur" give
    // "Blur (3)".
    if (list.size() > 1)
        title += QStringLiteral(" (%1)").arg(list.size());
    SetTitle(title);
    repaint();
    return true;
}

void CPropertyAdjustmentLayerSettings::OnDocumentNotify(const CObserverNotificationData& data)
{
    // The originating panel already shows its own values. The test for an empty selection must
    // stay ahead of front() below.
    if (Notification::originOf(data) == this || selection_.empty())
        return;
    const auto* first = dynamic_cast<const CFilterProperty*>(selection_.front().get());
    if (!first)
        return;
    ++reloads_;
    LoadSettings(first->settings);
    repaint();
}

void CPropertyAdjustmentLayerSettings::OnClose()
{
    if (selection_.empty())
        return;
    CPropertyController* c = selection_.front()->GetOwner();
    auto doc = document();
    if (!c || !doc)
        return;
    // The layer is found by this panel's type id and removed as a whole; the selection serves just
    // to reach the controller.
    LayerPtr row = c->FindLayer(GetTypeId());
    CTElement* owner = c->GetOwnerElement();
    if (!row || !owner)
        return;
    // The command takes a shared pointer while the controller hands out a raw one.
    // shared_from_this needs an element that is already held by a shared_ptr and throws otherwise.
    ElementPtr element = std::dynamic_pointer_cast<CTElement>(owner->shared_from_this());
    RunRemovePropertyLayerCommand(doc, element, row);
}

void CPropertyAdjustmentLayerSettings::OnReset()
{
    FilterSettingsPtr defaults = MakeFilterSettings(GetTypeId());
    CommitSettings(defaults, nullptr);
    // Loading here shows the defaults even when CommitSettings returned false and no notification
    // follows.
    LoadSettings(defaults);
}
