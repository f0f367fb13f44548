#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QRect>
#include <QString>

#include <vector>

class CMediaInfo;
class CMoGroupBox;
class CMoStatic;
class QPushButton;

// The read-only facts of one decoded media bin item in a modal dialog: a
// group per aspect (source, video, audio, image) of label and value rows.
// The three kinds share this base; they differ only in their rows.
class CMediaDetailsDialog : public CCustomBaseDlg {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString value;
        int top = 0;          // in 96-DPI units below the title strip
        int labelRight = 120;
        bool visible = true;
    };
    struct Group {
        QString title;
        int top = 0, bottom = 0;
        std::vector<Row> rows;
    };

    // The item is not owned; the opener keeps it alive while the dialog runs.
    void SetItem(const CMediaInfo* item) { item_ = item; }

    const std::vector<Group>& groups() const { return groups_; }
    CMoGroupBox* groupBox(int i) const { return boxes_[size_t(i)]; }
    CMoStatic* labelStatic(int group, int row) const;
    CMoStatic* valueStatic(int group, int row) const;
    QPushButton* okButton() const { return ok_; }
    QSize DesignSize() const { return {designWidth_, designHeight_}; }

    // The value texts, shared by the kinds.
    static QString FileSizeText(std::uint64_t bytes);
    static QString ChannelsText(int channels);
    static QString ColorsText(int bitDepth);
    static QString KbpsText(int bitRate);

protected:
    CMediaDetailsDialog(int designHeight, QWidget* parent);
    // The kind's groups and rows for the item.
    virtual std::vector<Group> FillGroups() const = 0;
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    void LayoutControls();
    // The source group's rows common to all kinds.
    Group SourceGroup(bool withDuration, int bottom) const;

    const CMediaInfo* item_ = nullptr;
    int designWidth_ = 480;
    int designHeight_;
    int okTop_ = 0;

private:
    std::vector<Group> groups_;
    std::vector<CMoGroupBox*> boxes_;
    std::vector<std::vector<std::pair<CMoStatic*, CMoStatic*>>> statics_;
    QPushButton* ok_ = nullptr;
};

class CVideoDetailsDialog : public CMediaDetailsDialog {
    Q_OBJECT
public:
    explicit CVideoDetailsDialog(QWidget* parent = nullptr) : CMediaDetailsDialog(440, parent) {}

protected:
    std::vector<Group> FillGroups() const override;
};

class CAudioDetailsDialog : public CMediaDetailsDialog {
    Q_OBJECT
public:
    explicit CAudioDetailsDialog(QWidget* parent = nullptr) : CMediaDetailsDialog(310, parent) {}

protected:
    std::vector<Group> FillGroups() const override;
};

class CImageDetailsDialog : public CMediaDetailsDialog {
    Q_OBJECT
public:
    explicit CImageDetailsDialog(QWidget* parent = nullptr) : CMediaDetailsDialog(265, parent) {}

protected:
    std::vector<Group> FillGroups() const override;
};
