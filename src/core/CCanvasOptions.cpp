#include "core/CCanvasOptions.h"

namespace {

struct Field {
    const char* name;
    int CCanvasOptions::*field;
    int defaultValue;
};

const Field kFields[] = {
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
    for (const Field& f : kFields)
        this->*f.field = int(key.QueryDword(QString::fromLatin1(f.name), std::uint32_t(f.defaultValue)));
    key.Close();
}

bool CCanvasOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = 0;
    for (const Field& f : kFields)
        failed |= key.SetDword(QString::fromLatin1(f.name), std::uint32_t(this->*f.field));
    failed |= key.Close();
    return failed == 0;
}

void CCanvasOptions::SetDefaults()
{
    for (const Field& f : kFields)
        this->*f.field = f.defaultValue;
}
