#pragma once

#include "model/properties/CTextStyleData.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CMoNumberEdit;
class CMoStatic;
class CTDocument;
class CTText;

// The tabs of the batch text effects dialog, in their order.
namespace TextEffectTab {
enum : int { General = 0, InnerGlow, InnerShadow, Bevel, Outline, Blur, Shadow, Count };
}

// What an effect panel works on: the dialog's style record, the elements
// being edited, and the document told after every change.
struct TextEffectTargets {
    TextStylePtr record;
    std::vector<std::shared_ptr<CTText>> elements;
    std::weak_ptr<CTDocument> document;
};

// The switch of a tab's effect (General: the general switch).
std::int32_t& TextEffectSwitch(CTextStyleData& style, int tab);
// The tab's switch from the record into the style, and when it is on the
// tab's values too; an effect switched off keeps its values.
void ApplyTextEffect(const CTextStyleData& record, int tab, CTextStyleData& style);
// The tab's effect on every element, which then redraws and animates with
// it; the document is not told.
void ApplyTextEffectToElements(const TextEffectTargets& targets, int tab);
// The document hears that the elements' effects changed.
void NotifyTextEffectsChanged(const TextEffectTargets& targets);

// One effect panel of the batch dialog: a column of number edits over the
// values of its effect.  The text subsystem's richer panels derive from it
// and replace the edits.
class CTextEffectPanel : public QWidget {
    Q_OBJECT
public:
    // withEdits false: a derived panel makes its own controls.
    CTextEffectPanel(int tab, TextEffectTargets targets, QWidget* parent, bool withEdits = true);

    int tab() const { return tab_; }
    const TextEffectTargets& targets() const { return targets_; }

    // The controls show the record's values.
    virtual void LoadFromRecord();
    // Every element gets the record's switch, and its values when on.
    virtual void ApplySwitch();

    int editCount() const { return int(edits_.size()); }
    CMoNumberEdit* edit(int index) const { return edits_[size_t(index)]; }
    // What a user's change of an edit does: the value into the record, the
    // effect on, every element updated, the document told, changed() sent.
    void CommitEdit(int index);

signals:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Enter in a panel commits its edit and goes no further: it must not
    // reach the dialog's OK.
    void keyPressEvent(QKeyEvent* event) override;
    // A derived panel's user change after it wrote the record: the effect
    // switched on for every element, the document told, changed() sent.
    void recordChanged();

private:
    int tab_;
    TextEffectTargets targets_;
    std::vector<CMoStatic*> labels_;
    std::vector<CMoNumberEdit*> edits_;
};

// Makes a tab's panel; the dialog's own when it answers null.
using TextEffectPanelFactory =
    std::function<CTextEffectPanel*(int tab, const TextEffectTargets& targets, QWidget* parent)>;
