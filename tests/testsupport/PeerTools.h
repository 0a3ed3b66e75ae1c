#pragma once
// Running the peers' command-line tools (Debian's fuse-emulator-utils and zmakebas) from a
// GoogleTest test: finding them, quoting their arguments, and reading what they write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "ImageBuilders.h"

namespace testsupport {

// The tool's full path from PATH, or empty when it is not installed.
inline std::string findTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

// The text as one word for the shell.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

inline imagebuilders::Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return imagebuilders::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a command with its output into a file; the output, or nullopt and a failure of the test
// when the command failed.
inline std::optional<std::string> runTool(const std::string& command, const std::string& outputFile)
{
    const int status = std::system((command + " >" + quoted(outputFile) + " 2>&1").c_str());
    const imagebuilders::Bytes out = readFile(outputFile);
    if (status != 0) {
        ADD_FAILURE() << command << " failed: " << std::string(out.begin(), out.end());
        return std::nullopt;
    }
    return std::string(out.begin(), out.end());
}

} // namespace testsupport

// Declares `variable` as the tool's path, or skips the test when the tool is not installed.
#define REQUIRE_TOOL(variable, name, package)                                                                          \
    const std::string variable = testsupport::findTool(name);                                                          \
    if (variable.empty())                                                                                              \
    GTEST_SKIP() << name " is not installed here (Debian package " package ")"
