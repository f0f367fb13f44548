/*
 * Keeps one table of blend mode names and ids and answers look-ups in both directions. The name
 * map is built from the table on first use and the id map from the name map, so a new mode needs
 * only a new table row.
 */
#include "core/BlendModeNames.h"

#include <utility>

const std::unordered_map<QString, int>& BlendModeNameMap()
{
    static const std::unordered_map<QString, int> map = [] {
        static const std::pair<const char16_t*, int> kModes[] = {
            {u"Normal", 0},        {u"Screen", 1},        {u"Multiply", 2},
            {u"Dodge", 3},         {u"Burn", 4},          {u"Overlay", 5},
            {u"Difference", 6},    {u"Darken", 7},        {u"Lighten", 8},
            {u"HardLight", 9},     {u"SoftLight", 10},    {u"Hue", 11},
            {u"Saturation", 12},   {u"Color", 13},        {u"Luminosity", 14},
            {u"Dissolve", 15},     {u"Exclusion", 16},    {u"VividLight", 17},
            {u"PinLight", 18},     {u"LinearLight", 19},  {u"HardMix", 20},
            {u"Subtract", 21},     {u"Divide", 22},       {u"DarkerColor", 23},
            {u"LighterColor", 24}, {u"ScreenOverlay", 27}, {u"DiffNoMask", 28},
        };
        std::unordered_map<QString, int> m;
        for (const auto& [name, id] : kModes)
            m.emplace(QString::fromUtf16(name), id);
        return m;
    }();
    return map;
}

QString BlendModeNameOf(int id)
{
    static const QHash<int, QString> names = [] {
        QHash<int, QString> m;
        // No two rows share an id, so turning the map round loses no name; with a shared id only
        // one name would be left, picked by hash order.
        for (const auto& [name, mode] : BlendModeNameMap())
            m.insert(mode, name);
        return m;
    }();
    return names.value(id);
}
