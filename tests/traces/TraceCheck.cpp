/*
 * Finds diagnostics in C++ source text that report a failure without a proper log level, by
 * scanning characters and not by parsing. The text is first stripped of comments and then of the
 * contents of its literals. Both steps keep the length and the line breaks, so one position is
 * valid in every copy: calls are looked up in the barest copy, their messages read from the one
 * that still has its literals. FailureTraces() joins the results of several searches in line
 * order, and FailureTracesUnder() does this for each source file of a folder.
 */
#include "TraceCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

namespace traces {

namespace {

// The cast is needed because isalnum is undefined for the negative values a plain char can have.
bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments blanked (line breaks kept), so that positions
// and line numbers stay those of the file.
std::string withoutComments(const std::string& text)
{
    std::string out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (size_t i = 0; i < out.size(); ++i) {
        // At the last character next is '\0', so no comment start or end is seen there and out[i +
        // 1] is not written past the end.
        const char c = out[i], next = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/')
                state = Line;
            else if (c == '/' && next == '*')
                state = Block;
            else if (c == '"')
                state = String;
            else if (c == '\'')
                state = Char;
            if (state == Line || state == Block) {
                out[i] = ' ';
                out[i + 1] = ' ';
                ++i;
            }
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case String:
        case Char:
            // Skips the escaped character, so that \" does not end the string. Literals are
            // tracked at all because a // inside one, as in a web address, starts no comment.
            if (c == '\\')
                ++i;
            else if ((state == String && c == '"') || (state == Char && c == '\''))
                state = Code;
            break;
        }
    }
    return out;
}

// From the opening parenthesis at `open`: the string literals up to the
// matching closing one, joined.
std::string literalsOfCall(const std::string& code, size_t open)
{
    std::string literals;
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            // Literals are appended without a separator, so "not " "saved" over two lines reads as
            // "not saved". Parentheses inside them are passed over here and do not change the
            // depth.
            for (++i; i < code.size() && code[i] != '"'; ++i) {
                if (code[i] == '\\' && i + 1 < code.size())
                    ++i;
                literals += code[i];
            }
        } else if (c == '\'') {
            for (++i; i < code.size() && code[i] != '\''; ++i)
                if (code[i] == '\\')
                    ++i;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        }
    }
    return literals;
}

bool saysSomethingWentWrong(std::string message)
{
    // Works on its own copy in lower case, so "Cannot open" matches "cannot". The words are found
    // anywhere in the text, also inside longer words.
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"failed", "fails", "failure", "cannot", "can't", "could not", "unable", "refused",
                             "not saved"})
        if (message.find(word) != std::string::npos)
            return true;
    return false;
}

// The code with its string and character literals blanked too, so that
// braces and words inside them count for nothing.
std::string withoutLiterals(const std::string& code)
{
    // Expects comments to be blanked already: an apostrophe in a comment, as in "don't", would be
    // taken for the start of a literal. The quotes themselves stay.
    std::string out = code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char quote = out[i];
        if (quote != '"' && quote != '\'')
            continue;
        for (++i; i < out.size() && out[i] != quote; ++i) {
            // Blanks the backslash and moves on to the escaped character, so an escaped quote does
            // not end the literal. A line break after a backslash is kept for the line count.
            if (out[i] == '\\' && i + 1 < out.size())
                out[i++] = ' ';
            if (out[i] != '\n')
                out[i] = ' ';
        }
    }
    return out;
}

