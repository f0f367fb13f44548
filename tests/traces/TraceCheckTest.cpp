#include "TraceCheck.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* text;
    std::vector<int> lines; // of the calls found
};

} // namespace

TEST(TraceCheck, FindsPlainTracesThatSaySomethingWentWrong)
{
    const Case cases[] = {
        {"a failure on one line", "platform::trace(QStringLiteral(\"the save failed: %1\").arg(why));\n", {1}},
        {"the message on the next lines",
         "int x;\n    platform::trace(\n        QStringLiteral(\"recorder: the settings could \"\n"
         "                       \"not be saved at exit\"));\n",
         {2}},
        {"a name of its own", "trace (QString(\"Cannot read %1\"));\n", {1}},
        {"refused, in any case", "platform::trace(QStringLiteral(\"Refused a hand-over\"));", {1}},
        {"the log's own calls", "platform::traceWarning(QStringLiteral(\"failed\"));\ntraceFailure(\"cannot\");\n", {}},
        {"other names ending in trace", "backtrace(\"failed\"); myTrace(\"failed\"); x.trace_(\"failed\");", {}},
        {"a neutral trace", "platform::trace(QStringLiteral(\"decoded %1 frames\").arg(n));", {}},
        {"commented out", "// platform::trace(\"failed\");\n/* trace(\"cannot\") */ int y;\n", {}},
        {"the words after the call", "platform::trace(QStringLiteral(\"done\")); show(\"failed\");", {}},
        {"quotes and parentheses inside the text",
         "platform::trace(QStringLiteral(\"a \\\"(quoted)\\\" step\") + f(')')); trace(\"x) not saved\");", {1}},
        {"the declaration", "void trace(const QString& text);\n", {}},
    };
    for (const Case& c : cases) {
        std::vector<int> lines;
        for (const traces::Finding& f : traces::FailureTraces(c.text, "f.cpp"))
            lines.push_back(f.line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
    const std::vector<traces::Finding> one =
        traces::FailureTraces("platform::trace(QStringLiteral(\"open \" \"failed\"));", "a/b.cpp");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].file, "a/b.cpp");
    EXPECT_EQ(one[0].message, "open failed");
}

// What went wrong is written to the always-on log with its reason, not
// only to the developers' trace.
TEST(TraceCheck, EveryFailureInTheSourcesReachesTheLog)
{
    const std::vector<traces::Finding> found = traces::FailureTracesUnder(VELMORA_SOURCE_DIR);
    for (const traces::Finding& f : found)
        ADD_FAILURE() << f.file << ":" << f.line << ": trace( says \"" << f.message
                      << "\"; use traceWarning or traceFailure";
}
