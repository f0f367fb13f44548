#pragma once

#include "produce/ProduceDialogs.h"

#include <QStringList>

// Answers every question with the same word and keeps what was said.
struct FakeProduceDialogs : IProduceDialogs {
    bool answer = true;
    QString picked;
    QStringList warnings, questions, dimensions;
    void Warn(QWidget*, const QString& text) override { warnings << text; }
    bool AskYesNo(QWidget*, const QString& text) override
    {
        questions << text;
        return answer;
    }
    QString PickFolder(QWidget*, const QString&) override { return picked; }
    bool ConfirmDimensions(QWidget*, const QString& canvas, const QString& chosen) override
    {
        dimensions << canvas + QLatin1Char('|') + chosen;
        return answer;
    }
};
