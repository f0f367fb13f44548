/*
 * Sets up what the text tests share: a document with one text element, a text box bound to it, a
 * parent widget that logs the box's messages and an observer that passes content changes on. A
 * test calls Bind to start from known content, drives the box with Key and Type, and reads the
 * result from the element's style or the caret positions. The document notifies the forwarder,
 * which calls back into the box, so an edit or undo made elsewhere reaches it too. Base setup has
 * to run first and base teardown after the local detaching, because the document comes from there.
 */
#pragma once

#include "commands/CommandFixture.h"

#include "common/TempDir.h"
#include "core/COptions.h"
#include "document/CElementFactory.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTText.h"
#include "platform/MessageEvent.h"
#include "text/CTextEditWnd.h"
#include "text/TextEditMessages.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QUrl>
#include <QWidget>

// The built theme's pictures and colours, for the panes and dialogs.
struct SkinLoaded {
    SkinLoaded()
    {
        // Theme and colours are process-wide, so they are reset before loading as well as in the
        // destructor; otherwise one test could start with another's state.
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        // The path is relative to the test executable, so the working directory does not matter.
        CSkinResources::SetThemeFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
    }
    ~SkinLoaded()
    {
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
};

// Stands in for the desktop's URL opener.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Nothing is opened; the address is only stored for a test to look at.
    void open(const QUrl& url) { opened.push_back(url); }
};

// A pane stand-in: records the box's messages.
struct MessageParent : QWidget {
    std::vector<unsigned> ids;
    std::intptr_t lastScrollL = 0;
    // Message events are logged and end here with true; every other event keeps QWidget's normal
    // handling. Only the newest scroll message's lParam is kept, while ids grows with each
    // message.
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(e);
            ids.push_back(m->id());
            if (m->id() == WM_TEXTEDIT_SCROLL_TO)
                lastScrollL = m->lParam();
            return true;
        }
        return QWidget::event(e);
    }
    int count(unsigned id) const { return int(std::count(ids.begin(), ids.end(), id)); }
};

// Hands notification 6 to the box, as the pane does.
struct ContentForwarder : CObserver {
    CTextEditWnd* box = nullptr;
    int calls = 0;
    void Notify(CObservable*, CObserverNotificationData* d) override
    {
        if (d->code == Notification::TextContentChanged && box) {
            ++calls;
            // The payload is handed over with value2 ahead of value1, so keep this order when
            // changing either side.
            box->OnTextContentChanged(d->value2, d->value1, d->extra);
        }
    }
};

// A document with one text element made by the element factory, and the
// text box bound to it inside a recording parent.
struct TextBoxFixture : CommandFixture {
    TempHome home;
    COptions options;
    MessageParent parent;
    CTextEditWnd* box = nullptr;
    ContentForwarder forwarder;
    std::shared_ptr<CTText> text;

    void SetUp() override
    {
        // The options are installed before the box is built, and the forwarder is attached before
        // Bind makes the first element.
        CommandFixture::SetUp();
        COptions::SetInstance(&options);
        parent.resize(600, 200);
        box = new CTextEditWnd(&parent);
        box->setGeometry(0, 0, 600, 200);
        parent.show();
        forwarder.box = box;
        doc->Attach(&forwarder);
        Bind(QString());
    }
    void TearDown() override
    {
        doc->Detach(&forwarder);
        CommandFixture::TearDown();
        // The global pointer refers to a member of this fixture, so it must be dropped before the
        // fixture is destroyed.
        COptions::SetInstance(nullptr);
    }
    // A new element with content (one Arial run of size 100, white).
    void Bind(const QString& content)
    {
        // Rebinding first takes the old element off the track, so the fixture's track holds one
        // text of its own at a time.
        if (text)
            f.track->RemoveChild(text);
        auto style = std::make_shared<CTextStyleData>();
        if (!content.isEmpty())
            style->InsertText(0, content, QStringLiteral("Arial"), 0xFFFFFF, 100, 100, 100, 0, 0, 0, 0);
        style->editFrameWidth = 400;
        style->editFrameHeight = 120;
        style->horizontal = 1;
        style->xScale = style->yScale = 1;
        style->opacity = 100;
        text = std::dynamic_pointer_cast<CTText>(CElementFactory::CreateTextElement(doc, f.track, style));
        text->SetBeginTime(0);
        text->SetEndTime(10);
        f.track->AddChild(text);
        box->BindElement(text);
        // Clearing both lists lets a test count only the undo steps of its own edits.
        history.ClearUndoList();
        history.ClearRedoList();
        Reset();
    }
    // This is the element's live style, looked up on each call. Writing through it changes the
    // element directly, without a command or a notification.
    CTextStyleData& style() const { return *text->GetController()->GetTextProperty()->GetStyle(); }
    QString content() const { return style().content; }
    // The parameter text hides the member of the same name. Only a press is sent, and sendEvent
    // returns after the box has handled it.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(box, &press);
    }
    // The key code comes from the upper-case letter while the text keeps its case: 'a' is sent as
    // code 0x41, which is Qt::Key_A, with the text "a". A newline becomes Return with "\r".
    void Type(const QString& s)
    {
        for (QChar c : s)
            Key(c == u'\n' ? Qt::Key_Return : int(c.toUpper().unicode()), Qt::NoModifier,
                c == u'\n' ? QStringLiteral("\r") : QString(c));
    }
    // Caret, anchor, active.
    std::array<int, 3> Positions() const { return {box->CaretIndex(), box->AnchorIndex(), box->ActiveIndex()}; }
    QString ArtifactFolder() const
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/text");
        QDir().mkpath(folder);
        return folder;
    }
};
