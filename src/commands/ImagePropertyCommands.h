#pragma once

#include "commands/CCommand.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CTextProperty.h"

#include <array>
#include <vector>

// Records an edit of an element's image property that is already on
// screen: Execute only marks the project; Undo and Redo store the value
// before or after at the time of the edit.
class CCommandUpdateImageProperty : public CCommand {
public:
    // Which rotation spin button made the edit: z, y, x; all 0 for every
    // other edit (sliders, typed values, the canvas tools).
    using RotationFlags = std::array<int, 3>;

    CCommandUpdateImageProperty(ElementPtr element, double time, RotationFlags flags, const CImageProperty& before,
                                const CImageProperty& after);
    bool Execute() override;
    void Undo() override { store(before_); }
    void Redo() override { store(after_); }
    QString GetName() const override { return kMergeKeyImageProperty; }

    // Takes a newer edit of the same rotation axis into this one, so that a
    // run of spin-button steps is one undo step; false leaves both alone.
    // Only an edit of the same element at the same time merges: taking
    // another element's value would write it into this one on redo.
    bool Merge(const CCommandUpdateImageProperty& newer);

    // The value refitted to the current canvas for image and video
    // elements (the user's own transform untouched), the value itself for
    // the others.
    static ImagePropertyPtr FitToProject(const CTElement& element, const ImagePropertyPtr& value);

    const ImagePropertyPtr& Before() const { return before_; }
    const ImagePropertyPtr& After() const { return after_; }

private:
    void store(const ImagePropertyPtr& value);

    ElementPtr element_;
    double time_;
    RotationFlags flags_;
    ImagePropertyPtr before_;
    ImagePropertyPtr after_;
};

// Records an edit of a text element's text property that is already on
// screen.  Its name is no merge key of the history: the rotation flags are
// kept but never read, so every spin-button step is an undo step.
class CCommandUpdateTextProperty : public CCommand {
public:
    CCommandUpdateTextProperty(ElementPtr element, double time, CCommandUpdateImageProperty::RotationFlags flags,
                               const CTextProperty& before, const CTextProperty& after);
    bool Execute() override;
    void Undo() override { store(before_); }
    void Redo() override { store(after_); }
    QString GetName() const override { return QStringLiteral("COMMAND: UPDATE_TEXT_PROPERTY"); }

    // A copy centred for its edit frame on the current canvas.
    static TextPropertyPtr FitToProject(const TextPropertyPtr& value);

private:
    void store(const TextPropertyPtr& value);

    ElementPtr element_;
    double time_;
    CCommandUpdateImageProperty::RotationFlags flags_;
    TextPropertyPtr before_;
    TextPropertyPtr after_;
};

// A new blend mode from a property panel; Execute names the panel so that
// it can leave itself alone.
class CCommandUpdateImageBlendMode : public CCommand {
public:
    CCommandUpdateImageBlendMode(ElementPtr element, int before, int after, const void* window)
        : element_(std::move(element)), before_(before), after_(after), window_(window)
    {
    }
    bool Execute() override { return set(after_, window_); }
    void Undo() override { set(before_, nullptr); }
    void Redo() override { set(after_, nullptr); }
    QString GetName() const override { return QStringLiteral("COMMAND: BLEND_MODE_UPDATE"); }

private:
    bool set(int mode, const void* window);

    ElementPtr element_;
    int before_, after_;
    const void* window_;
};

// A panel's reset button: the reset value (and blend mode) applied at the
// time, splitting an animation that holds it; Undo puts back the value or
// the animation as it was.
class CCommandResetImagePropertyValue : public CCommand {
public:
    CCommandResetImagePropertyValue(ElementPtr element, double time, const CImageProperty& before, int blendBefore,
                                    const CImageProperty& after, int blendAfter);
    bool Execute() override;
    void Undo() override;
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND: RESET_IMAGE_PROPERTY"); }

protected:
    // Where the element keeps the value at the time; a split animation is
    // reported in the lists.
    virtual void applyAt(CPropertyController& c, double t, const CImageProperty* value,
                         std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added);
    // The value put back at the time when no animation was split.
    virtual void restoreAt(CPropertyController& c, double t, const CImageProperty* value);

private:
    ElementPtr element_;
    double time_;
    ImagePropertyPtr before_, after_;
    int blendBefore_, blendAfter_;
    std::vector<PropertyPtr> removed_, added_;
};

// The text panel's reset: as the picture's, on the transform a text keeps
// in its text property (a text animation holding the time is split).
class CCommandResetTextImagePropertyCommonValue final : public CCommandResetImagePropertyValue {
public:
    using CCommandResetImagePropertyValue::CCommandResetImagePropertyValue;
    QString GetName() const override { return QStringLiteral("COMMAND: RESET_TEXT_IMAGE_PROPERTY_COMMON_VALUE"); }

protected:
    void applyAt(CPropertyController& c, double t, const CImageProperty* value, std::vector<PropertyPtr>& removed,
                 std::vector<PropertyPtr>& added) override;
    void restoreAt(CPropertyController& c, double t, const CImageProperty* value) override;
};

// The annotation panel's reset: placement, blend mode and mosaic degree.
class CCommandResetAnnotationPropertyValue : public CCommand {
public:
    struct Values {
        ImagePropertyPtr placement;
        int blendMode = 0;
        int mosaicDegree = 15;
    };
    // The placements are copied: later edits of the element's objects do
    // not change what the command restores.
    CCommandResetAnnotationPropertyValue(ElementPtr element, Values before, Values after);
    bool Execute() override { return apply(after_); }
    void Undo() override { apply(before_); }
    void Redo() override { Execute(); }
    QString GetName() const override { return QStringLiteral("COMMAND : RESET_ANNOTATION_PROPERTY"); }

private:
    bool apply(const Values& values);

    ElementPtr element_;
    Values before_, after_;
};

using ImagePropertyActionPtr = std::shared_ptr<CImagePropertyActionData>;

// Records edits already made on several elements as one step.
class CCommandBatchUpdateImageProperty : public CCommand {
public:
    CCommandBatchUpdateImageProperty(std::vector<ImagePropertyActionPtr> actions, double time)
        : actions_(std::move(actions)), time_(time)
    {
    }
    bool Execute() override;
    void Undo() override { apply(true); }
    void Redo() override { apply(false); }
    QString GetName() const override { return QStringLiteral("COMMAND: BATCH_UPDATE_IMAGE_PROPERTY"); }

private:
    void apply(bool undo);
    void notify() const;

    std::vector<ImagePropertyActionPtr> actions_;
    double time_;
};
