// What the program settles before any window exists: which first arguments ask for a text, and
// when there is no display to show the window on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StartUp.h"

namespace {

using startup::Request;

struct RequestCase {
    std::vector<const char*> arguments; // after the program's name
    Request expected;
};

Request requestFor(const std::vector<const char*>& arguments)
{
    std::vector<const char*> argv{"veltrane"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(nullptr);
    return startup::requestFor(static_cast<int>(argv.size() - 1), argv.data());
}

void expectRequests(const std::vector<RequestCase>& cases)
{
    for (const RequestCase& c : cases) {
        std::string shown;
        for (const char* a : c.arguments)
            shown += std::string(" '") + a + "'";
        EXPECT_EQ(requestFor(c.arguments), c.expected) << "arguments:" << shown;
    }
}

TEST(StartRequest, OnlyTheExactWordAsFirstArgumentAsksForAText)
{
    const std::vector<RequestCase> cases{
        {{}, Request::Window},
        {{"--help"}, Request::Help},
        {{"--version"}, Request::Version},
        {{"--help", "game.trd"}, Request::Help},
        // The first argument is the image; what follows it is ignored, options included.
        {{"game.trd", "--help"}, Request::Window},
        {{"game.trd", "--version"}, Request::Window},
        // Names that merely look like the options are images.
        {{"./--help"}, Request::Window},
        {{"--help.trd"}, Request::Window},
        {{"--HELP"}, Request::Window},
        {{"--version=1"}, Request::Window},
        {{""}, Request::Window},
    };
    expectRequests(cases);
}

// -h is --help, as in the lister, and only as the whole first argument too.
TEST(StartRequest, ShortHelpAsksForTheUsageAsInTheLister)
{
    const std::vector<RequestCase> cases{
        {{"-h"}, Request::Help},     {{"-h", "game.trd"}, Request::Help}, {{"game.trd", "-h"}, Request::Window},
        {{"-H"}, Request::Window},   {{"-hv"}, Request::Window},          {{"-"}, Request::Window},
        {{"./-h"}, Request::Window},
    };
    expectRequests(cases);
}

TEST(StartRequest, TextsNameTheProgramAndItsVersion)
{
    EXPECT_EQ(startup::versionText(), std::string("veltrane ") + VELTRANE_VERSION +
                                          "\n"
                                          "Copyright (c) 2026 the Veltrane developers\n"
                                          "License: MIT <https://opensource.org/licenses/MIT>");
    const std::string help = startup::helpText();
    EXPECT_EQ(help.rfind("Usage: veltrane [IMAGE]\n", 0), 0u);
    EXPECT_NE(help.find("--help, -h"), std::string::npos);
    EXPECT_NE(help.find("--version"), std::string::npos);
    EXPECT_NE(help.find("./--help"), std::string::npos);
    EXPECT_EQ(help.back(), '\n');
}

struct DisplayCase {
    startup::DisplayEnvironment environment;
    std::vector<const char*> arguments;
    bool missing;
};

TEST(StartDisplay, MissingOnlyWhenNothingNamesADisplayOrAPlatform)
{
    const std::vector<DisplayCase> cases{
        {{}, {}, true},
        {{nullptr, "", "", ""}, {"game.trd"}, true}, // set but empty is no display
        {{nullptr, ":0", nullptr, nullptr}, {}, false},
        {{nullptr, nullptr, "wayland-0", nullptr}, {}, false},
        {{nullptr, nullptr, nullptr, "5"}, {}, false},
        {{"offscreen", nullptr, nullptr, nullptr}, {}, false},
        {{"", nullptr, nullptr, nullptr}, {}, true},
        // Qt takes a platform from the command line too, wherever it stands.
        {{}, {"-platform", "offscreen"}, false},
        {{}, {"game.trd", "--platform", "offscreen"}, false},
        {{}, {"-platformx"}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const DisplayCase& c = cases[i];
        std::vector<const char*> argv{"veltrane"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        argv.push_back(nullptr);
        const std::string line = startup::missingDisplay(c.environment, static_cast<int>(argv.size() - 1), argv.data());
        EXPECT_EQ(!line.empty(), c.missing) << "case " << i;
        if (!line.empty()) {
            EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, case " << i;
            EXPECT_EQ(line.rfind("veltrane: ", 0), 0u);
        }
    }
}

} // namespace
