/*
 * Runs CheckLayers over scratch folders in the system's temporary directory and compares the
 * violations it reports. One test copies the program's own sources, expects no violation, then
 * adds a single upward include and afterwards a single upward link. The other builds a tiny tree
 * of three modules for each row of a table and counts what is reported. Both write their files
 * first and check afterwards, since a check reads what is on disk at that moment.
 */
#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// A folder of the test's own, removed afterwards.
struct ScratchFolder {
    ScratchFolder()
    {
        std::random_device seed;
        // The random number keeps runs that share the temporary directory apart.
        path = fs::temp_directory_path() / ("velmora-layers-" + std::to_string(seed()));
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        // The overload with an error code does not throw. A destructor is noexcept by default, so
        // an exception from a failed removal would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    void write(const std::string& name, const std::string& text) const
    {
        // An ofstream creates no folders, so a name such as "a/sub/x.cpp" needs its parents made
        // first.
        fs::create_directories((path / name).parent_path());
        // Replaces whatever the file held. The temporary stream is closed at the end of the
        // statement, so a check on the next line already sees the text.
        std::ofstream(path / name, std::ios::binary) << text;
    }
    void append(const std::string& name, const std::string& text) const
    {
        std::ofstream(path / name, std::ios::binary | std::ios::app) << text;
    }
    fs::path path;
};

std::vector<std::string> Formatted(const layers::Report& report)
{
    std::vector<std::string> out;
    for (const layers::Violation& v : report.violations)
        out.push_back(layers::FormatViolation(v));
    return out;
}

// The program's sources as they are, but for what a case adds.
void CopySources(const fs::path& from, const fs::path& to)
{
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path p = entry.path();
        const std::string ext = p.extension().string();
        if (p.filename() != "CMakeLists.txt" && ext != ".h" && ext != ".cpp")
            continue;
        // The path below the source folder is kept, because its first part is the module a file
        // belongs to.
        const fs::path target = to / fs::relative(p, from);
        fs::create_directories(target.parent_path());
        // Throws if the target exists, so the destination has to start out without these files.
        fs::copy_file(p, target);
    }
}

} // namespace

TEST(Layers, TheProgramsSourcesFollowTheOrderAndOneAddedUpwardIncludeOrLinkIsNamed)
{
    ScratchFolder copy;
    CopySources(VELMORA_SOURCE_DIR, copy.path);
    const layers::Report clean = layers::CheckLayers(copy.path);
    ASSERT_TRUE(clean.error.empty()) << clean.error;
    // Comparing the formatted lines instead of a count makes a failure print the includes and
    // links at fault.
    EXPECT_EQ(Formatted(clean), std::vector<std::string>{});
    ASSERT_FALSE(clean.order.empty());
    EXPECT_EQ(clean.order.front(), "outside");

    // The number the appended line will get: a file of 3 lines gives "4". This relies on the file
    // ending in a newline, otherwise the new text would join its last line.
    const std::string lines = [&] {
        std::ifstream in(copy.path / "model/CTDocument.cpp");
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            ++n;
        return std::to_string(n + 1);
    }();
    copy.append("model/CTDocument.cpp", "#include \"app/CMontaroFrame.h\"\n");
    EXPECT_EQ(Formatted(layers::CheckLayers(copy.path)),
              std::vector<std::string>{"model/CTDocument.cpp:" + lines
                                       + ": model includes app, listed after it: #include \"app/CMontaroFrame.h\""});

    // Emptying the file takes the appended include away again, so the link is the one violation
    // left to find.
    copy.write("model/CTDocument.cpp", "");
    // The call is split over two lines on purpose: the reported text must be the line that names
    // the library, not the one that opens the call.
    copy.append("model/CMakeLists.txt", "target_link_libraries(model PRIVATE\n  timeline)\n");
    const layers::Report linked = layers::CheckLayers(copy.path);
    ASSERT_EQ(linked.violations.size(), 1u) << testing::PrintToString(Formatted(linked));
    EXPECT_EQ(linked.violations[0].file, "model/CMakeLists.txt");
    EXPECT_EQ(linked.violations[0].text, "  timeline)");
    EXPECT_EQ(linked.violations[0].reason, "model links timeline, listed after it");
}

// A small tree of three modules, a below b below c.
TEST(Layers, WhatCountsAsAnIncludeOrALink)
{
    struct Case {
        const char* what;
        const char* file;
        const char* text;
        int violations;
    };
    // In each row the last number is how many violations are expected. Names outside the order,
    // such as core, x or json, add none: "DEPS core c" in module a counts 1, for c alone.
    const Case cases[] = {
        {"a quoted include up", "a/x.cpp", "#include \"c/y.h\"\n", 1},
        {"an angled include up", "a/x.h", "#include <b/y.h>\n", 1},
        {"spaces around the hash", "a/sub/x.cpp", "  #  include \"c/y.h\"\n", 1},
        {"an include down", "c/x.cpp", "#include \"a/y.h\"\n#include \"b/z.h\"\n", 0},
        {"an include of its own module", "b/x.cpp", "#include \"b/y.h\"\n", 0},
        {"a folder that is no module", "a/x.cpp", "#include <json/json.h>\n#include \"y.h\"\n", 0},
        {"a commented-out include", "a/x.cpp", "// #include \"c/y.h\"\n", 0},
        {"a link up", "a/CMakeLists.txt", "velmora_module(a DEPS core c)\n", 1},
        {"a link up through a variable", "a/CMakeLists.txt", "set(deps x)\nlist(APPEND deps b)\nvelmora_module(a DEPS ${deps})\n", 1},
        {"a link up through a loop", "a/CMakeLists.txt",
         "foreach(o c)\n  if(TARGET ${o})\n    list(APPEND d ${o})\n  endif()\nendforeach()\ntarget_link_libraries(a PUBLIC ${d})\n", 1},
        {"a plug-in's libraries", "a/sub/CMakeLists.txt", "velmora_plugin(p f SOURCES p.cpp LIBS b)\n", 1},
        {"a subfolder named like a module", "a/CMakeLists.txt", "velmora_module(a SUBDIRS c DEPS x)\n", 0},
        {"a module named in a comment", "a/CMakeLists.txt", "# links c one day\nvelmora_module(a) # c\n", 0},
        {"a link down", "c/CMakeLists.txt", "velmora_module(c DEPS a b)\ntarget_link_libraries(tool PRIVATE c)\n", 0},
    };
    for (const Case& c : cases) {
        // A new tree for each row, so no file of an earlier case is counted again.
        ScratchFolder tree;
        // The module list runs over a line break, so c is known as a module only if the loop is
        // read across lines.
        tree.write("CMakeLists.txt", "foreach(module a b\n  c)\n  add_subdirectory(${module})\nendforeach()\n");
        for (const char* m : {"a", "b", "c"})
            tree.write(std::string(m) + "/keep.h", "#pragma once\n");
        tree.write(c.file, c.text);
        const layers::Report report = layers::CheckLayers(tree.path);
        EXPECT_TRUE(report.error.empty()) << c.what;
        EXPECT_EQ(int(report.violations.size()), c.violations)
            << c.what << ": " << testing::PrintToString(Formatted(report));
    }

    // A lone add_subdirectory without the loop gives no order, which must be an error and not a
    // result without violations.
    ScratchFolder empty;
    empty.write("CMakeLists.txt", "add_subdirectory(a)\n");
    EXPECT_NE(layers::CheckLayers(empty.path).error, "") << "no order to check against";
}
