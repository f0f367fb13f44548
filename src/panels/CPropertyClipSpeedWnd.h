#pragma once

#include "panels/CPropertySubWnd.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class CClipSpeedProperty;
class CMoNumberEdit;
class CMoStatic;

// What a clip speed edit asks for, and what decides it.
struct ClipSpeedFitInput {
    enum Kind : int { Length = 0, Speed = 1, Close = 2, Reset = 3 };
    int kind = Length;
    int minutes = 0, seconds = 0, frames = 0; // the length fields
    double typedSpeed = 1;                    // the speed field
    double current = 0;                       // the length the range takes now
    double source = 0;                        // the source time it plays
    double fps = 30;
    std::function<double(double)> limit;      // the transitions' limit on a speed
    std::function<bool(double)> fits;         // whether a length fits before the next element
};
// 1 when the new speed fits, 2 when the element would run into the next
// one, 0 for nothing to do; the new speed goes to *speed.
int TestClipSpeedFit(const ClipSpeedFitInput& in, double* speed);

// Why a field's text cannot be taken (row 0 the speed, then minutes,
// seconds and frames); empty when it can.
QString ClipSpeedInputProblem(int row, const QString& text);

// The speed of a clip and the length its speed range takes, as minutes,
// seconds and frames; a typed speed or length becomes one command.
class CPropertyClipSpeedWnd : public CPropertySubWnd {
    Q_OBJECT
public:
    CPropertyClipSpeedWnd(CPropertyWnd* owner, QWidget* parent);
    ~CPropertyClipSpeedWnd() override;

    bool SetSelection(const PropertyList& list) override;
    void OnDocumentNotify(const CObserverNotificationData& data) override;
    bool IsDefault() const override;
    void OnReset() override;
    void OnClose() override;

    // Row 0 the speed, then minutes, seconds and frames.
    CMoNumberEdit* edit(int row) const { return edits_[size_t(row)]; }
    int TestFit(int kind, double* speed) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<CClipSpeedProperty> shown() const;
    void LoadValues();
    void StoreValues();
    bool HasChanged();
    void CommitEdit(int kind);
    // A field's text changed: its tip shows while the text cannot be taken.
    void OnEditChange(int row);
    // The clip speed question: 1 and the choice on OK, else 0.
    int Ask(int* choice) const;

    std::array<CMoStatic*, 4> labels_{};
    std::array<CMoNumberEdit*, 4> edits_{};
    int minutes_ = 0, seconds_ = 0, frames_ = 0;
    QString speedText_ = QStringLiteral("1.00");
};
