#pragma once

#include "develop/settings/DevelopGroups.h"
#include "outside/LensCorrectionRecord.h"

#include <QString>

#include <memory>

namespace develop {

// The lens-database library, bound at run time from the program's own
// folder (never from the current directory or a search path).  One object
// for the process; without the library automatic lens correction is off.
class CLensDatabaseBinding {
public:
    static CLensDatabaseBinding* GetInstance();
    // A binding of the library at this full path (tests bind a missing or a
    // foreign one).
    explicit CLensDatabaseBinding(const QString& libraryPath);
    ~CLensDatabaseBinding();
    CLensDatabaseBinding(const CLensDatabaseBinding&) = delete;
    CLensDatabaseBinding& operator=(const CLensDatabaseBinding&) = delete;

    bool IsLoaded() const { return m_module != nullptr; }
    // A modifier for the parameters, the caller's; null without the library
    // or for a camera and lens it does not know.
    std::unique_ptr<pimage::CLensFunModWrapper> CreateModifier(const AutoLensCorrectionParams& params,
                                                               bool reverse = false) const;
    // How many process objects were made (tests: exactly one).
    static int InstancesMade();

private:
    void* m_module = nullptr;
    CreateLensFunModWrapperFn m_create = nullptr;
    RetrieveLensFunDBFn m_retrieve = nullptr;
    ReleaseLensFunDBFn m_release = nullptr;
};

// The record for the library, its texts pointing into the strings given.
LensCorrectionRecord MakeLensCorrectionRecord(const AutoLensCorrectionParams& params, bool reverse);

} // namespace develop
