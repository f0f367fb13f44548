#pragma once

#include <atomic>
#include <cstdint>

// The two process-wide id counters: elements and properties count apart.
// Atomic, because the project loader's thread takes ids while the UI
// thread runs.
struct IdCounters {
    std::atomic<std::int32_t> element{-1};
    std::atomic<std::int32_t> property{1000000};

    std::int32_t NextElementId() { return element.fetch_add(1) + 1; }
    std::int32_t NextPropertyId() { return property.fetch_add(1) + 1; }
};
IdCounters& GetIdCounters();

// Root of the timeline objects and the element properties: an id and a
// selected flag.
class CTObject {
public:
    CTObject() = default;
    CTObject(const CTObject&) = delete;
    CTObject& operator=(const CTObject&) = delete;
    virtual ~CTObject() = default;

    virtual std::int32_t GetId() const { return id_; }
    virtual void AssignNewId() {}
    virtual int IsSelected() const { return selected_; }
    virtual void Select(int flag) { selected_ = flag ? 1 : 0; }

protected:
    std::int32_t id_ = -1;
    int selected_ = 0;
};
