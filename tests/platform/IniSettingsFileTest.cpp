/*
 * Checks an INI serialiser and parser against QSettings by running both on the same data and
 * comparing results, so hardly any expected text is spelled out. The fixture turns a map into the
 * bytes QSettings writes, and bytes into the map QSettings reads, through files in a temporary
 * folder. One test compares written bytes and then has both readers take them in, one feeds both
 * readers awkward texts, and one sends maps through the pair under test and back. Parsed maps are
 * compared as text that names each value's type.
 */
#include "platform/IniSettingsFile.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::IniSettingsMap;
using platform::parseIniSettings;
using platform::serialiseIniSettings;

// QSettings is the reference: the store must write what it writes and read
// what it reads, since earlier builds and other programs use it on the same
// files.
namespace {

class IniSettingsFile : public ::testing::Test {
protected:
    // A new file name each time: QSettings keeps what it read of a file.
    QString freshPath() { return dir_.filePath(QStringLiteral("s%1.ini").arg(++serial_)); }

    // Gives an empty array if the file can't be opened, which then shows up as a mismatch in the
    // caller's comparison.
    QByteArray writtenByQSettings(const IniSettingsMap& map)
    {
        const QString path = freshPath();
        {
            QSettings s(path, QSettings::IniFormat);
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                s.setValue(it.key(), it.value());
            // setValue() only changes what is held in memory; a failure to write the file shows in
            // status() once sync() has tried it.
            s.sync();
            EXPECT_EQ(s.status(), QSettings::NoError);
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    IniSettingsMap readByQSettings(const QByteArray& text)
    {
        const QString path = freshPath();
        {
            // The block closes the file, and so flushes its buffer, before QSettings opens the
            // same path.
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        QSettings s(path, QSettings::IniFormat);
        IniSettingsMap map;
        // QSettings normalises slashes in the key it is asked for, so value("A/") would look up
        // "A" and pair the wrong value with the key.
        for (const QString& key : s.allKeys())
            if (!key.startsWith(u'/') && !key.endsWith(u'/') && !key.contains(QStringLiteral("//")))
                map.insert(key, s.value(key)); // the others no lookup reaches

        return map;
    }

    QTemporaryDir dir_;
    // Raised before use, so the first file of a test is s1.ini.
    int serial_ = 0;
};

// Readable text of a map for failure messages.
std::string describe(const IniSettingsMap& map)
{
    QString out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // A list is joined by hand, as toString() gives nothing for one with several entries.
        QString value = it.value().typeId() == QMetaType::QStringList ? it.value().toStringList().join(u'|')
                                                                      : it.value().toString();
        // The type name keeps the number 42 ("int:42") apart from the text "42" ("QString:42").
        // Percent-encoding keeps an entry on one line and shows control characters: "a\nb" under k
        // becomes "k=QString:a%0Ab".
        out += it.key() + u'=' + QString::fromLatin1(it.value().typeName() ? it.value().typeName() : "invalid")
            + u':' + value.toUtf8().toPercentEncoding(" :/|") + u'\n';
    }
    return out.toStdString();
}

// 128 characters, from NUL to 0x7F, appended one at a time because a C string would end at the
// NUL.
QString everyAsciiCharacter()
{
    QString s;
    for (char16_t c = 0; c < 0x80; ++c)
        s += QChar(c);
    return s;
}

// Maps of the shapes the store writes (tagged text in nested groups) and of
// those another program may have left in the file.
std::vector<std::pair<const char*, IniSettingsMap>> writeCases()
{
    // UTC, so that the written bytes don't depend on the machine's time zone.
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15, 16), Qt::UTC);
    // "store values" must stay first and hold only text, and "section names" must keep its name:
    // the round-trip test picks them out that way. Literals such as "\x01" "1" are split because a
    // hex escape swallows any hex digits after it. The byte array gives its length, 8, because it
    // starts with a NUL.
    return {
        {"store values",
         {{"Number", "dword:4294967295"},
          {"Text", QString::fromUtf8("sz:a;b, c = \"d\" % / \\ ünï\ncode [x]")},
          {"Empty", "sz:"},
          {"Blob", "hex:0001ff"},
          {"List", "list:/p/a%3Bb.vmpx;/p/c,d.vmpx"},
          {"Odd%2FName%5CHere", "sz:v"},
          {"%", "sz:unnamed"},
          {"Plugins/Cache/Count", "dword:3"},
          {"Plugins/Cache/Deeper/Still", "sz:x"},
          {"Plugins/Other", "sz:y"}}},
        {"every ASCII character",
         {{"all", everyAsciiCharacter()}, {"sz", "sz:" + everyAsciiCharacter()}, {"a b", "\x01" "1\t\x02" "f"}}},
        {"spaces and separators",
         {{"lead", " x"}, {"trail", "x "}, {"inner", "a b"}, {"semi", "a;b"}, {"eq", "a=b"}, {"comma", "a,b"}}},
        {"non-ASCII text and keys",
         {{QString::fromUtf8("ключ"), QString::fromUtf8("значение €")},
          {QString::fromUtf8("Gruppe ü/Schlüssel"), QString::fromUtf8("😀 \u00a0")}}},
        // Not stable: QSettings reads each of these sections as "General".
        {"section names",
         {{"General/k", "v"}, {"general/k", "v"}, {"GENERAL/k", "v"}, {"%General/k", "v"}, {"top", "v"}}},
        {"at signs", {{"at", "@x"}, {"atat", "@@x"}, {"atInvalid", "@Invalid()"}}},
        {"typed values",
         {{"bytes", QByteArray("\0\x01\x7f\x80\xff(a)", 8)},
          {"rect", QRect(-1, 2, 30, 40)},
          {"size", QSize(5, 6)},
          {"point", QPoint(-7, 8)},
          {"invalid", QVariant()},
          {"time", when},
          {"number", 42},
          {"real", 2.5}}},
        {"lists",
         {{"two", QStringList{"a", "b, c"}},
          {"emptyEntries", QStringList{"", "x", ""}},
          {"none", QStringList{}},
          {"quoted", QStringList{" lead", "trail ", "\"q\""}},
          {"typed", QVariantList{QByteArray("b"), QString("s"), QSize(1, 2)}}}},
    };
}

} // namespace

