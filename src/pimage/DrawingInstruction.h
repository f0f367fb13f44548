#pragma once

#include <QString>

#include <memory>

namespace pimage {

class DrawingInstruction;
using DrawingInstructionPtr = std::shared_ptr<DrawingInstruction>;

// One stroke of a develop brush tool; each kind turns itself into one line of
// text, which the develop settings carry, and reads itself back.
class DrawingInstruction {
public:
    DrawingInstruction();
    DrawingInstruction(const DrawingInstruction&) = default;
    DrawingInstruction& operator=(const DrawingInstruction&) = default;
    virtual ~DrawingInstruction();

    virtual QString ToString() const;               // empty here
    virtual bool FromString(const QString& text); // false here
    virtual QString GetName() const { return Name; }
    virtual QString GetDisplayName() const { return DisplayName; }
    virtual DrawingInstructionPtr Clone() const;

    QString Name;
    QString DisplayName;
    int BlendMode = 0; // an id of the shared blend-mode table, Normal 0 .. LighterColor 24
};

} // namespace pimage
