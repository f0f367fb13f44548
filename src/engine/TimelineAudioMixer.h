#pragma once

#include "engine/AudioReader.h"
#include "engine/KerboVEOptions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace KerboVE {

// Mixes the sound cells of a layered timeline block by block: each cell's
// file from its source position, at its speed, with its gain, silent
// through freeze frames.
class TimelineAudioMixer {
public:
    // cancel (optional, outliving the mixer) interrupts the cells' reads;
    // a mix it interrupts is incomplete and the mixer is best made anew.
    TimelineAudioMixer(const KerboVELayerList& layers, int sampleRate, int channels, double start,
                       const std::atomic<bool>* cancel = nullptr);
    // Mixes timeline samples [first, first + frames) (counted from start)
    // into *out, which it resizes to frames × channels.
    void mix(int64_t first, int frames, std::vector<float>* out);

private:
    struct Source {
        std::unique_ptr<AudioReader> reader;
        bool failed = false;
        int64_t nextSample = -1; // the timeline sample the reader is at
    };
    std::vector<KerboVECell*> cells_;
    std::map<const KerboVECell*, Source> sources_;
    std::vector<KerboVERef<KerboVECell>> keep_;
    int rate_, channels_;
    double start_;
    const std::atomic<bool>* cancel_;
    std::vector<float> buf_;
};

} // namespace KerboVE
