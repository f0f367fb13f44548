#pragma once

#include <QString>
#include <chrono>

// Diagnostics for developers (stderr when VELMORA_TRACE is set).
void DebugPrint(const QString& text);
// The text, " : " and the system's message for errno as it was on entry.
// False (nothing written) when errno holds no error.
bool ReportLastError(const QString& text);

// Prints the time between its construction and destruction, labelled.
class DeltaTimer {
public:
    explicit DeltaTimer(const QString& label = QString());
    ~DeltaTimer();
    DeltaTimer(const DeltaTimer&) = delete;
    DeltaTimer& operator=(const DeltaTimer&) = delete;

    void SetPrecise(bool precise) { precise_ = precise; }
    double ElapsedMs() const;
    // The line the destructor prints; empty without a label.
    QString Text() const;

private:
    QString label_;
    std::chrono::steady_clock::time_point start_;
    bool precise_ = false;
};
