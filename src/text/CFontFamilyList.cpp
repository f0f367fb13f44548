/*
 * Answers which font families are installed and builds fonts from them without silent
 * substitution. Instance() reads the system's families once, at its first call, so fonts
 * registered later are not in the shared list.
 */
#include "text/CFontFamilyList.h"

#include "uicontrols/CSkinResources.h"

#include <QFontDatabase>
#include <QFontInfo>

CFontFamilyList& CFontFamilyList::Instance()
{
    static CFontFamilyList list([] {
        // The skin's own faces count as installed only once registered.
        CSkinResources::TahomaFace();
        CSkinResources::ArialFace();
        return QFontDatabase::families();
    }());
    return list;
}

CFontFamilyList::CFontFamilyList(const QStringList& families)
{
    // The first of several equal names keeps its index: Arial, Tahoma, Arial gives Arial 0 and
    // Tahoma 1.
    for (int i = 0; i < families.size(); ++i)
        if (!familyIndexByName_.contains(families[i]))
            familyIndexByName_.insert(families[i], i);
}

QStringList CFontFamilyList::GetNames() const
{
    return familyIndexByName_.keys();
}

std::optional<int> CFontFamilyList::FindFamily(const QString& name) const
{
    const auto it = familyIndexByName_.constFind(name);
    if (it == familyIndexByName_.constEnd())
        return std::nullopt;
    return it.value();
}

// Gives nothing unless the name is listed and Qt also resolves the finished font to that family,
// compared without regard to case.
std::optional<QFont> CFontFamilyList::GetFirstMatchingFont(const QString& name, int weight, int stretch,
                                                           QFont::Style style) const
{
    if (!FindFamily(name))
        return std::nullopt;
    QFont font(name);
    font.setWeight(QFont::Weight(weight));
    font.setStretch(stretch);
    font.setStyle(style);
    // Substitution would hand back another family for a name it lacks.
    if (QFontInfo(font).family().compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return font;
}
