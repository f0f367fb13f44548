/*
 * Builds, searches and tears down a tree in which each element owns its children and attributes;
 * the pointers handed out are borrowed and live as long as the tree. Numbers are stored as text
 * and parsed again on each read. Lookups come in two kinds: some search the owned lists directly,
 * others refill the element's single child or attribute selection and so end a walk already under
 * way on it.
 */
#include "core/XmlElement.h"

#include "core/LeadingNumber.h"

#include <cfloat>
#include <cmath>

namespace {

// A double outside float's range becomes an infinity, as the hardware
// rounds it, instead of an undefined conversion.
float narrowToFloat(double value)
{
    // NaN fails both comparisons and reaches the plain cast, which keeps it NaN.
    if (value > double(FLT_MAX))
        return INFINITY;
    if (value < -double(FLT_MAX))
        return -INFINITY;
    return float(value);
}

} // namespace

XmlElement::XmlElement(QString name, bool processingInstruction)
    : name_(std::move(name)), processingInstruction_(processingInstruction)
{
}

// Descendants move to a list on the heap, and each element is emptied before it dies, so its own
// destructor finds nothing to descend into. Letting the owning pointers cascade would use stack
// for each level of the tree.
XmlElement::~XmlElement()
{
    std::vector<std::unique_ptr<XmlElement>> pending = std::move(children_);
    while (!pending.empty()) {
        // Taken out of the list before its children are pushed, since push_back may move the
        // list's storage.
        std::unique_ptr<XmlElement> element = std::move(pending.back());
        pending.pop_back();
        for (auto& child : element->children_)
            pending.push_back(std::move(child));
        element->children_.clear();
    }
}

// The returned pointer stays valid when more children are added: the vector moves its owning
// pointers, not the elements. A selection made earlier does not gain the new child.
XmlElement* XmlElement::AppendChild(std::unique_ptr<XmlElement> child)
{
    if (!child)
        return nullptr;
    children_.push_back(std::move(child));
    return children_.back().get();
}

XmlAttribute* XmlElement::AppendAttribute(std::unique_ptr<XmlAttribute> attribute)
{
    if (!attribute)
        return nullptr;
    attributes_.push_back(std::move(attribute));
    return attributes_.back().get();
}

XmlElement* XmlElement::AddChild(const QString& name)
{
    return AppendChild(std::make_unique<XmlElement>(name));
}

XmlElement* XmlElement::AddTextChild(const QString& name, const QString& text)
{
    auto child = std::make_unique<XmlElement>(name);
    child->text_ = text;
    return AppendChild(std::move(child));
}

XmlElement* XmlElement::AddIntChild(const QString& name, int value)
{
    return AddTextChild(name, QString::number(value));
}

// Fixed notation with 12 decimals, whatever the locale: 0.5 becomes "0.500000000000". Magnitudes
// below half of the last decimal are written as zero.
XmlElement* XmlElement::AddFloatChild(const QString& name, double value)
{
    return AddTextChild(name, QString::number(value, 'f', 12));
}

// The values 0, 0.5, 0 give Size "3" and a single Value with Index "1". A second call with the
// same name appends another child, while ChildByName goes on finding the first.
bool XmlElement::AddFloatArray(const QString& name, const std::vector<float>& values)
{
    XmlElement* array = AddChild(name);
    array->AppendAttribute(std::make_unique<XmlAttribute>(QStringLiteral("Size"),
                                                          QString::number(qsizetype(values.size()))));
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 0.0f)
            continue;
        XmlElement* value = array->AddTextChild(QStringLiteral("Value"),
                                                QString::number(double(values[i]), 'f', 12));
        value->AppendAttribute(std::make_unique<XmlAttribute>(QStringLiteral("Index"),
                                                              QString::number(qsizetype(i))));
    }
    return true;
}

void XmlElement::SetVersion(unsigned major, unsigned minor)
{
    for (const auto& attribute : attributes_) {
        if (attribute->name == u"version")
            return;
    }
    // The minor number is dropped up to major 1: 1 and 5 give "1", while 2 and 3 give "2.3".
    const QString text = major <= 1 ? QStringLiteral("1")
                                    : QStringLiteral("%1.%2").arg(major).arg(minor);
    AppendAttribute(std::make_unique<XmlAttribute>(QStringLiteral("version"), text));
}

XmlElement* XmlElement::FindChild(const QString& name)
{
    // The selection is refilled even when the name is not found. Use ChildByName to leave a walk
    // over the children undisturbed.
    childSelection_.Reset();
    for (const auto& child : children_)
        childSelection_.items.push_back(child.get());
    return ChildByName(name);
}

XmlElement* XmlElement::ChildByName(const QString& name) const
{
    for (const auto& child : children_) {
        if (child->name_ == name)
            return child.get();
    }
    return nullptr;
}

bool XmlElement::GetChildText(const QString& name, std::optional<QString>* text) const
{
    const XmlElement* child = ChildByName(name);
    if (!child)
        return false;
    // A child without text still counts as found and hands back an empty optional, whereas the
    // number getters below return false for it. A null text pointer just tests for the child.
    if (text)
        *text = child->text_;
    return true;
}

bool XmlElement::GetChildInt(const QString& name, int* value) const
{
    const XmlElement* child = ChildByName(name);
    if (!child || !child->text_)
        return false;
    *value = LeadingInt(*child->text_);
    return true;
}

