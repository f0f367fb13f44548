#include "core/CDpiHelper.h"

#include <atomic>
#include <mutex>

namespace {

struct DpiState {
    std::atomic<bool> read{false};
    std::atomic<int> dpiX{96};
    std::atomic<int> dpiY{96};
    std::mutex readerMutex; // guards reader
    CDpiHelper::DpiReader reader;
};

DpiState& state()
{
    static DpiState s;
    return s;
}

void ensureRead()
{
    DpiState& s = state();
    if (s.read.load(std::memory_order_acquire))
        return;
    CDpiHelper::DpiReader reader;
    {
        std::lock_guard<std::mutex> lock(s.readerMutex);
        reader = s.reader;
    }
    int x = 96, y = 96;
    if (reader && reader(&x, &y) && x > 0 && y > 0) {
        s.dpiX.store(x);
        s.dpiY.store(y);
    }
    s.read.store(true, std::memory_order_release);
}

int dpiX() { ensureRead(); return state().dpiX.load(); }
int dpiY() { ensureRead(); return state().dpiY.load(); }

} // namespace

int CDpiHelper::ScaleX(int x) { return int(float(x) * float(dpiX()) / 96.0f); }
int CDpiHelper::ScaleY(int y) { return int(float(y) * float(dpiY()) / 96.0f); }
float CDpiHelper::ScaleXF(float x) { return float(dpiX()) * x / 96.0f; }
float CDpiHelper::ScaleYF(float y) { return float(dpiY()) * y / 96.0f; }
int CDpiHelper::ScaleXStep(int x) { return int(double(x) * StepFactor(dpiX(), 96)); }
int CDpiHelper::ScaleYStep(int y) { return int(double(y) * StepFactor(dpiY(), 96)); }
int CDpiHelper::UnscaleXStep(int x) { return int(double(x) / StepFactor(dpiX(), 96)); }
int CDpiHelper::UnscaleYStep(int y) { return int(double(y) / StepFactor(dpiY(), 96)); }

double CDpiHelper::StepFactor(double a, double b)
{
    const double r = a / b;
    if (r < 1.25)
        return 1.0;
    if (r < 1.5)
        return 1.25;
    if (r < 2.0)
        return 1.5;
    return 2.0;
}

int CDpiHelper::GetDpiX() { return dpiX(); }
int CDpiHelper::GetDpiY() { return dpiY(); }

int CDpiHelper::GetDpiBucket()
{
    const double d = dpiY();
    if (d < 120)
        return int(d);
    if (d < 144)
        return 120;
    if (d < 192)
        return 144;
    return 192;
}

int CDpiHelper::GetDpiClassPercent()
{
    const int b = GetDpiBucket();
    if (b < 120)
        return 100;
    if (b < 144)
        return 125;
    if (b < 192)
        return 150;
    return 200;
}

int CDpiHelper::PickByDpi(int value100, int value125, int value150, int value200)
{
    const int d = dpiY();
    if (d < 120)
        return value100;
    if (d < 144)
        return value125 > 0 ? value125 : value100;
    if (d < 192) {
        if (value150 > 0)
            return value150;
        return value125 > 0 ? value125 : value100;
    }
    if (value200 > 0)
        return value200;
    if (value150 > 0)
        return value150;
    return value125 > 0 ? value125 : value100;
}

void CDpiHelper::SetDpiReader(DpiReader reader)
{
    std::lock_guard<std::mutex> lock(state().readerMutex);
    state().reader = std::move(reader);
}

void CDpiHelper::ResetForTesting()
{
    DpiState& s = state();
    s.dpiX.store(96);
    s.dpiY.store(96);
    s.read.store(false);
}

void CDpiHelper::SetDpiForTesting(int x, int y)
{
    DpiState& s = state();
    s.dpiX.store(x);
    s.dpiY.store(y);
    s.read.store(true);
}
