/*
 * Shows a labelled combo of categories with their counts and reports the user's choice as a
 * category id. The entries and the combo's lines are kept side by side, and the text built by
 * LineText is the only link between them, so selecting and reading back both go through it.
 * Callers clear the row, add the categories one by one, and then select one or wait for
 * categoryChanged.
 */
#include "library/CMoCategorySelectWnd.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "library/LibraryColors.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

CMoCategorySelectWnd::CMoCategorySelectWnd(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background for this widget, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    label_ = new CMoStatic(this);
    label_->SetText(LoadLangString(QStringLiteral("CategorySelectWnd"), QStringLiteral("IDS_TYPE"),
                                   QStringLiteral("Type:")));
    label_->SetTextColors(CColorScheme::DialogText(), CColorScheme::DialogText());
    label_->SetBackColor(CColorScheme::LibraryGridBack());
    combo_ = new CMoGroupComboBox(this);
    combo_->SetEditReadOnly();
    if (SkinPicture* arrow = CSkinResources::ComboBoxArrow())
        combo_->SetArrowImage(arrow);
    // QComboBox sends activated only for a choice by the user, so the setCurrentIndex calls below
    // do not emit categoryChanged.
    connect(combo_, &QComboBox::activated, this, [this](int) { emit categoryChanged(GetSelectedCategory()); });
}

// The name "Film" with a count of 12 gives "Film (12)"; GetSelectedCategory compares this whole
// text, count included.
QString CMoCategorySelectWnd::LineText(const Entry& entry)
{
    return QStringLiteral("%1 (%2)").arg(entry.name).arg(entry.count);
}

void CMoCategorySelectWnd::Clear()
{
    entries_.clear();
    combo_->ResetContent();
}

void CMoCategorySelectWnd::AddCategory(const Entry& entry)
{
    entries_.push_back(entry);
    const QString line = LineText(entry);
    // The default entry goes to group 0 whatever its own group says, and it takes over the
    // selection.
    if (entry.id == kDefaultId) {
        combo_->AddItem(0, line);
        combo_->setCurrentIndex(combo_->FindItem(line));
    } else {
        const QString selected = combo_->GetSelectedText();
        combo_->AddItem(entry.group, line);
        // Sorting may move the selected line; keep it selected.
        if (!selected.isEmpty())
            combo_->setCurrentIndex(combo_->FindItem(selected));
    }
}

void CMoCategorySelectWnd::SelectCategory(int id, bool notify)
{
    for (const Entry& entry : entries_) {
        if (entry.id != id)
            continue;
        combo_->setCurrentIndex(combo_->FindItem(LineText(entry)));
        combo_->update();
        if (notify)
            emit categoryChanged(id);
        return;
    }
}

int CMoCategorySelectWnd::GetSelectedCategory() const
{
    const QString selected = combo_->GetSelectedText();
    for (const Entry& entry : entries_)
        if (LineText(entry) == selected)
            return entry.id;
    return 0;
}

QStringList CMoCategorySelectWnd::Lines() const
{
    QStringList lines;
    for (int i = 0; i < combo_->count(); ++i)
        lines << combo_->itemText(i);
    return lines;
}

void CMoCategorySelectWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), LibraryColors::GridBack());
    const int line = std::max(1, CDpiHelper::ScaleY(1));
    p.fillRect(QRect(0, 0, width(), line), LibraryColors::Separator());
    p.fillRect(QRect(0, height() - line, width(), line), LibraryColors::Separator());
}

void CMoCategorySelectWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int rowH = CDpiHelper::ScaleY(20) + CDpiHelper::ScaleYStep(3);
    // With unscaled values, a height of 40 puts the 23-pixel row at 8, and a width of 300 leaves
    // 245 for the combo.
    const int top = (height() - rowH) / 2;
    const int x = CDpiHelper::ScaleX(10), labelW = CDpiHelper::ScaleX(35);
    label_->setGeometry(x, top, labelW, rowH);
    combo_->setGeometry(x + labelW, top, std::max(0, width() - 2 * x - labelW), rowH);
}
