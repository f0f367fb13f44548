/*
 * Runs traces::FailureTraces over short snippets of C++ held in strings and compares the lines of
 * the calls it reports with the lines expected. The first three tests each cover another ground
 * for a report: the words of the message, the place of the call in the code, and a write that
 * carries no level. Each table mixes texts that must be reported with near misses that must not,
 * and one or two findings are then checked for the reason they give. The last test turns the same
 * check on the real source tree and fails for each finding that its table of exemptions does not
 * cover.
 */
#include "TraceCheck.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// One snippet and what the check must say about it. The name is printed when the row fails.
struct Case {
    const char* name;
    const char* text;
    // Counted from 1, one entry per finding in the order reported: two calls on one line give {1,
    // 1}, and an empty list means that nothing may be reported.
    std::vector<int> lines; // of the calls found
};

// Keeps just the line of each finding, so comparing the result checks count and order together but
// not the reason. The file name handed in is a placeholder that no row looks at.
std::vector<int> linesFound(const char* text)
{
    std::vector<int> lines;
    for (const traces::Finding& f : traces::FailureTraces(text, "f.cpp"))
        lines.push_back(f.line);
    return lines;
}

} // namespace

TEST(TraceCheck, FindsDebugLinesThatSaySomethingWentWrong)
{
    const Case cases[] = {
        {"a failure on one line", "platform::trace(QStringLiteral(\"the save failed: %1\").arg(why));\n", {1}},
        {"the message on the next lines",
         "int x;\n    platform::trace(\n        QStringLiteral(\"recorder: the settings could \"\n"
         "                       \"not be saved at exit\"));\n",
         {2}},
        {"a name of its own", "trace (QString(\"Cannot read %1\"));\n", {1}},
        {"refused, in any case", "platform::trace(QStringLiteral(\"Refused a hand-over\"));", {1}},
        {"Qt's debug and info lines", "qDebug(\"could not halve\"); qInfo(\"unable to\");", {1, 1}},
        {"the levelled call at its debug level", "logAt(LogLevel::Debug, QStringLiteral(\"open failed\"));", {1}},
        {"the log's own calls",
         "platform::traceWarning(QStringLiteral(\"failed\"));\ntraceFailure(\"cannot\");\n"
         "logAt(LogLevel::Warning, QStringLiteral(\"failed\"));\n",
         {}},
        {"other names ending in trace", "backtrace(\"failed\"); myTrace(\"failed\"); x.trace_(\"failed\");", {}},
        {"a member of the same name", "log.trace(\"failed\"); log->trace(\"failed\");", {}},
        {"a neutral trace", "platform::trace(QStringLiteral(\"decoded %1 frames\").arg(n));", {}},
        {"commented out", "// platform::trace(\"failed\");\n/* trace(\"cannot\") */ int y;\n", {}},
        {"the words after the call", "platform::trace(QStringLiteral(\"done\")); show(\"failed\");", {}},
        {"quotes and parentheses inside the text",
         "platform::trace(QStringLiteral(\"a \\\"(quoted)\\\" step\") + f(')')); trace(\"x) not saved\");", {1}},
        {"the declaration", "void trace(const QString& text);\ninline void trace(const QString& t) {}\n", {}},
        {"the core's and the capture library's debug lines",
         "DebugPrint(QStringLiteral(\"load failed\"));\nvorcap::Trace(\"%s cannot start\", what);\n"
         "Trace(\"recorder ready\");\n",
         {1, 2}},
        {"the capture library's levelled lines", "TraceWarning(\"failed\"); vorcap::TraceFailure(\"cannot\");", {}},
        {"the old stderr-only trace of the parts outside",
         "try { f(); } catch (...) {\n  outside::traceCurrentException(\"decoding a page\");\n}\n", {2}},
        {"the levelled lines of the parts outside",
         "try { f(); } catch (...) {\n  outside::traceCaughtFailure(\"decoding a page\");\n}\n"
         "outside::plainLog(outside::PlainLogWarning, \"cannot\");\n",
         {}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one has failed.
    for (const Case& c : cases)
        EXPECT_EQ(linesFound(c.text), c.lines) << c.name;
    // Checks the other fields of a finding: the path comes back as it was handed in, and the two
    // literals arrive as one message without quotes.
    const std::vector<traces::Finding> one =
        traces::FailureTraces("platform::trace(QStringLiteral(\"open \" \"failed\"));", "a/b.cpp");
    // Must stop the test here, since one[0] below would read past the end of an empty vector.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].file, "a/b.cpp");
    EXPECT_EQ(one[0].message, "open failed");
    // Compares the characters, not the pointers, so the reason need not be the very same string
    // object.
    EXPECT_STREQ(one[0].why.c_str(), traces::kWords);
}

// Words miss a failure told in other words ("is left out", "does not
// open"); where the line stands does not.
TEST(TraceCheck, FindsDebugLinesOnAFailurePathWhateverTheirWords)
{
    const Case cases[] = {
        {"in a catch block",
         "try { run(); } catch (const std::exception& ex) {\n    platform::trace(QStringLiteral(\"left out: %1\"));\n}\n",
         {2}},
        {"in a block inside a catch block",
         "} catch (...) {\n  if (x) {\n    trace(QStringLiteral(\"dropped\"));\n  }\n}\n", {3}},
        {"after the catch block", "try { a(); } catch (...) { b(); }\ntrace(QStringLiteral(\"went on\"));\n", {}},
        {"a brace inside a string in the catch block",
         "} catch (...) { trace(QStringLiteral(\"}\")); }\ntrace(QStringLiteral(\"after\"));\n", {1}},
        {"before a failing return",
         "if (!f) {\n  trace(QStringLiteral(\"the file does not open\"));\n  return false;\n}\n"
         "if (!g) { trace(QStringLiteral(\"no picture\")); return {}; }\n"
         "if (!h) { trace(QStringLiteral(\"no value\"));\n return std::nullopt; }\n"
         "if (!i) { trace(QStringLiteral(\"no image\")); return CDIBRef(); }\n",
         {2, 5, 6, 8}},
        {"before a return of a result", "trace(QStringLiteral(\"done\"));\nreturn true;\n", {}},
        {"before a plain return", "trace(QStringLiteral(\"nothing to do\"));\nreturn;\n", {}},
        {"a catch that is a name only", "int catches = 0; if (catches) { trace(QStringLiteral(\"n\")); }\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesFound(c.text), c.lines) << c.name;
    // Picks rows by position, 0 for the catch block and 4 for the failing return, so a row added
    // before them shifts what is tested. at(0) throws if nothing was found, which fails the test
    // instead of reading past the end.
    EXPECT_STREQ(traces::FailureTraces(cases[0].text, "f.cpp").at(0).why.c_str(), traces::kCatch);
    EXPECT_STREQ(traces::FailureTraces(cases[4].text, "f.cpp").at(0).why.c_str(), traces::kFailingReturn);
}

TEST(TraceCheck, FindsWritesThatCarryNoLevel)
{
    // For write the first argument decides: 2 and STDERR_FILENO count, also with spaces around
    // them, while 20 must not be taken for 2. A member function such as file.write(2, x) is no
    // write to a descriptor, and fprintf or fputs count only when stderr is their stream.
    const Case cases[] = {
        {"Qt's warning and critical lines", "qWarning(\"a\");\nqCritical(\"b\");\n", {1, 2}},
        {"straight to stderr",
         "std::fprintf(stderr, \"x\\n\");\nfputs(\"y\", stderr);\nstd::cerr << \"z\";\n", {1, 2, 3}},
        {"the standard error's descriptor",
         "static const char said[] = \"ended\\n\";\n::write(2, said, sizeof said - 1);\n"
         "write( STDERR_FILENO , said, 6);\n",
         {2, 3}},
        {"to another stream", "std::fprintf(out, \"x\\n\"); fputs(\"y\", file);", {}},
        {"another descriptor or a member",
         "::write(fd, said, 6); ::write(20, b, 1); ::write(g_pipe[1], &b, 1); file.write(2, x);", {}},
        {"a word in a string", "show(\"qWarning(\"); show(\"stderr\");", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesFound(c.text), c.lines) << c.name;
    // The message "a" says nothing of a failure, so the missing level is the one ground left.
    EXPECT_STREQ(traces::FailureTraces("qWarning(\"a\");", "f.cpp").at(0).why.c_str(), traces::kNoLevel);
}

// What went wrong is written to the always-on log at its level, with its
// reason, not only to the developers' stderr.
TEST(TraceCheck, EveryFailureInTheSourcesReachesTheLog)
{
    // Where stderr is the road, each for its reason: writes that carry no
    // level.  The parts that link nothing of ours (the plug-ins, the
    // decoder's helper, the lens library) have none: their failures reach
    // the host's log through the hook it hands over.
    const struct {
        // Compared with the start of a finding's path, so paths must be relative to the scanned
        // folder. An entry ending in a slash covers all below that folder.
        std::string_view prefix;
        // Exempts this one kind of finding: a failure told by a debug line in the same file still
        // fails the test.
        const char* why;
        // For the reader of the table; the loop below does not use it.
        const char* reason;
    } kStderrIsTheRoad[] = {
        {"platform/Trace.cpp", traces::kNoLevel, "the developers' stream itself"},
        {"platform/ProgramLog.cpp", traces::kNoLevel,
         "the log cannot write its own failures to itself, and a forced end's last words go to both"},
        {"platform/CrashHandler.cpp", traces::kNoLevel, "a crashing process has no log writer left"},
        {"outside/PlainTrace.h", traces::kNoLevel,
         "the developers' switch of the parts outside; their warnings and failures go to the host's log hook too"},
        {"capture/VorcapTrace.cpp", traces::kNoLevel,
         "the capture library's developer switch; its warnings and failures go to the recorder's log hook too"},
        {"recorder/main/RecorderMain.cpp", traces::kNoLevel, "refusals to start before there is a display or a log"},
        {"uicontrols/artwork/", traces::kNoLevel, "a program of the build, whose stderr is the build's log"},
        {"produce/artwork/", traces::kNoLevel, "a program of the build"},
        {"library/clips/LibraryClipArt.cpp", traces::kNoLevel, "a program of the build"},
        {"composition/sound/SnapshotSoundArt.cpp", traces::kNoLevel, "a program of the build"},
    };
    const std::vector<traces::Finding> found = traces::FailureTracesUnder(VELMORA_SOURCE_DIR);
    for (const traces::Finding& f : found) {
        // One matching row is enough, and it must match in both reason and path. substr cuts a
        // path shorter than the prefix to what there is, which then compares unequal.
        bool allowed = false;
        for (const auto& road : kStderrIsTheRoad)
            allowed |= f.why == road.why && std::string_view(f.file).substr(0, road.prefix.size()) == road.prefix;
        // ADD_FAILURE carries on, so one run lists every offending call with its file and line.
        if (!allowed)
            ADD_FAILURE() << f.file << ":" << f.line << ": \"" << f.message << "\": " << f.why
                          << "; use traceWarning or traceFailure";
    }
}
