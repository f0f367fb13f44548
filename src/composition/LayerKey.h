#pragma once

#include <cstdint>

// One layer of a layer stack: low 32 bits the track index, high 32 bits
// the layer index, both signed; both -1 when a search finds nothing.
using LayerKey = std::uint64_t;

inline LayerKey MakeLayerKey(std::int32_t track, std::int32_t layer)
{
    return (std::uint64_t(std::uint32_t(layer)) << 32) | std::uint64_t(std::uint32_t(track));
}
inline std::int32_t LayerKeyTrack(LayerKey key)
{
    return std::int32_t(std::uint32_t(key & 0xFFFFFFFFu));
}
inline std::int32_t LayerKeyLayer(LayerKey key)
{
    return std::int32_t(std::uint32_t(key >> 32));
}
constexpr LayerKey kNoLayerKey = ~std::uint64_t(0);

// A span [start, start + duration) holds t when t is not before start by
// 1e-6 or more and lies before the end by at least 1e-6.
inline bool SpanHoldsTime(double start, double duration, double t)
{
    const double end = start + duration;
    const bool afterStart = t >= start || (start - t) < 1e-6;
    return afterStart && (end - t) >= 1e-6;
}
