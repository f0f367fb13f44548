/*
 * Builds the XML text of a settings document for tests: typed items are collected through chained
 * calls, and text() wraps them, in the order they were added, in the command envelope.
 */
#pragma once

#include "develop/settings/CDevelopParams.h"
#include "develop/settings/ReadDevelopSettings.h"

#include <QString>
#include <QStringList>

// A settings document of typed items, written as the stored documents are.
class SettingsDocument {
public:
    SettingsDocument& add(const char* type, const QString& id, const QString& text)
    {
        QString escaped = text;
        // The ampersand goes first: "a<b" becomes "a&lt;b", while the reverse order would escape
        // the new ampersand again and give "a&amp;lt;b".
        escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
        items_ << QStringLiteral("<%1 id=\"%2\">%3</%1>").arg(QLatin1String(type), id, escaped);
        return *this;
    }
    SettingsDocument& i(const QString& id, int v) { return add("int", id, QString::number(v)); }
    SettingsDocument& f(const QString& id, double v) { return add("float", id, QString::number(v, 'g', 17)); }
    SettingsDocument& s(const QString& id, const QString& v) { return add("string", id, v); }
    QString text() const
    {
        return QStringLiteral("<?xml version=\"1.0\"?><command><parameters>") + items_.join(QString())
               + QStringLiteral("</parameters></command>");
    }

private:
    QStringList items_;
};
