/*
 * Finds the places where a module of a source tree uses a module listed after it. The order is
 * read from the foreach(module ...) loop in the top CMakeLists.txt, and a module's position there
 * is its rank. CheckLayers then walks each module's folder and compares ranks for the libraries
 * named in CMake files and for the folders named in #include lines. It works on the text alone;
 * nothing is configured or compiled. If the order cannot be read, the report carries an error and
 * no violations.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {

namespace {

// Reads the bytes unchanged, so carriage returns stay in and are taken off later by splitLines. A
// file that cannot be opened gives an empty string.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Line n of the file is element n - 1. A final newline adds no empty line: "a\r\nb\n" gives a and
// b.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// One word of a CMake command's arguments and the line it was written on.
struct Word {
    std::string text;
    int line = 0;
};
// For foreach(module a b) the name is foreach and the arguments are module, a and b.
struct Command {
    std::string name; // lower case
    std::vector<Word> args;
};

// The commands of a CMake file: comments dropped, quotes taken off,
// nested parentheses kept inside one command.
std::vector<Command> parseCMake(const std::string& text)
{
    std::vector<Command> commands;
    std::size_t i = 0;
    int line = 1;
    // Moves the shared position and line count together. A comment is skipped only up to its
    // newline, which the next turn of the loop then counts. Outside quoted text this is the one
    // place that passes newlines, so line stays right for every word.
    auto skipBlanksAndComments = [&] {
        while (i < text.size()) {
            if (text[i] == '\n') {
                ++line;
                ++i;
            } else if (std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            } else if (text[i] == '#') {
                while (i < text.size() && text[i] != '\n')
                    ++i;
            } else {
                break;
            }
        }
    };
    while (i < text.size()) {
        skipBlanksAndComments();
        std::size_t start = i;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
            ++i;
        if (i == start) {
            // Steps over a character that cannot start a name; without this the loop would stay on
            // it forever.
            if (i < text.size())
                ++i;
            continue;
        }
        Command c;
        c.name = text.substr(start, i - start);
        std::transform(c.name.begin(), c.name.end(), c.name.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        skipBlanksAndComments();
        // A name with no parenthesis after it is not a command and is dropped.
        if (i >= text.size() || text[i] != '(')
            continue;
        ++i;
        // Inner parentheses only change the depth and are not stored, so if(A AND (B OR C)) has
        // the arguments A, AND, B, OR, C. A command still open at the end of the text is kept with
        // the words found so far.
        int depth = 1;
        while (i < text.size() && depth > 0) {
            skipBlanksAndComments();
            if (i >= text.size())
                break;
            const char ch = text[i];
            if (ch == '(') {
                ++depth;
                ++i;
            } else if (ch == ')') {
                --depth;
                ++i;
            } else if (ch == '"') {
                std::string word;
                // Taken before the loop, because a quoted text may run over several lines and
                // should be reported where it opens.
                const int at = line;
                for (++i; i < text.size() && text[i] != '"'; ++i) {
                    if (text[i] == '\n')
                        ++line;
                    word += text[i];
                }
                ++i;
                c.args.push_back({word, at});
            } else {
                std::string word;
                // Always takes at least one character, as the cases above have dealt with each one
                // that would stop it. The characters of ${NAME} pass through, so a reference stays
                // one word for linksOf.
                while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '('
                       && text[i] != ')' && text[i] != '#' && text[i] != '"')
                    word += text[i++];
                c.args.push_back({word, line});
            }
        }
        commands.push_back(std::move(c));
    }
    return commands;
}

// The libraries named in the CMake files of one module folder, with the
// line each name was written on.  Variables set, appended to or looped
// over in the same file are expanded; conditions are not evaluated, so a
// library linked only sometimes still counts.
struct Link {
    std::string library;
    std::string file;
    int line = 0;
};

std::vector<Link> linksOf(const fs::path& cmakeFile, const std::string& relative)
{
    std::vector<Link> links;
    // The words keep the line they were written on, so a library that arrives through a variable
    // is reported at its set or list line, not where the variable is used.
    std::map<std::string, std::vector<Word>> variables;
    auto expand = [&](const std::vector<Word>& words, std::size_t from) {
        std::vector<Word> out;
        static const std::regex reference(R"(^\$\{([A-Za-z0-9_]+)\}$)");
        for (std::size_t k = from; k < words.size(); ++k) {
            std::smatch m;
            // Only a word that is a reference as a whole is replaced; a mixed word such as
            // lib_${X} stays as it is, and an unknown variable gives nothing. Values are expanded
            // when stored, so one pass is enough for variables built from others.
            if (std::regex_match(words[k].text, m, reference)) {
                auto it = variables.find(m[1].str());
                if (it != variables.end())
                    out.insert(out.end(), it->second.begin(), it->second.end());
            } else {
                out.push_back(words[k]);
            }
        }
        return out;
    };
    for (const Command& c : parseCMake(readText(cmakeFile))) {
        if (c.args.empty())
            continue;
        if (c.name == "set") {
            // The right side is expanded from the old value, so set(X ${X} b) adds b to what X
            // held.
            variables[c.args[0].text] = expand(c.args, 1);
        } else if (c.name == "list" && c.args.size() >= 2 && c.args[0].text == "APPEND") {
            auto more = expand(c.args, 2);
            auto& v = variables[c.args[1].text];
            v.insert(v.end(), more.begin(), more.end());
        } else if (c.name == "foreach") {
            // The loop body is scanned only once, so the variable stands for all its items
            // together: foreach(lib a b) with a link to ${lib} yields both a and b.
            variables[c.args[0].text] = expand(c.args, 1);
        } else if (c.name == "target_link_libraries") {
            // Starts at 1 to pass over the target's name. Words such as PUBLIC are collected too,
            // but they drop out in CheckLayers unless a module has that name.
            for (const Word& w : expand(c.args, 1))
                links.push_back({w.text, relative, w.line});
        } else if (c.name == "velmora_module" || c.name == "velmora_plugin") {
            // Only the words after DEPS, PRIVATE_DEPS or LIBS name libraries;
            // SUBDIRS names folders, which may share a module's name.
            bool libraries = false;
            // The flag holds from one keyword to the next: velmora_module(x SUBDIRS a DEPS b)
            // yields b but not a.
            for (const Word& w : expand(c.args, 1)) {
                if (w.text == "DEPS" || w.text == "PRIVATE_DEPS" || w.text == "LIBS")
                    libraries = true;
                else if (w.text == "SUBDIRS" || w.text == "SOURCES" || w.text == "DIR" || w.text == "SHARED")
                    libraries = false;
                else if (libraries)
                    links.push_back({w.text, relative, w.line});
            }
        }
    }
    return links;
}

bool isSource(const fs::path& path)
{
    static const std::set<std::string> extensions{".h", ".hpp", ".hh", ".cpp", ".cc", ".cxx", ".c", ".inl"};
    return extensions.count(path.extension().string()) != 0;
}

// The generic form uses forward slashes on every platform, so reports read the same everywhere.
std::string relativeName(const fs::path& path, const fs::path& src)
{
    return fs::relative(path, src).generic_string();
}

} // namespace

Report CheckLayers(const fs::path& src)
{
    Report report;
    const fs::path top = src / "CMakeLists.txt";
    if (!fs::exists(top)) {
        report.error = top.string() + " does not exist";
        return report;
    }
    for (const Command& c : parseCMake(readText(top)))
        if (c.name == "foreach" && c.args.size() > 1 && c.args[0].text == "module") {
            for (std::size_t k = 1; k < c.args.size(); ++k)
                report.order.push_back(c.args[k].text);
            // Only the first such loop gives the order; later ones are not looked at.
            break;
        }
    if (report.order.empty()) {
        report.error = top.string() + " has no foreach(module ...) loop giving the module order";
        return report;
    }
    std::map<std::string, std::size_t> rank;
    // emplace leaves an existing entry alone, so a name listed twice keeps its earlier rank.
    for (std::size_t k = 0; k < report.order.size(); ++k)
        rank.emplace(report.order[k], k);

    // Captures the folder before the first slash: "gfx/Pixels.h" gives gfx, while <vector> and
    // "Pixels.h" do not match. The # must come first on the line apart from blanks, so an include
    // behind // is not counted.
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([A-Za-z0-9_]+)/)");
    for (const std::string& module : report.order) {
        const fs::path folder = src / module;
        // A listed module without a folder has nothing to check and is no error.
        if (!fs::is_directory(folder))
            continue;
        const std::size_t own = rank[module];
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        // The directory iterator promises no order; sorting makes the violations come out in the
        // same sequence on each run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            if (file.filename() == "CMakeLists.txt") {
                for (const Link& link : linksOf(file, relativeName(file, src))) {
                    auto it = rank.find(link.library);
                    // Names outside the list, such as external libraries, are ignored, and so are
                    // the module itself and those before it. With the order core, gfx, ui, gfx may
                    // link core (0 <= 1) but not ui (2 > 1).
                    if (it == rank.end() || it->second <= own)
                        continue;
                    // The file is read again to quote the line as it was written, since the parsed
                    // words no longer hold it. Link lines count from 1, hence the - 1 below.
                    const std::vector<std::string> lines = splitLines(readText(file));
                    const std::string text = link.line >= 1 && std::size_t(link.line) <= lines.size()
                                                 ? lines[std::size_t(link.line) - 1]
                                                 : std::string();
                    report.violations.push_back(
                        {link.file, link.line, text, module + " links " + link.library + ", listed after it"});
                }
                continue;
            }
            if (!isSource(file))
                continue;
            const std::vector<std::string> lines = splitLines(readText(file));
            for (std::size_t n = 0; n < lines.size(); ++n) {
                std::smatch m;
                if (!std::regex_search(lines[n], m, include))
                    continue;
                auto it = rank.find(m[1].str());
                if (it == rank.end() || it->second <= own)
                    continue;
                // n counts from 0 and reported lines from 1. The same rank rule applies here as
                // for links.
                report.violations.push_back({relativeName(file, src), int(n + 1), lines[n],
                                             module + " includes " + it->first + ", listed after it"});
            }
        }
    }
    return report;
}

// Gives one line of the form gfx/a.cpp:12: gfx includes ui, listed after it: followed by the
// quoted source line.
std::string FormatViolation(const Violation& v)
{
    return v.file + ":" + std::to_string(v.line) + ": " + v.reason + ": " + v.text;
}

} // namespace layers
