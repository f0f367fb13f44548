#pragma once

#include "core/DpiScaled.h"

// The layout sizes of the produce wizard and the property panels, in the
// order those windows use them (their roles are described beside each
// window's layout code).
namespace layout {

namespace detail {
constexpr DpiScaled sx(int v) { return DpiScaled(v, DpiScaled::StepX); }
constexpr DpiScaled sy(int v) { return DpiScaled(v, DpiScaled::StepY); }
constexpr DpiScaled ex(int v) { return DpiScaled(v, DpiScaled::ExactX); }
constexpr DpiScaled ey(int v) { return DpiScaled(v, DpiScaled::ExactY); }
} // namespace detail

using namespace detail;

inline constexpr DpiScaled kProduceSavePage[] = {sx(40), sy(36), sy(6), sx(60), sy(20), sy(20), sx(10), sx(90)};
inline constexpr DpiScaled kProduceUploadPage[] = {sx(40), sx(60), sx(300), sy(36), sy(6), sx(60),
                                                   sy(20), sx(300), sy(20), sx(120), sx(20)};
inline constexpr DpiScaled kProduceWelcomePage[] = {sx(150), sy(20), sy(40), sy(10), sx(40),
                                                    sx(200), sy(24), sx(110), sx(24), sy(19)};
inline constexpr DpiScaled kProduceWizard[] = {sx(420), sy(60), sx(80), sx(20), sx(1)};
inline constexpr DpiScaled kPropertyColorLutSettings[] = {ey(30), ex(18)};
inline constexpr DpiScaled kPropertyAdjustmentLayerSettings[] = {ey(30), ex(5), ey(5), ey(34), ex(260)};
inline constexpr DpiScaled kPropertyAnimation[] = {ey(30)};
inline constexpr DpiScaled kPropertyBehaviorDuring[] = {ey(10), ey(22), ey(22), ey(26)};
inline constexpr DpiScaled kPropertyBehaviorIn[] = {ex(28), ey(10)};
inline constexpr DpiScaled kPropertyBehavior[] = {ey(30)};
inline constexpr DpiScaled kPropertyClipSpeed[] = {ey(30), ex(110), ex(18), ex(8), ex(52), ex(22), ex(260)};
inline constexpr DpiScaled kPropertyColorPass[] = {ey(30)};
inline constexpr DpiScaled kPropertyImageBase[] = {ey(30)};
inline constexpr DpiScaled kPropertyPortionMosaic[] = {ey(30)};
inline constexpr DpiScaled kPropertyRemoveColor[] = {ey(30)};
inline constexpr DpiScaled kPropertySub[] = {ey(30)};
inline constexpr DpiScaled kPropertyTransition[] = {ey(30)};

// The adjustment-layer panels centre their slider rows in this width.
inline constexpr DpiScaled kAdjustmentPanelWidth = ex(320);

} // namespace layout
