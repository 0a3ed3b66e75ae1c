#pragma once
// Runs the built veltrane-ls as a child process and collects its exit status and both streams.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "ImageBuilders.h"

namespace clitest {

struct Run {
    bool exited = false; // false when the child died of a signal
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string listerPath()
{
    const char* binary = std::getenv("VELTRANE_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/bin/veltrane-ls";
}

inline std::string bundledSamples()
{
    const char* binary = std::getenv("VELTRANE_BINARY_DIR");
    return std::string(binary ? binary : ".") + "/samples";
}

inline std::string shellQuoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline Run exitOf(int raw)
{
    Run run;
#if !defined(_WIN32)
    run.exited = WIFEXITED(raw);
    run.status = run.exited ? WEXITSTATUS(raw) : -1;
#else
    run.exited = true;
    run.status = raw;
#endif
    return run;
}

// The lister's command line: the C locale keeps size texts at "1,024 KB" whatever the machine's
// language is; `prefix` runs it through another program (another user, for example).
inline std::string listerCommand(const std::vector<std::string>& args, const std::string& prefix = {})
{
    std::string command = "LC_ALL=C " + prefix + shellQuoted(listerPath());
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    return command;
}

// Runs the lister with both streams captured, or with standard output sent where `out` says.
inline Run runLister(const std::vector<std::string>& args, const std::string& prefix = {}, const std::string& out = {})
{
    imagebuilders::TempDir capture;
    const std::string command = listerCommand(args, prefix) + " >" +
                                (out.empty() ? shellQuoted(capture.file("out")) : out) + " 2>" +
                                shellQuoted(capture.file("err"));
    Run run = exitOf(std::system(command.c_str()));
    run.out = slurp(capture.file("out"));
    run.err = slurp(capture.file("err"));
    return run;
}

} // namespace clitest
