#pragma once

#include "produce/ProduceRecords.h"

#include <QList>
#include <QPair>
#include <QWidget>

class IProduceDialogs;
class CMoGroupBox;
class CMoStatic;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The wizard's last page for an upload: the video's title, description and
// keywords, the YouTube category and private flag or the Vimeo privacy
// (with its password), the two share choices and the service's terms.
class CProduceUploadPage : public QWidget {
    Q_OBJECT
public:
    // Typing stops once the title holds this many characters, and the
    // description this many.
    static constexpr int kTitleLimit = 91;
    static constexpr int kDescriptionLimit = 5000;

    CProduceUploadPage(IProduceDialogs* dialogs, QWidget* parent = nullptr);

    // Fills the page for the service; the typed texts stay.
    void SetUploadKind(UploadKind kind);
    UploadKind Kind() const { return kind_; }
    // Checks the entries (the Vimeo password, the YouTube category, the
    // title, in that order) and fills the record; false keeps the page.
    bool CommitUploadInfo();
    const ProduceUploadInfo& UploadInfo() const { return info_; }

    // The category text: "id,name;" entries, in the combo's order.
    static QList<QPair<QString, QString>> ParseCategories(const QString& text);

    QLineEdit* TitleEdit() const { return title_; }
    QLineEdit* DescriptionEdit() const { return description_; }
    QLineEdit* KeywordsEdit() const { return keywords_; }
    QLineEdit* PasswordEdit() const { return password_; }
    QComboBox* Combo() const { return combo_; }
    QCheckBox* PrivateCheck() const { return private_; }
    QCheckBox* FacebookCheck() const { return facebook_; }
    QCheckBox* TwitterCheck() const { return twitter_; }
    QString TermsLink() const { return termsLink_; }

signals:
    // Enter belongs to the wizard.
    void wizardKey(int key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onComboChanged(int index);
    void fillCombo();

    IProduceDialogs* dialogs_;
    UploadKind kind_ = UploadKind::YouTube;
    QList<QPair<QString, QString>> categories_;
    QStringList privacyKeys_;
    int remembered_ = -1;
    ProduceUploadInfo info_;
    QString termsLink_;

    CMoGroupBox* group_ = nullptr;
    CMoStatic* titleLabel_ = nullptr;
    CMoStatic* descriptionLabel_ = nullptr;
    CMoStatic* keywordsLabel_ = nullptr;
    CMoStatic* comboLabel_ = nullptr;
    QLineEdit* title_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLineEdit* keywords_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* combo_ = nullptr;
    QCheckBox* private_ = nullptr;
    QCheckBox* facebook_ = nullptr;
    QCheckBox* twitter_ = nullptr;
    QLabel* terms_ = nullptr;
    QLabel* link_ = nullptr;
};