// For every position, whether it lies inside a catch block.
std::vector<bool> insideCatch(const std::string& bare)
{
    std::vector<bool> inside(bare.size(), false);
    std::vector<bool> blocks; // for each open brace, whether it opens a catch block
    // The number of catch blocks open at this point. A plain block inside a catch leaves it
    // unchanged, so code nested deeper still counts as inside.
    int catches = 0;
    for (size_t i = 0; i < bare.size(); ++i) {
        if (bare[i] == '{') {
            // "catch (...) {": the words before the brace's parenthesis.
            size_t j = i;
            while (j > 0 && std::isspace(static_cast<unsigned char>(bare[j - 1])))
                --j;
            bool isCatch = false;
            // Without a closing parenthesis before the brace it cannot be a catch block; "else {"
            // or "try {" end here.
            if (j > 0 && bare[j - 1] == ')') {
                int depth = 0;
                size_t k = j;
                while (k > 0) {
                    --k;
                    if (bare[k] == ')')
                        ++depth;
                    else if (bare[k] == '(' && --depth == 0)
                        break;
                }
                while (k > 0 && std::isspace(static_cast<unsigned char>(bare[k - 1])))
                    --k;
                // k stands just behind the word before the parenthesis. The character before those
                // five letters must not belong to a name, so "mycatch (x) {" is no catch.
                isCatch = k >= 5 && bare.compare(k - 5, 5, "catch") == 0 && (k == 5 || !isIdentifier(bare[k - 6]));
            }
            blocks.push_back(isCatch);
            catches += isCatch;
        } else if (bare[i] == '}' && !blocks.empty()) {
            catches -= blocks.back();
            blocks.pop_back();
        }
        // Set after the count has changed, so a catch block's opening brace is inside and its
        // closing brace is not.
        inside[i] = catches > 0;
    }
    return inside;
}

// From the call's opening parenthesis: where its statement ends.
size_t endOfCall(const std::string& bare, size_t open)
{
    // Gives the position just after the matching parenthesis, or the end of the text if there is
    // none. It needs the bare text, where a parenthesis in a message is blanked.
    int depth = 0;
    for (size_t i = open; i < bare.size(); ++i) {
        if (bare[i] == '(')
            ++depth;
        else if (bare[i] == ')' && --depth == 0)
            return i + 1;
    }
    return bare.size();
}

bool failingReturnFollows(const std::string& bare, size_t end)
{
    // Only semicolons and white space may stand between the call and the return. A closing brace
    // ends the search, so "trace(x); } return false;" does not count.
    size_t i = end;
    while (i < bare.size() && (bare[i] == ';' || std::isspace(static_cast<unsigned char>(bare[i]))))
        ++i;
    static const char* const kReturns[] = {"return false;", "return nullptr;", "return {};", "return std::nullopt;",
                                           "return -1;", "return CDIBRef();", "return pimage::CDIBRef();"};
    // The return must match character for character. At the end of the text i equals bare.size(),
    // which compare allows and which matches nothing.
    for (const char* r : kReturns)
        if (bare.compare(i, std::char_traits<char>::length(r), r) == 0)
            return true;
    return false;
}

// Every place the name stands as a call of its own: not part of a longer
// name, not a member (".trace(", "->trace(") and not a declaration.
template <typename Fn>
void forEachCall(const std::string& bare, const std::string& name, Fn fn)
{
    for (size_t at = bare.find(name); at != std::string::npos; at = bare.find(name, at + name.size())) {
        if (at > 0 && (isIdentifier(bare[at - 1]) || bare[at - 1] == '.' || bare[at - 1] == '>'))
            continue;
        // Keeps a search for "trace" from stopping at "traceCurrentException(", which has a search
        // of its own.
        if (isIdentifier(name.back()) && at + name.size() < bare.size() && isIdentifier(bare[at + name.size()]))
            continue;
        size_t open = at + name.size();
        while (open < bare.size() && (bare[open] == ' ' || bare[open] == '\t'))
            ++open;
        if (open >= bare.size() || bare[open] != '(')
            continue;
        // "void trace(const QString& text)": a declaration, not a call.
        size_t before = at;
        while (before > 0 && bare[before - 1] == ' ')
            --before;
        if (before >= 4 && bare.compare(before - 4, 4, "void") == 0)
            continue;
        fn(at, open);
    }
}

} // namespace

