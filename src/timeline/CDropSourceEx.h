#pragma once

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <functional>
#include <vector>

class CTDocument;
class IDragDropRender;
class QWidget;

// The cancel rules of a library drag, watched on the application's events
// while QDrag runs: Escape and the right button cancel, and a left release
// before the pointer has left the start rectangle cancels too.  A cancel or
// a release also removes the floating picture.
class CDropSourceEx : public QObject {
public:
    enum class Answer { Continue, Drop, Cancel };

    // cancel defaults to QDrag::cancel.
    explicit CDropSourceEx(const QRect& startRectGlobal, std::function<void()> cancel = {});

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The rule itself, from the state of the keys and buttons.
    Answer QueryContinueDrag(bool escapePressed, Qt::MouseButtons buttons) const;
    bool HasStarted() const { return started_; }
    Answer LastAnswer() const { return last_; }

    // The cursor over a place that refuses the drop, and over one that takes it.
    static QPixmap RefusedCursor();
    static QPixmap DropCursor();

private:
    void Finish(Answer answer);

    QRect startRect_;
    std::function<void()> cancel_;
    bool started_ = false;
    Answer last_ = Answer::Continue;
};

// Starts a library drag from a pane: fills the drag state, runs the drag
// (effect copy) and clears the state afterwards.  The document, when given,
// is told that a library drag began (not for media) and that it ended.
Qt::DropAction StartLibraryDrag(QWidget* source, CTDocument* document, int kind, const std::vector<int>& ids,
                                const QRect& itemRectGlobal, const IDragDropRender* item);
