/*
 * Checks how the exception in flight becomes text and a traced line, with keep as a sink that
 * collects lines in g_lines.
 */
#include "platform/Trace.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {
QStringList g_lines;
void keep(const QString& line)
{
    g_lines << line;
}
} // namespace

// A catch-all block still traces why it was entered.
TEST(Trace, ExceptionsAreTracedWithWhatTheySay)
{
    g_lines.clear();
    platform::setTraceSink(&keep);
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        platform::traceException(QStringLiteral("saving"));
    }
    try {
        // Not a std::exception, so there is no message to read.
        throw 7;
    } catch (...) {
        EXPECT_EQ(platform::currentExceptionText(), QStringLiteral("unknown exception"));
    }
    EXPECT_EQ(platform::currentExceptionText(), QStringLiteral("no exception"));
    // Removes the sink so later traces stay out of g_lines.
    platform::setTraceSink(nullptr);
    EXPECT_EQ(g_lines, QStringList{QStringLiteral("saving: disk on fire")});
}
