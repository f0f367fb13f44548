#pragma once

#include "develop/settings/CDevelopParams.h"
#include "develop/settings/DevelopRequestCurves.h"
#include "develop/settings/ReadDevelopSettings.h"
#include "pimage/CAirbrushInstructions.h"

#include <QString>
#include <cstddef>
#include <cstdint>

// One input of the develop settings reader, the camera curve reader and the
// brush-stroke reader: the bytes read as a settings document into a fresh
// record, as a camera curve document, and as the text of one stroke.  Returns false only when a reader broke its own bounds: a node
// count past the arrays, more eyes or strokes than the document could hold,
// more stroke points than the text has numbers, or a record that no longer
// equals its own copy.
inline bool FuzzDevelopSettingsOnce(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    develop::CDevelopParams settings;
    develop::DevelopGroupFlags flags;
    if (develop::ReadDevelopSettings(text, &settings, &flags)) {
        auto inside = [](int count) { return count >= 0 && count <= develop::kMaxNodeCount; };
        for (const auto* curves : {settings.m_pToneCurves.get(), settings.m_pCameraCurves.get()})
            for (const auto& channel : curves->Channels)
                if (!inside(channel.nodeCount))
                    return false;
        const auto& hsl = *settings.m_pAdvancedHSL;
        if (!inside(hsl.NumSaturationNodes) || !inside(hsl.NumBrightnessNodes) || !inside(hsl.NumHueNodes))
            return false;
        if (settings.m_pLighting->NumEQPoints < 0 || settings.m_pLighting->NumEQPoints > 16)
            return false;
        const std::size_t items = std::size_t(text.count(u'<'));
        if (settings.m_pRedEye->EyeSizes.size() > std::size_t(develop::kMaxRedEyes)
            || settings.m_pRedEye->EyePositions.size() > std::size_t(develop::kMaxRedEyes)
            || settings.m_pCloneHeal->Strokes.size() > items)
            return false;
        std::vector<pimage::CAdjustmentMaskSet*> sets;
        settings.CollectMaskSets(&sets);
        for (const auto* set : sets) {
            if (set->Items.size() != std::size_t(pimage::CAdjustmentMaskSet::kItemCount))
                return false;
            for (const auto& item : set->Items)
                if (item.Strokes.size() > items)
                    return false;
        }
        const develop::CDevelopParams copy(settings);
        if (!copy.IsEqual(&settings) || !settings.IsEqual(&copy))
            return false;
    }
    develop::DevelopRequestCurves block;
    if (develop::ReadCameraCurveBlock(text, &block))
        for (const auto& curve : block.Curves)
            if (curve.Count < 2 || curve.Count > develop::DevelopRequestCurves::kMaxNodes)
                return false;
    pimage::CAirbrushInstructions stroke;
    stroke.FromString(text);
    // Each point takes two numbers with a comma after each.
    if (stroke.Points.size() > std::size_t(text.count(u',')) / 2 + 1)
        return false;
    if (!stroke.Points.empty()) {
        pimage::CAirbrushInstructions again;
        again.FromString(stroke.ToString());
        if (again.Points.size() != stroke.Points.size())
            return false;
    }
    return true;
}
