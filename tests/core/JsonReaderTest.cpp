/*
 * Checks that the JSON readers turn down malformed, oversized or over-nested input by returning
 * false with a reason, not by an exception. The tests go outward in layers: text in memory first,
 * then files in a temporary home, then the loader that also writes a trace line. Reasons are
 * compared by their opening words, so the rest of a message may change freely. The last test
 * redirects the process-wide trace sink into a shared list and has to take it out again.
 */
#include "common/TempDir.h"
#include "core/FileHelpers.h"
#include "core/JsonReader.h"
#include "platform/Trace.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <json/json.h>

#include <string>

namespace {

// Gives brackets with nothing inside: nested(3, '[', ']') is "[[[]]]", valid JSON exactly 3 levels
// deep.
std::string nested(int depth, char open, char close)
{
    return std::string(std::size_t(depth), open) + std::string(std::size_t(depth), close);
}

struct RefusedCase {
    const char* label;
    std::string text;
    JsonReadLimits limits;
    const char* reasonStart;
};

} // namespace

TEST(JsonReader, RefusesWithTheReasonAndNeverThrows)
{
    JsonReadLimits small;
    small.maxBytes = 8;
    JsonReadLimits shallow;
    shallow.maxDepth = 3;
    JsonReadLimits preset;
    preset.maxDepth = 64;
    // The 200 objects are left unclosed, so this text is also incomplete; the expected reason is
    // still the depth.
    std::string objects;
    for (int i = 0; i < 200; ++i)
        objects += "{\"a\":";
    const RefusedCase cases[] = {
        // jsoncpp throws past its stack limit instead of returning false.
        {"70 arrays in a preset", nested(70, '[', ']'), preset, "nested too deeply"},
        {"arrays past the default", nested(101, '[', ']'), {}, "nested too deeply"},
        {"objects past the default", objects, {}, "nested too deeply"},
        {"past a caller's depth", nested(5, '[', ']'), shallow, "nested too deeply"},
        {"past a caller's size", R"({"a": "longer"})", small, "too large"},
        {"truncated", R"({"a": )", {}, "syntax error"},
        {"empty", "", {}, "syntax error"},
        {"not JSON", "\x89PNG\r\n", {}, "syntax error"},
    };
    for (const RefusedCase& c : cases) {
        // The string value is a marker: a refused read must leave the caller's root as it was.
        Json::Value root("untouched");
        std::string reason;
        bool ok = true;
        EXPECT_NO_THROW(ok = ReadJsonText(c.text, root, reason, c.limits)) << c.label;
        EXPECT_FALSE(ok) << c.label;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // "begins with".
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << c.label << ": " << reason;
        EXPECT_EQ(root, Json::Value("untouched")) << c.label;
    }
}

TEST(JsonReader, ReadsWhatIsWithinTheLimits)
{
    JsonReadLimits shallow;
    shallow.maxDepth = 3;
    Json::Value root;
    // A successful read has to clear a reason left from an earlier call.
    std::string reason = "stale";
    // Three levels under a limit of 3 pass, so maxDepth is the deepest level still accepted.
    ASSERT_TRUE(ReadJsonText(nested(3, '[', ']'), root, reason, shallow)) << reason;
    EXPECT_TRUE(reason.empty());
    ASSERT_TRUE(ReadJsonText(R"({"a": [1, 2], /* comment */ "b": "c"})", root, reason)) << reason;
    EXPECT_EQ(root["a"].size(), 2u);
    EXPECT_EQ(root["b"].asString(), "c");
}

TEST(JsonReader, FileReasonsSayWhyTheFileWasRefused)
{
    TempHome home;
    ASSERT_TRUE(writeTestFile(home.file("deep.json"), QByteArray(nested(200, '[', ']').c_str())));
    ASSERT_TRUE(writeTestFile(home.file("big.json"), QByteArray(R"({"a": "0123456789"})")));
    JsonReadLimits small;
    // big.json holds 19 bytes, well past this limit, though its JSON is valid.
    small.maxBytes = 10;
    Json::Value root;
    std::string reason;
    EXPECT_FALSE(ReadJsonFile(home.file("missing.json"), root, reason));
    EXPECT_EQ(reason.rfind("cannot be read", 0), 0u) << reason;
    EXPECT_FALSE(ReadJsonFile(home.file(""), root, reason)); // a folder
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(ReadJsonFile(home.file("big.json"), root, reason, small));
    EXPECT_EQ(reason.rfind("too large", 0), 0u) << reason;
    EXPECT_FALSE(ReadJsonFile(home.file("deep.json"), root, reason));
    EXPECT_EQ(reason.rfind("nested too deeply", 0), 0u) << reason;
}

namespace {
QStringList g_traced;
void collect(const QString& line) { g_traced << line; }
} // namespace

// Pack manifests, library contents and behaviour and overlay presets all
// come through here: a damaged one is refused and named in the log.
TEST(JsonReader, LoadJsonFileNamesTheRefusedFileInTheLog)
{
    TempHome home;
    const QString path = home.file("pack.json");
    // One level more than jsoncpp's default stack limit of 1000.
    ASSERT_TRUE(writeTestFile(path, QByteArray(nested(1001, '[', ']').c_str())));
    g_traced.clear();
    platform::setTraceSink(&collect);
    Json::Value root;
    std::string reason;
    bool ok = true;
    EXPECT_NO_THROW(ok = LoadJsonFile(path, &root, &reason));
    // The sink comes out before the checks, because a failing ASSERT leaves the test at once and
    // would keep it installed.
    platform::setTraceSink(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(reason.rfind("nested too deeply", 0), 0u) << reason;
    ASSERT_EQ(g_traced.size(), 1);
    EXPECT_TRUE(g_traced[0].contains(path)) << g_traced[0].toStdString();
    EXPECT_TRUE(g_traced[0].contains(QStringLiteral("nested too deeply"))) << g_traced[0].toStdString();
}
