#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The font families installed for this process, read once on first use
// (after the skin has registered the faces it ships) and never refreshed.
// Names are compared with their exact letters.
class CFontFamilyList {
public:
    static CFontFamilyList& Instance();
    // A list over the given families in their order; the first of equal
    // names keeps it.
    explicit CFontFamilyList(const QStringList& families);

    // Every name once; no order is promised.
    QStringList GetNames() const;
    // The index of the family in the list read, or nothing.
    std::optional<int> FindFamily(const QString& name) const;
    // A font of the family with the weight, stretch and style asked, when
    // the family is known and the font system gives that family for it.
    std::optional<QFont> GetFirstMatchingFont(const QString& name, int weight, int stretch,
                                              QFont::Style style) const;

private:
    QHash<QString, int> familyIndexByName_;
};
