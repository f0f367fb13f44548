#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

// A thin bar of equally wide text buttons of which exactly one is current:
// a two- or three-way switch at the top of a pane.  Pressing another button
// makes it current and runs its handler.
class CModeSwitchBar : public QWidget {
    Q_OBJECT
public:
    enum Style : int { Underline = 0, Filled = 1 };
    struct ModeButton {
        int id = 0;
        QString text;
        std::function<void(int id)> handler;
        QRect rect;
    };

    explicit CModeSwitchBar(QWidget* parent = nullptr, int style = Underline);

    void AddButton(int id, const QString& text, std::function<void(int id)> handler);
    // Makes the button of that id current without running its handler.
    void SetCurrentId(int id);
    int CurrentId() const;
    int CurrentIndex() const { return current_; }
    const std::vector<ModeButton>& Buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutButtons();

    std::vector<ModeButton> buttons_;
    int current_ = 0;
    int style_;
};
