/*
 * Loads, stores and resets the settings for new projects through one table of stored names,
 * members and defaults. Load checks width and height after reading and traces a warning for each
 * one it refuses. A refused value is replaced in memory only, so the store keeps it until the next
 * Save.
 */
#include "core/CCanvasOptions.h"

#include "platform/Trace.h"

namespace {

struct Field {
    const char* name;
    int CCanvasOptions::*field;
    int defaultValue;
};

// Load picks width and height by position, so they must stay the first two rows.
const Field kCanvasOptionsFields[] = {
    {"Width", &CCanvasOptions::width, 1920},
    {"Height", &CCanvasOptions::height, 1080},
    {"LockRatio", &CCanvasOptions::lockRatio, 0},
    {"FrameRate", &CCanvasOptions::frameRate, 64},
    {"ShowMatchMsgBox", &CCanvasOptions::showMatchMsgBox, 1},
    {"AlwaysMatchMedia", &CCanvasOptions::alwaysMatchMedia, 1},
};

} // namespace

void CCanvasOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    for (const Field& f : kCanvasOptionsFields)
        this->*f.field = int(key.QueryDword(QString::fromLatin1(f.name), std::uint32_t(f.defaultValue)));
    key.Close();
    // A size of 0 (or one too large) would reach every new project.
    for (const Field& f : {kCanvasOptionsFields[0], kCanvasOptionsFields[1]}) {
        // The reference reaches the member itself. A width stored as 0 becomes the default 1920,
        // not the nearest limit of 52 that ClampSize would give.
        int& value = this->*f.field;
        if (value < kSizeMin || value > kSizeMax) {
            platform::traceWarning(QStringLiteral("canvas options: stored %1 %2 is outside %3..%4; %5 is used")
                                .arg(QString::fromLatin1(f.name))
                                .arg(value)
                                .arg(kSizeMin)
                                .arg(kSizeMax)
                                .arg(f.defaultValue));
            value = f.defaultValue;
        }
    }
}

bool CCanvasOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = 0;
    for (const Field& f : kCanvasOptionsFields)
        failed |= key.SetDword(QString::fromLatin1(f.name), std::uint32_t(this->*f.field));
    failed |= key.Close();
    return failed == 0;
}

void CCanvasOptions::SetDefaults()
{
    for (const Field& f : kCanvasOptionsFields)
        this->*f.field = f.defaultValue;
}
