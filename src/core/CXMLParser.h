#pragma once

#include "core/XmlElement.h"

#include <QString>
#include <memory>

namespace kerbo {

// Reads the small XML subset of settings and parameter documents: elements,
// attributes in double quotes, the declaration and the entities &amp; &lt;
// &gt;.  Comments, document types and CDATA are not part of it.  A document
// declaration stays open, so the document element is then its child.
class CXMLParser {
public:
    // Documents nested deeper than this are refused.
    static constexpr int kMaxDepth = 256;

    CXMLParser() = default;
    virtual ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // True when the text was read and gave at least one element; a failed
    // parse keeps the tree held before.
    bool Parse(const QString& text);
    XmlElement* GetRoot() const { return root_.get(); }

protected:
    // Lets a derived reader transform element text; true when it did.
    virtual bool ConvertText(const QString& text, QString* converted);

private:
    std::unique_ptr<XmlElement> root_;
};

} // namespace kerbo
