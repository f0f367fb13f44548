/*
 * Loads a lens-correction shared library at run time and turns lens settings into modifier objects
 * made by it. The process-wide binding is created on first request, under a mutex, and its
 * constructor opens the library and looks up the entry points. A failure there is not reported:
 * the pointers stay null, and asking for a modifier then gives null. Each modifier request first
 * packs the settings into a plain record that borrows their strings.
 */
#include "develop/CLensDatabaseBinding.h"

#include "platform/Folders.h"
#include "platform/OutsideLog.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace develop {

namespace {

std::mutex bindingMutex; // guards the creation of the process object
std::atomic<CLensDatabaseBinding*> instance{nullptr};
std::atomic<int> instancesMade{0};

} // namespace

CLensDatabaseBinding* CLensDatabaseBinding::GetInstance()
{
    // The acquire pairs with the release store below, so a thread that sees the pointer without
    // locking also sees the finished object.
    if (CLensDatabaseBinding* b = instance.load(std::memory_order_acquire))
        return b;
    std::lock_guard<std::mutex> lock(bindingMutex);
    // Another thread may have made the object while this one waited; the mutex already orders
    // that, so relaxed is enough.
    if (CLensDatabaseBinding* b = instance.load(std::memory_order_relaxed))
        return b;
    const QString path = QDir(platform::programFolder()).filePath(QString::fromLatin1(kLensLibraryFileName));
    auto* b = new CLensDatabaseBinding(path);
    instancesMade.fetch_add(1);
    // Stored even when loading failed, so a missing library is not tried again in this process.
    instance.store(b, std::memory_order_release);
    return b;
}

int CLensDatabaseBinding::InstancesMade()
{
    return instancesMade.load();
}

CLensDatabaseBinding::CLensDatabaseBinding(const QString& libraryPath)
{
    // Only a full path is loaded: a bare name would search the system and
    // the current directory.
    if (!QFileInfo(libraryPath).isAbsolute() || !QFileInfo::exists(libraryPath))
        return;
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving those of others.
    m_module = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module)
        return;
    m_retrieve = reinterpret_cast<RetrieveLensFunDBFn>(dlsym(m_module, "RetrieveLensFunDB"));
    m_create = reinterpret_cast<CreateLensFunModWrapperFn>(dlsym(m_module, "CreateLensFunModWrapper"));
    m_release = reinterpret_cast<ReleaseLensFunDBFn>(dlsym(m_module, "ReleaseLensFunDB"));
    if (auto setLogHook = reinterpret_cast<SetLensLogHookFn>(dlsym(m_module, "SetLogHook")))
        setLogHook(&platform::logFromOutside);
}

// The library stays loaded for the process: modifiers it made may outlive
// any one binding.
CLensDatabaseBinding::~CLensDatabaseBinding() = default;

// The text pointers are borrowed from p, which must stay alive and unchanged while the record is
// used.
LensCorrectionRecord MakeLensCorrectionRecord(const AutoLensCorrectionParams& p, bool reverse)
{
    LensCorrectionRecord r{};
    r.cameraMaker = reinterpret_cast<const char16_t*>(p.strCameraMaker.utf16());
    r.cameraModel = reinterpret_cast<const char16_t*>(p.m_strCameraModel.utf16());
    r.lensMaker = reinterpret_cast<const char16_t*>(p.m_strLensMaker.utf16());
    r.lensModel = reinterpret_cast<const char16_t*>(p.m_strLensModel.utf16());
    r.focalLength = p.m_dFocalLength;
    r.aperture = p.m_dAperture;
    r.focusDistance = p.m_dFocalDistance;
    r.scale = p.m_dScale;
    r.reverse = reverse ? 1 : 0;
    r.distortionModel = p.m_eDistModel;
    for (int i = 0; i < 3; ++i)
        r.distortionTerms[i] = p.m_dDistortionTerms[i];
    r.doTCA = p.m_bDoTCA ? 1 : 0;
    r.tcaModel = p.m_eTCAModel;
    for (int i = 0; i < 6; ++i)
        r.tcaTerms[i] = p.m_dTCATerms[i];
    return r;
}

std::unique_ptr<pimage::CLensFunModWrapper> CLensDatabaseBinding::CreateModifier(const AutoLensCorrectionParams& params,
                                                                                 bool reverse) const
{
    if (!m_create)
        return nullptr;
    const LensCorrectionRecord record = MakeLensCorrectionRecord(params, reverse);
    return std::unique_ptr<pimage::CLensFunModWrapper>(m_create(&record));
}

} // namespace develop
