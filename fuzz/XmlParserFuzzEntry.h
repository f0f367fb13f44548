#pragma once

#include "core/CXMLParser.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// One input of the settings and parameter XML reader: parsed, then its tree
// walked as the readers walk it (children, attributes, typed lookups).
// Returns false only for a tree that breaks the reader's own rules: a
// successful parse without a root, or nesting past its depth limit.
inline bool FuzzXmlParserOnce(const std::uint8_t* data, std::size_t size)
{
    kerbo::CXMLParser parser;
    if (!parser.Parse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size))))
        return true;
    XmlElement* root = parser.GetRoot();
    if (!root)
        return false;
    struct Item {
        XmlElement* element;
        int depth;
    };
    std::vector<Item> stack{{root, 0}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        if (item.depth > kerbo::CXMLParser::kMaxDepth + 1)
            return false;
        XmlElement* e = item.element;
        unsigned major = 0, minor = 0;
        e->GetVersion(&major, &minor);
        int i = 0;
        double d = 0;
        std::vector<float> values;
        for (const auto& child : e->children()) {
            e->GetChildInt(child->name(), &i);
            e->GetChildDouble(child->name(), &d);
            e->GetFloatArray(child->name(), &values);
            if (values.size() > std::size_t(XmlElement::kMaxArraySize))
                return false;
            stack.push_back({child.get(), item.depth + 1});
        }
    }
    return true;
}
