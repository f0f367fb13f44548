#pragma once

#include <atomic>
#include <utility>

namespace KerboVE {

// Base of every engine object. An object starts with one reference, owned
// by whoever created it; receivers that keep an object add their own.
class KerboVEObject {
public:
    KerboVEObject(const KerboVEObject&) = delete;
    KerboVEObject& operator=(const KerboVEObject&) = delete;

    virtual long AddRef();
    virtual long Release();
    // Whether anyone but the caller holds a reference (for reusing buffers).
    bool IsShared() const { return refs_.load(std::memory_order_acquire) > 1; }

protected:
    KerboVEObject() = default;
    virtual ~KerboVEObject() = default;

private:
    std::atomic<long> refs_{1};
};

// Holds one reference; for code that wants scope-bound release.
template <class T>
class KerboVERef {
public:
    KerboVERef() = default;
    // Takes over a reference the caller owns (as from a factory).
    static KerboVERef adopt(T* p)
    {
        KerboVERef r;
        r.p_ = p;
        return r;
    }
    // Adds a reference of its own.
    static KerboVERef share(T* p)
    {
        if (p)
            p->AddRef();
        return adopt(p);
    }
    KerboVERef(const KerboVERef& o) : p_(o.p_)
    {
        if (p_)
            p_->AddRef();
    }
    KerboVERef(KerboVERef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    KerboVERef& operator=(KerboVERef o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    ~KerboVERef()
    {
        if (p_)
            p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Hands the reference to the caller.
    T* detach() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

} // namespace KerboVE