bool XmlElement::GetChildDouble(const QString& name, double* value) const
{
    const XmlElement* child = ChildByName(name);
    if (!child || !child->text_)
        return false;
    *value = LeadingDouble(*child->text_);
    return true;
}

bool XmlElement::GetChildFloat(const QString& name, float* value) const
{
    // Read into a local, so *value keeps its old contents when the child or its text is missing.
    double d = 0;
    if (!GetChildDouble(name, &d))
        return false;
    *value = narrowToFloat(d);
    return true;
}

void XmlElement::selectAllAttributes()
{
    attributeSelection_.Reset();
    for (const auto& attribute : attributes_)
        attributeSelection_.items.push_back(attribute.get());
}

// Searches what selectAllAttributes last gathered, ignoring the cursor, so that call must come
// first. With repeated names the first one wins.
XmlAttribute* XmlElement::findSelectedAttribute(const QString& name) const
{
    for (XmlAttribute* attribute : attributeSelection_.items) {
        if (attribute->name == name)
            return attribute;
    }
    return nullptr;
}

bool XmlElement::GetFloatArray(const QString& name, std::vector<float>* values)
{
    XmlElement* array = ChildByName(name);
    if (!array)
        return false;
    // This replaces the attribute selection of the array child, not of this element.
    array->selectAllAttributes();
    const XmlAttribute* sizeAttribute = array->findSelectedAttribute(QStringLiteral("Size"));
    if (!sizeAttribute || sizeAttribute->value.isEmpty())
        return false;
    // The size comes from the document: refuse what no setting can have.
    const int size = LeadingInt(sizeAttribute->value);
    // Checked before the resize, so a document cannot ask for a huge allocation.
    if (size < 0 || size > kMaxArraySize)
        return false;
    values->resize(size_t(size), 0.0f);
    for (const auto& child : array->children_) {
        if (child->name_ != u"Value")
            continue;
        const XmlAttribute* indexAttribute = nullptr;
        for (const auto& attribute : child->attributes_) {
            if (attribute->name == u"Index") {
                indexAttribute = attribute.get();
                break;
            }
        }
        if (!indexAttribute || indexAttribute->value.isEmpty()) {
            values->clear();
            return false;
        }
        const int index = LeadingInt(indexAttribute->value);
        // An index outside the size is skipped without failing the read, and of two entries with
        // the same index the later one wins. A Value without text counts as 0.
        if (index >= 0 && index < size)
            (*values)[size_t(index)] = child->text_ ? narrowToFloat(LeadingDouble(*child->text_)) : 0.0f;
    }
    return true;
}

bool XmlElement::GetVersion(unsigned* major, unsigned* minor)
{
    *major = 0;
    *minor = 0;
    // Refills the attribute selection, so a walk over this element's attributes cannot continue
    // across this call.
    selectAllAttributes();
    const XmlAttribute* version = findSelectedAttribute(QStringLiteral("version"));
    if (!version)
        return false;
    const QStringView text(version->value);
    qsizetype end = 0;
    *major = LeadingUnsigned(text, &end);
    // A version without a dot is complete: "2" gives 2 and 0.
    if (end == text.size())
        return true;
    if (text[end] != u'.') {
        *major = 0;
        return false;
    }
    const QStringView rest = text.mid(end + 1);
    qsizetype minorEnd = 0;
    *minor = LeadingUnsigned(rest, &minorEnd);
    // Further parts are accepted but not read: "2.3.1" gives 2 and 3. "2.3a" is refused.
    return minorEnd == rest.size() || rest[minorEnd] == u'.';
}

bool XmlElement::CheckVersion(XmlElement* element, const QString& expectedName, unsigned highestMajor,
                              unsigned* major, unsigned* minor)
{
    // The order matters: element may be null, and *major means something only once GetVersion has
    // succeeded. On failure both outputs are zeroed, as GetVersion may already have filled them.
    if (element && element->name_ == expectedName && element->GetVersion(major, minor)
        && *major <= highestMajor)
        return true;
    *major = 0;
    *minor = 0;
    return false;
}

// Returns the element's own list, not a copy, so the next selection of children here overwrites
// what the caller is walking.
XmlSelection<XmlElement>& XmlElement::SelectChildren(const QString& name)
{
    childSelection_.Reset();
    for (const auto& child : children_) {
        if (child->name_ == name)
            childSelection_.items.push_back(child.get());
    }
    return childSelection_;
}

XmlSelection<XmlAttribute>& XmlElement::SelectAttributes(const QString& name)
{
    attributeSelection_.Reset();
    for (const auto& attribute : attributes_) {
        if (attribute->name == name)
            attributeSelection_.items.push_back(attribute.get());
    }
    return attributeSelection_;
}

void TrimChars(QString& text, QStringView set)
{
    if (set.isEmpty())
        return;
    // The end is trimmed first and then bounds the start, so a text made wholly of set characters
    // becomes empty. With "-" as the set, "--a-" gives end 3 and start 2, leaving "a".
    qsizetype end = text.size();
    while (end > 0 && set.contains(text[end - 1]))
        --end;
    qsizetype start = 0;
    while (start < end && set.contains(text[start]))
        ++start;
    text = text.mid(start, end - start);
}
