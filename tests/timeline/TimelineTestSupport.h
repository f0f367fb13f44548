#pragma once

#include "core/CFrameRateTable.h"

#include <QString>

// Tests set the project rate and put it back.
class ScopedFrameRate {
public:
    explicit ScopedFrameRate(int flag) : previous_(CFrameRateTable::Instance().GetCurrent().flag)
    {
        CFrameRateTable::Instance().SetCurrentByFlag(flag);
    }
    ~ScopedFrameRate() { CFrameRateTable::Instance().SetCurrentByFlag(previous_); }
    ScopedFrameRate(const ScopedFrameRate&) = delete;
    ScopedFrameRate& operator=(const ScopedFrameRate&) = delete;

private:
    int previous_;
};

// The folder under the build's binaries where screenshots go.
QString TimelineArtifactDir();