TEST_F(IniSettingsFile, WritesWhatQSettingsWrites)
{
    for (const auto& [name, map] : writeCases()) {
        SCOPED_TRACE(name);
        const QByteArray expected = writtenByQSettings(map);
        const QByteArray written = serialiseIniSettings(map);
        EXPECT_EQ(written, expected) << "ours:\n" << written.constData() << "\nQSettings:\n" << expected.constData();
        // Compares the two readers with each other, not with the input map: INI text drops some
        // types, so 42 comes back as the text "42" from both.
        EXPECT_EQ(describe(parseIniSettings(written)), describe(readByQSettings(written)));
    }
}

TEST_F(IniSettingsFile, ReadsWhatQSettingsReads)
{
    // Files edited by hand or written by other tools.
    const char* const texts[] = {
        "",
        "\xEF\xBB\xBF[General]\nk=v\n",
        "; a comment\n  [Section]  \n  key  =  value with spaces  \n;k2=hidden\nk3=a ; trailing comment\n",
        "[A]\r\nx=1\r\n[B]\r\ny=2\r\n[A]\r\nz=3\r\nx=4\r\n",
        "[A]\nlist=one, two,three , \"four, five\"\nempty=\nq=\"a\"b\"c\"\n",
        "[A]\ncont=first \\\nsecond\nquote=\"line\none\"\nnext=ok\n",
        "[A]\nhex=\\x41\\x4a\\x263a oct=\\101\\0x\nnamed=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\ \\q\n",
        "[general]\na=1\n[%General]\nb=2\n[%25x%U00FC]\nc%20d\\e=3\n",
        "[A]\n=novalue\nnoequals\n[]\nk=in general\n[Unclosed\nk=v\n",
        "[A]\nb=@ByteArray(\\0\\xff)\ns=@Size(1 2)\nr=@Rect(1 2 3 4)\np=@Point(5 6)\ni=@Invalid()\nat=@@x\n"
        "bad=@Rect(1 2)\nlist=@Size(1 2), x\nlist2=@@a, b\n",
        "[A]\ntrail=x\\t \nspace=\" \"  \nk = \"a\" , \"b\"\n",
        "[A]\nutf8=\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 \xe2\x82\xac\nlatin1key\xe9=v\n",
        "[A]\nk=\\x\nk2=\\\nk3=\\\r\nk4=v\\",
        "[A]\rold=mac\rk=\"unterminated, quote\n[B]\nk=v\n",
        "[A]\nk=\"a\" \"b\" c\nn=\"\xd0\xba, \xd0\xbb\"\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        // QByteArray(text) stops at the first NUL, so a text in the list can't contain one; "\\0"
        // there is a backslash and a zero.
        EXPECT_EQ(describe(parseIniSettings(QByteArray(text))), describe(readByQSettings(QByteArray(text))));
    }
}

TEST_F(IniSettingsFile, WhatItWritesReadsBackAsWritten)
{
    for (const auto& [name, map] : writeCases()) {
        SCOPED_TRACE(name);
        // Made a std::string because == on two char pointers would compare addresses.
        if (std::string(name) == "section names")
            continue;
        // The second text is compared, not the map, since 42 returns as "42" yet writes the same
        // line.
        const IniSettingsMap back = parseIniSettings(serialiseIniSettings(map));
        // A rewrite of what was read gives the same text.
        EXPECT_EQ(serialiseIniSettings(back), serialiseIniSettings(map));
    }
    // Text values keep their type, so here the maps themselves must be equal. The map is copied
    // because the vector it comes from is gone after this statement.
    const IniSettingsMap store = writeCases().front().second;
    EXPECT_EQ(parseIniSettings(serialiseIniSettings(store)), store);
}
