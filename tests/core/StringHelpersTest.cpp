/*
 * Checks the string helpers on literal input: padding labels to tab columns, converting between
 * QString and UTF-8, filling a fixed UTF-16 buffer from a code page, and cutting a path down to
 * its folder. The UTF-8 test runs as a chain, where the bytes made by the first conversion are
 * measured and then read back. The lengths these conversions return include the terminating NUL,
 * so 0 is free to mean failure.
 */
#include "core/StringHelpers.h"

#include <gtest/gtest.h>

TEST(StringHelpers, TooltipColumns)
{
    // Widths go up to the next multiple of 8 and leave room for at least one tab: 12 gives 16, and
    // 8, already a multiple, also moves on to 16.
    EXPECT_EQ(MaxLabelColumnWidth({5, 12, 7}), 16);
    EXPECT_EQ(MaxLabelColumnWidth({8}), 16);
    EXPECT_EQ(MaxLabelColumnWidth({0}), 8);
    EXPECT_EQ(MaxLabelColumnWidth({}), 0);
    // Five characters need two tabs, to 8 and then to 16, while the eight of "Duration" need one.
    EXPECT_EQ(PadLabelToColumn(QStringLiteral("Width"), 16), QStringLiteral("Width\t\t"));
    EXPECT_EQ(PadLabelToColumn(QStringLiteral("Duration"), 16), QStringLiteral("Duration\t"));
    EXPECT_EQ(PadLabelToColumn(QStringLiteral("A very long label"), 8), QStringLiteral("A very long label"));
}

TEST(StringHelpers, Utf8RoundTrips)
{
    const QString text = QString::fromUtf8("Größe – 日本語 😀");
    QByteArray utf8;
    const int bytes = WideToUtf8(text, &utf8);
    EXPECT_EQ(bytes, utf8.size() + 1);
    EXPECT_EQ(utf8, QByteArray("Größe – 日本語 😀"));

    const int length = MeasureUtf8ToWide(utf8.constData());
    EXPECT_EQ(length, text.size() + 1);
    QString back = QStringLiteral("untouched");
    // One unit less than measured leaves no room for the NUL.
    EXPECT_EQ(Utf8ToWide(utf8.constData(), &back, length - 1), 0); // too short
    EXPECT_EQ(back, QStringLiteral("untouched"));
    EXPECT_EQ(Utf8ToWide(utf8.constData(), &back, length), length);
    EXPECT_EQ(back, text);

    // Conversion stops at the first NUL; an empty text still has its terminator.
    EXPECT_EQ(WideToUtf8(QStringView(u"ab\0cd", 5), &utf8), 3);
    EXPECT_EQ(utf8, QByteArray("ab"));
    EXPECT_EQ(WideToUtf8(QString(), &utf8), 1);
    EXPECT_EQ(WideToUtf8(text, nullptr), 0);
    EXPECT_EQ(MeasureUtf8ToWide(nullptr), 0);
    // Broken sequences become replacement characters, never a crash.
    EXPECT_EQ(MeasureUtf8ToWide("a\xff\xfe" "b"), 5);
}

TEST(StringHelpers, MultiByteToWideBuffer)
{
    char16_t buffer[8];
    EXPECT_EQ(MultiByteToWideBuffer(buffer, "caf\xc3\xa9", 8, kCodePageUtf8), buffer);
    EXPECT_EQ(QString::fromUtf16(buffer), QString::fromUtf8("café"));
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this input
    // tells the two code pages apart.
    EXPECT_EQ(MultiByteToWideBuffer(buffer, "\x80\xe9", 8, kCodePageWindows1252), buffer);
    EXPECT_EQ(QString::fromUtf16(buffer), QString::fromUtf8("€é"));
    EXPECT_EQ(MultiByteToWideBuffer(buffer, "\xe9", 8, kCodePageLatin1), buffer);
    EXPECT_EQ(buffer[0], u'\u00e9');

    EXPECT_EQ(MultiByteToWideBuffer(buffer, "far too long text", 8, kCodePageUtf8), nullptr);
    EXPECT_EQ(buffer[0], u'\0'); // a failed conversion leaves an empty string
    // Without this reset the buffer would still be empty from the call before, and the check below
    // would prove nothing.
    buffer[0] = u'x';
    EXPECT_EQ(MultiByteToWideBuffer(buffer, "abc", 8, 12345), nullptr);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(MultiByteToWideBuffer(nullptr, "abc", 8, kCodePageUtf8), nullptr);
    EXPECT_EQ(MultiByteToWideBuffer(buffer, nullptr, 8, kCodePageUtf8), nullptr);
}

TEST(StringHelpers, FolderPart)
{
    EXPECT_EQ(GetFolderPart(QStringLiteral("/media/clip.mp4")), QStringLiteral("/media"));
    // The result is what stands before the last forward slash, which is nothing for the root; a
    // name without one comes back whole, and a backslash does not count.
    EXPECT_EQ(GetFolderPart(QStringLiteral("/")), QString());
    EXPECT_EQ(GetFolderPart(QStringLiteral("clip.mp4")), QStringLiteral("clip.mp4"));
    EXPECT_EQ(GetFolderPart(QStringLiteral("a\\b.mp4")), QStringLiteral("a\\b.mp4"));
}