std::vector<Finding> FailureTraces(const std::string& text, const std::string& file)
{
    std::vector<Finding> found;
    // The order matters: literals can only be told apart once comments are gone, and braces only
    // counted once literals are blank.
    const std::string code = withoutComments(text);
    const std::string bare = withoutLiterals(code);
    const std::vector<bool> catches = insideCatch(bare);
    // Lines count from 1: the line breaks before the position, plus one.
    auto lineOf = [&](size_t at) { return int(std::count(code.begin(), code.begin() + std::ptrdiff_t(at), '\n')) + 1; };

    // The debug roads: the log's own, Qt's, the core's DebugPrint, the
    // capture library's Trace and the stderr-only trace the parts outside
    // had before they got the host's log hook.
    for (const char* debug : {"trace", "qDebug", "qInfo", "logAt", "DebugPrint", "Trace", "traceCurrentException"}) {
        const std::string name = debug;
        // logAt( is a debug line only at that level.
        const bool levelled = name == "logAt";
        forEachCall(bare, name, [&](size_t at, size_t open) {
            // The level has to follow the parenthesis directly; calls at other levels are left
            // out.
            if (levelled && bare.compare(open + 1, 15, "LogLevel::Debug") != 0)
                return;
            const std::string message = literalsOfCall(code, open);
            // The first reason that holds is the one reported. A trace of "open failed" inside a
            // catch block is listed for its words, not for its place.
            const char* why = saysSomethingWentWrong(message)                ? kWords
                              : catches[at]                                  ? kCatch
                              : failingReturnFollows(bare, endOfCall(bare, open)) ? kFailingReturn
                                                                             : nullptr;
            if (why)
                found.push_back({file, lineOf(at), message, why});
        });
    }
    // Reported whatever they say and wherever they stand, unlike the debug calls above.
    for (const char* unlevelled : {"qWarning", "qCritical"})
        forEachCall(bare, unlevelled,
                    [&](size_t at, size_t open) { found.push_back({file, lineOf(at), literalsOfCall(code, open), kNoLevel}); });
    for (const char* stream : {"fprintf", "fputs", "fwrite", "vfprintf"})
        forEachCall(bare, stream, [&](size_t at, size_t open) {
            const size_t end = endOfCall(bare, open);
            // Searched in the bare arguments, so a message that merely mentions stderr does not
            // count.
            if (bare.substr(open, end - open).find("stderr") != std::string::npos)
                found.push_back({file, lineOf(at), literalsOfCall(code, open), kNoLevel});
        });
    // The system call on the standard error's descriptor, as a thread that
    // ends the process at once writes.
    forEachCall(bare, "write", [&](size_t at, size_t open) {
        size_t arg = open + 1;
        while (arg < bare.size() && std::isspace(static_cast<unsigned char>(bare[arg])))
            ++arg;
        for (const std::string_view fd : {std::string_view("2"), std::string_view("STDERR_FILENO")}) {
            size_t after = arg + fd.size();
            while (after < bare.size() && std::isspace(static_cast<unsigned char>(bare[after])))
                ++after;
            // The descriptor must be the whole first argument: in write(25, ...) a 5 and not a
            // comma follows the 2, so it is passed over.
            if (bare.compare(arg, fd.size(), fd) == 0 && after < bare.size() && bare[after] == ',')
                found.push_back({file, lineOf(at), literalsOfCall(code, open), kNoLevel});
        }
    });
    // A stream has no argument list to read a message from, so the message stays empty. The step
    // of 9 is the length of the name.
    for (size_t at = bare.find("std::cerr"); at != std::string::npos; at = bare.find("std::cerr", at + 9))
        found.push_back({file, lineOf(at), std::string(), kNoLevel});
    // Each search above runs through the whole text, so the findings come grouped by name and not
    // by line. The order of two findings on one line is not fixed.
    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return found;
}

std::vector<Finding> FailureTracesUnder(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting makes the result the same on every run.
    std::sort(files.begin(), files.end());
    std::vector<Finding> found;
    for (const std::filesystem::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The path is made relative to the root and written with forward slashes, so a finding
        // reads the same on every platform and wherever the folder lies.
        std::vector<Finding> more =
            FailureTraces(text.str(), std::filesystem::relative(path, root).generic_string());
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

} // namespace traces
