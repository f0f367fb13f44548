/*
 * Builds a one-caption document with a live editor and gives the tests short helpers to drive it
 * and read the result. SetUp installs the skin, options and project as process-wide state before
 * it creates the caption and the editor, and TearDown takes them away again. A test calls start()
 * first, then press() or type(), and reads back through describe(), history() and lastKind().
 */
#pragma once

#include "model/ModelFixtures.h"

#include "commands/CCommandHistory.h"
#include "commands/CaptionCommands.h"
#include "common/TempDir.h"
#include "core/COptions.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "model/CCaptionOptions.h"
#include "text/CCaptionEditWnd.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

// A document with one caption element and its editor in a shown window,
// the caption options in a private settings store.
struct CaptionEditorFixture : ::testing::Test {
    // Stays the first member: members are built in this order and destroyed in reverse, so the
    // temporary home is there before the options and outlasts them.
    TempHome home;
    COptions options{QStringLiteral("Software/Test/CaptionEditor")};
    DocumentFixture f;
    std::shared_ptr<CProject> project = std::make_shared<CProject>();
    std::shared_ptr<CTCaption> caption;
    QWidget window;
    // Belongs to window, its Qt parent, which deletes it.
    CCaptionEditWnd* editor = nullptr;
    // The values of captionOverHeight in the order they came; the last one is the current state.
    std::vector<int> overHeight;

    void SetUp() override
    {
        // The skin built beside the tests: colours, pictures, faces.
        CSkinResources::SetThemeFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        COptions::SetInstance(&options);
        CProject::SetCurrent(project);
        CTDocument::SetProjectCanvasValues({1920, 1080, 1.0f});
        {
            // The inner block ends the lock before the caption is created.
            auto lock = LockOptions<CCaptionOptions>();
            lock->fontName = QStringLiteral("DejaVu Sans");
            lock->fontSize = 64;
            lock->alignmentPreset = 1;
        }
        caption = std::static_pointer_cast<CTCaption>(CElementFactory::CreateCaptionElement(f.doc, f.track));
        caption->SetBeginTime(0);
        caption->SetEndTime(4);
        f.track->AddChild(caption);
        // 960 pixels of layout width: half the canvas, scale 2.
        editor = new CCaptionEditWnd(f.doc, &window);
        editor->setGeometry(0, 0, 960 + CCaptionEditWnd::kScrollBarWidth, 200);
        QObject::connect(editor, &CCaptionEditWnd::captionOverHeight, [this](int v) { overHeight.push_back(v); });
        window.resize(editor->size());
        window.show();
        window.activateWindow();
        // Focus decides whether the hint shows, so an inactive window would spoil the checks. A
        // fatal failure here makes the test framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // The history outlives the fixture, so its commands must go before the next test counts
        // its own.
        CCommandHistory::Release();
        CProject::SetCurrent(nullptr);
        COptions::SetInstance(nullptr);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
    CCommandHistory& history() { return CCommandHistory::GetInstance(); }
    CCaptionOptions& style() { return *LockOptions<CCaptionOptions>().Get(); }

    // Fills the caption, starts editing with the focus and puts the caret.
    void start(const QString& paragraphs, CaptionPlace place = {})
    {
        // "ab/cd" becomes "ab\r\ncd\r\n". Splitting an empty text still yields one part, so ""
        // gives one empty paragraph and "/" gives two.
        QString text;
        for (const QString& p : paragraphs.split(u'/'))
            text += p + QStringLiteral("\r\n");
        CCaptionInfo content;
        content.SetText(text);
        caption->SetCaptionContent(content);
        editor->StartEdit(caption, true);
        if (place.paragraph > 0) {
            editor->Caption()->SetCaret(place.paragraph, place.position);
            editor->Relayout();
        }
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        QKeyEvent event(QEvent::KeyPress, key, mods, text);
        // sendEvent returns after the editor has handled the event, so checks can follow at once.
        QApplication::sendEvent(editor, &event);
    }
    void type(const QString& text)
    {
        // Sends one key event per UTF-16 unit, with key 0, so only the text counts.
        for (const QChar c : text)
            press(0, Qt::NoModifier, QString(c));
    }
    // The paragraphs joined by "/", selected characters in capitals.
    QString describe() const
    {
        // Only letters show their selection; a selected space or digit looks the same, and so does
        // a letter that is a capital already.
        QStringList out;
        for (const ParagraphPtr& p : editor->Caption()->Paragraphs()) {
            QString s;
            for (const CharacterPtr& c : p->Characters())
                s += c->selected ? c->text.toUpper() : c->text;
            out << s;
        }
        return out.join(u'/');
    }
    int lastKind()
    {
        auto* c = dynamic_cast<CCommandEditCaptionInfo*>(history().LastUndo().get());
        // The cast also gives null for a command of another class, so -1 means the last step is no
        // caption edit.
        return c ? c->EditKind() : -1;
    }
    static QString artifact(const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/text");
        QDir().mkpath(folder);
        return folder + u'/' + name;
    }
};
