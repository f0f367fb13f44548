#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

// A small XML model: elements with ordered attributes (names may repeat),
// ordered children and an optional text.  The adjustment-layer settings and
// the develop engine's parameter blocks are read into it and built with it.

struct XmlAttribute {
    XmlAttribute(QString attributeName, QString attributeValue)
        : name(std::move(attributeName)), value(std::move(attributeValue)) {}
    QString name;
    QString value;
};

// A scratch list that the select operations fill and callers walk; valid
// until the next lookup on the same element.
template <typename T>
struct XmlSelection {
    unsigned cursor = 0;
    std::vector<T*> items;

    T* Next() { return cursor < items.size() ? items[cursor++] : nullptr; }
    void Reset() { cursor = 0; items.clear(); }
};

class XmlElement {
public:
    // Arrays read from documents are refused beyond this many entries.
    static constexpr int kMaxArraySize = 65536;

    explicit XmlElement(QString name, bool processingInstruction = false);
    ~XmlElement(); // tears deep trees down without recursion
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;

    const QString& name() const { return name_; }
    const std::optional<QString>& text() const { return text_; }
    void SetText(QString text) { text_ = std::move(text); }
    bool isProcessingInstruction() const { return processingInstruction_; }
    const std::vector<std::unique_ptr<XmlAttribute>>& attributes() const { return attributes_; }
    const std::vector<std::unique_ptr<XmlElement>>& children() const { return children_; }

    // Building; names and values are copied.
    XmlElement* AddChild(const QString& name);
    XmlElement* AddTextChild(const QString& name, const QString& text);
    XmlElement* AddIntChild(const QString& name, int value);
    XmlElement* AddFloatChild(const QString& name, double value);
    // A child with the attribute Size and one "Value" child (attribute
    // Index) per entry that is not 0.0.
    bool AddFloatArray(const QString& name, const std::vector<float>& values);
    // "version" = "1" for major 0 or 1, else "major.minor"; an existing
    // version attribute is kept.
    void SetVersion(unsigned major, unsigned minor);
    XmlElement* AppendChild(std::unique_ptr<XmlElement> child);
    XmlAttribute* AppendAttribute(std::unique_ptr<XmlAttribute> attribute);

    // Reading; names compare exactly.
    XmlElement* FindChild(const QString& name); // also selects all children
    XmlElement* ChildByName(const QString& name) const;
    bool GetChildText(const QString& name, std::optional<QString>* text) const;
    bool GetChildInt(const QString& name, int* value) const;
    bool GetChildDouble(const QString& name, double* value) const;
    bool GetChildFloat(const QString& name, float* value) const;
    // Reads what AddFloatArray wrote into *values (resized to Size).  False,
    // with *values untouched, when the child or its Size is missing or Size
    // is negative or above kMaxArraySize; false with *values emptied when a
    // "Value" lacks its Index.
    bool GetFloatArray(const QString& name, std::vector<float>* values);
    bool GetVersion(unsigned* major, unsigned* minor);
    static bool CheckVersion(XmlElement* element, const QString& expectedName, unsigned highestMajor,
                             unsigned* major, unsigned* minor);

    XmlSelection<XmlElement>& SelectChildren(const QString& name);
    XmlSelection<XmlAttribute>& SelectAttributes(const QString& name);
    XmlSelection<XmlElement>& childSelection() { return childSelection_; }
    XmlSelection<XmlAttribute>& attributeSelection() { return attributeSelection_; }

private:
    void selectAllAttributes();
    XmlAttribute* findSelectedAttribute(const QString& name) const;

    std::vector<std::unique_ptr<XmlAttribute>> attributes_;
    std::vector<std::unique_ptr<XmlElement>> children_;
    QString name_;
    std::optional<QString> text_;
    bool processingInstruction_ = false;
    XmlSelection<XmlAttribute> attributeSelection_;
    XmlSelection<XmlElement> childSelection_;
};

// Removes every character of set from the end of text, then from its start.
void TrimChars(QString& text, QStringView set);
