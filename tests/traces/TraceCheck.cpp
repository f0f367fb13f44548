#include "TraceCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace traces {

namespace {

bool isIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text with comments blanked (line breaks kept), so that positions
// and line numbers stay those of the file.
std::string withoutComments(const std::string& text)
{
    std::string out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (size_t i = 0; i < out.size(); ++i) {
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
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"failed", "fails", "failure", "cannot", "can't", "could not", "unable", "refused",
                             "not saved"})
        if (message.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

std::vector<Finding> FailureTraces(const std::string& text, const std::string& file)
{
    std::vector<Finding> found;
    const std::string code = withoutComments(text);
    const std::string name = "trace";
    for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + name.size())) {
        if (at > 0 && isIdentifier(code[at - 1]))
            continue;
        size_t open = at + name.size();
        while (open < code.size() && (code[open] == ' ' || code[open] == '\t'))
            ++open;
        if (open >= code.size() || code[open] != '(')
            continue;
        const std::string message = literalsOfCall(code, open);
        if (saysSomethingWentWrong(message))
            found.push_back({file, int(std::count(code.begin(), code.begin() + std::ptrdiff_t(at), '\n')) + 1,
                             message});
    }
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
    std::sort(files.begin(), files.end());
    std::vector<Finding> found;
    for (const std::filesystem::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<Finding> more =
            FailureTraces(text.str(), std::filesystem::relative(path, root).generic_string());
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

} // namespace traces
