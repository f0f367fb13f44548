/*
 * Gives the library's surfaces, tabs and grid items their colours by looking up colour scheme
 * entries through themeColor at the moment of the call. Nothing is cached here, so a caller that
 * stores a returned QColor keeps the value of that moment. Tabs are coloured by pane id and grid
 * items by kind; the two numberings are unrelated, so a value of one must not be passed to the
 * function of the other.
 */
#pragma once

#include "uicontrols/CColorScheme.h"

// The library's colour roles, over the theme record's entries.
namespace LibraryColors {

inline QColor PageBack() { return themeColor(CColorScheme::TabPageItemBack()); }
inline QColor HeaderBack() { return themeColor(CColorScheme::TabPageItemHeaderBack()); }
inline QColor ContainerBack() { return themeColor(CColorScheme::TabPageContainerBack()); }
inline QColor GridBack() { return themeColor(CColorScheme::LibraryGridBack()); }
inline QColor Separator() { return themeColor(CColorScheme::PaneSeparator()); }
inline QColor LabelText() { return themeColor(CColorScheme::ItemLabelText()); }

// The accent of a tab by its pane id (1 to 11).
inline QColor TabAccent(int id)
{
    switch (id) {
    case 1: return themeColor(CColorScheme::ItemSelectedFrame());
    case 2: return themeColor(CColorScheme::LibraryTextAccent());
    case 3: return themeColor(CColorScheme::LibraryAudioRecorderAccent());
    case 4: return themeColor(CColorScheme::LibraryTransitionAccent());
    case 5: return themeColor(CColorScheme::LibraryAudioEffectAccent());
    case 6: return themeColor(CColorScheme::LibraryAnimationAccent());
    case 7: return themeColor(CColorScheme::LibraryBehaviorAccent());
    case 8: return themeColor(CColorScheme::LibraryFilterAccent());
    case 9: return themeColor(CColorScheme::LibraryOverlayAccent());
    case 10: return themeColor(CColorScheme::LibraryCaptionAccent());
    case 11: return themeColor(CColorScheme::LibraryAdvancedAccent());
    // An id outside 1 to 11 still gets a themed colour, unlike an unknown kind in ItemAccent.
    default: return themeColor(CColorScheme::TabItemDefaultMarker());
    }
}

// The accent bar of a grid item by its kind; invalid for a kind without one.
namespace PreviewAccent {
// Not the pane ids of TabAccent: a transition is 0 here, while the transition accent belongs to
// tab 4 there.
enum : int { Transition = 0, Overlay = 1, Advance = 2, Animation = 3, Behavior = 4, Filter = 5, AudioEffect = 6 };
}
inline QColor ItemAccent(int kind)
{
    switch (kind) {
    case PreviewAccent::Transition: return themeColor(CColorScheme::LibraryTransitionAccent());
    case PreviewAccent::Overlay: return themeColor(CColorScheme::LibraryOverlayAccent());
    case PreviewAccent::Advance: return themeColor(CColorScheme::LibraryAdvancedAccent());
    case PreviewAccent::Animation: return themeColor(CColorScheme::LibraryAnimationAccent());
    case PreviewAccent::Behavior: return themeColor(CColorScheme::LibraryBehaviorAccent());
    // Filter items have an entry of their own; the filter tab, id 8, takes LibraryFilterAccent
    // instead.
    case PreviewAccent::Filter: return themeColor(CColorScheme::FilterItemAccent());
    case PreviewAccent::AudioEffect: return themeColor(CColorScheme::LibraryAudioEffectAccent());
    // A default-made QColor is invalid, so a caller can tell "no bar" with isValid().
    default: return {};
    }
}

} // namespace LibraryColors
