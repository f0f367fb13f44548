#include "model/TimelineSkin.h"

#include "model/CTDocument.h"

QColor ColorFromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

const TimelineSkin& TimelineSkin::Of(const CTElement* element)
{
    static const TimelineSkin standard;
    const DocumentPtr document = element ? element->GetDocument() : nullptr;
    // The document keeps its skin for its whole life, past this call.
    if (document && document->Services().skin)
        return *document->Services().skin;
    return standard;
}
