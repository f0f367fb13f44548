#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class CMoGroupComboBox;
class CMoStatic;

// The "Type:" row above a grid: a combo of categories with their counts,
// the default category first, the rest after a line, sorted by name.
class CMoCategorySelectWnd : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        int id = 0;
        QString name;
        int count = 0;
        int group = 0;
    };
    static constexpr int kDefaultId = 0;

    explicit CMoCategorySelectWnd(QWidget* parent = nullptr);

    void Clear();
    void AddCategory(const Entry& entry);
    // Selects the first entry of that id; nothing for an unknown id.
    void SelectCategory(int id, bool notify);
    // The id of the entry whose line is selected; 0 when none matches.
    int GetSelectedCategory() const;
    const std::vector<Entry>& Entries() const { return entries_; }
    CMoGroupComboBox* Combo() const { return combo_; }
    // The combo's lines in their order.
    QStringList Lines() const;

    static QString LineText(const Entry& entry);

signals:
    void categoryChanged(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CMoStatic* label_ = nullptr;
    CMoGroupComboBox* combo_ = nullptr;
    std::vector<Entry> entries_;
};
