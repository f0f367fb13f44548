#pragma once

#include <functional>

// Sizes of the user interface are written in pixels at 96 DPI and scaled at
// use.  The DPI is read once per process, on the first call, from the reader
// the application installs once its screen exists (96 when there is none).
class CDpiHelper {
public:
    static int ScaleX(int x);
    static int ScaleY(int y);
    static float ScaleXF(float x);
    static float ScaleYF(float y);
    static int ScaleXStep(int x);
    static int ScaleYStep(int y);
    static int UnscaleXStep(int x);
    static int UnscaleYStep(int y);
    static double StepFactor(double a, double b);
    static int GetDpiX();
    static int GetDpiY();
    static int GetDpiBucket();
    static int GetDpiClassPercent();      // 100, 125, 150 or 200
    static int PickByDpi(int value100, int value125, int value150, int value200);

    // Reads the screen's DPI; returns false when there is no screen.
    using DpiReader = std::function<bool(int* dpiX, int* dpiY)>;
    static void SetDpiReader(DpiReader reader);

    // Tests: forget the read DPI (the next call reads again) or force one.
    static void ResetForTesting();
    static void SetDpiForTesting(int dpiX, int dpiY);
};
