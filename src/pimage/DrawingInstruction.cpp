/*
 * Supplies the fallback behaviour for a stroke whose derived kind overrides nothing.
 */
#include "pimage/DrawingInstruction.h"

namespace pimage {

DrawingInstruction::DrawingInstruction()
    : Name(QStringLiteral("unknown tool name")), DisplayName(QStringLiteral("unknown tool name"))
{
}

DrawingInstruction::~DrawingInstruction() = default;

QString DrawingInstruction::ToString() const
{
    return QString();
}

bool DrawingInstruction::FromString(const QString&)
{
    return false;
}

DrawingInstructionPtr DrawingInstruction::Clone() const
{
    // Copies the base part only: a derived kind that does not override this loses its own fields
    // in the copy.
    return std::make_shared<DrawingInstruction>(*this);
}

} // namespace pimage
