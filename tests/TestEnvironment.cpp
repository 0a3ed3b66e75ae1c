// Linked into every test program, so that one started by hand behaves as under CTest: it finds
// the source tree and the build it comes from (and the build's archive reader), and the window tests run on Qt's
// offscreen platform and need no display. A value already in the environment wins, so that QT_QPA_PLATFORM=xcb shows
// the windows of a test.
#include <cstdlib>

namespace {

void setUnlessGiven(const char* name, const char* value)
{
    const char* given = std::getenv(name);
    if (given != nullptr && *given != '\0')
        return;
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

struct TestEnvironment {
    TestEnvironment()
    {
        setUnlessGiven("VELTRANE_SOURCE_DIR", VELTRANE_TEST_SOURCE_DIR);
        setUnlessGiven("VELTRANE_BINARY_DIR", VELTRANE_TEST_BINARY_DIR);
#if defined(VELTRANE_TEST_UNPACK)
        setUnlessGiven("VELTRANE_UNPACK", VELTRANE_TEST_UNPACK);
#endif
#if defined(VELTRANE_TEST_OFFSCREEN)
        setUnlessGiven("QT_QPA_PLATFORM", "offscreen");
#endif
    }
};

const TestEnvironment environment;

} // namespace
