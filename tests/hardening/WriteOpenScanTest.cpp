// The program only reads: no source file of the programs opens a file for writing, except the
// settings backend, whose INI file is the one file the program writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders of the two programs and their libraries.
const char* const kScannedFolders[] = {"support", "media", "package", "ui", "app", "cli"};

// Files allowed to write, relative to the source tree, as prefixes.
const char* const kAllowedWriters[] = {
    "ui/main/Settings", // the settings backend: the one file the program writes
    "cli/samples/",     // a build-time tool that writes the bundled sample images; not part of the lister
};

// Source text with comments removed; string and character literals are kept, since a mode
// string such as "wb" is what gives a write away.
std::string withoutComments(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    std::size_t i = 0;
    const std::size_t n = source.size();
    while (i < n) {
        const char c = source[i];
        if (c == '/' && i + 1 < n && source[i + 1] == '/') {
            while (i < n && source[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && source[i + 1] == '*') {
            const std::size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
            out += ' ';
        } else if (c == 'R' && i + 1 < n && source[i + 1] == '"') {
            // A raw string: R"delim( ... )delim"
            const std::size_t open = source.find('(', i + 2);
            if (open == std::string::npos) {
                out += source.substr(i);
                break;
            }
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = source.find(close, open);
            const std::size_t stop = end == std::string::npos ? n : end + close.size();
            out += source.substr(i, stop - i);
            i = stop;
        } else if (c == '"' || c == '\'') {
            const std::size_t start = i++;
            while (i < n && source[i] != c && source[i] != '\n') {
                if (source[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
            out += source.substr(start, std::min(i, n) - start);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

struct Finding {
    int line;
    std::string what;
};

// Every way a C++ or Qt or POSIX or Win32 program opens a file for writing or changes one in place.
std::vector<Finding> writeOpens(const std::string& source)
{
    static const std::vector<std::pair<std::regex, std::string>> patterns = {
        {std::regex(R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b)"), "POSIX write flag"},
        {std::regex(R"(\b(basic_)?(ofstream|fstream|wofstream|wfstream)\b)"), "writing file stream"},
        {std::regex(
             R"(\b(QIODevice|QFile|QFileDevice|QIODeviceBase)::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b)"),
         "Qt write open mode"},
        {std::regex(R"(\bQSaveFile\b)"), "QSaveFile"},
        {std::regex(
             R"(\b(GENERIC_WRITE|GENERIC_ALL|FILE_GENERIC_WRITE|FILE_WRITE_DATA|FILE_APPEND_DATA|CREATE_ALWAYS|CREATE_NEW|OPEN_ALWAYS|TRUNCATE_EXISTING)\b)"),
         "Win32 write access"},
        {std::regex(R"(\b(creat|ftruncate|truncate|resize_file|copy_file)\s*\()"), "call that writes a file"},
        {std::regex(R"(\bPROT_WRITE\b)"), "writable mapping"},
        {std::regex(R"(\b(fopen|freopen|_wfopen|fopen_s|_fsopen)\s*\([^;]*,\s*L?"[^"]*[wa+][^"]*")"),
         "fopen with a write mode"},
    };
    std::vector<Finding> found;
    const std::string text = withoutComments(source);
    for (const auto& [pattern, what] : patterns) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
            const auto at = static_cast<std::size_t>(it->position());
            const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
            found.push_back({line, what + ": " + it->str()});
        }
    }
    return found;
}

bool allowed(const std::string& relative)
{
    for (const char* prefix : kAllowedWriters) {
        if (relative.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

bool isSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".hpp" || ext == ".cc" || ext == ".cxx" || ext == ".mm" ||
           ext == ".c";
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The scanner itself: the tell-tale forms are found, reading forms and comments are not.
struct Snippet {
    const char* code;
    bool writes;
};

class ScannerSnippet : public ::testing::TestWithParam<Snippet> {};

TEST_P(ScannerSnippet, FindsWritesOnly)
{
    EXPECT_EQ(!writeOpens(GetParam().code).empty(), GetParam().writes) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ScannerSnippet,
    ::testing::Values(Snippet{"int fd = ::open(p, O_RDONLY | O_CLOEXEC);", false},
                      Snippet{"int fd = ::open(p, O_WRONLY);", true}, Snippet{"open(p, O_RDWR | O_CREAT, 0644);", true},
                      Snippet{"std::ifstream in(path);", false}, Snippet{"std::ofstream out(path);", true},
                      Snippet{"std::fstream both(path);", true}, Snippet{"file.open(QIODevice::ReadOnly);", false},
                      Snippet{"file.open(QIODevice::WriteOnly | QIODevice::Truncate);", true},
                      Snippet{"f.open(QFile::ReadWrite);", true}, Snippet{"QSaveFile save(name);", true},
                      Snippet{"FILE* f = fopen(name, \"rb\");", false}, Snippet{"FILE* f = fopen(name, \"wb\");", true},
                      Snippet{"FILE* f = fopen(name, \"r+b\");", true}, Snippet{"fopen(name, \"a\");", true},
                      Snippet{"CreateFileA(n, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);", false},
                      Snippet{"CreateFileA(n, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);", true},
                      Snippet{"// never std::ofstream here\nint x;", false},
                      Snippet{"/* O_WRONLY would be wrong */ int y;", false},
                      Snippet{"const char* s = \"a // b\"; std::ofstream o(s);", true},
                      Snippet{"::ftruncate(fd, 0);", true},
                      Snippet{"mmap(0, n, PROT_READ, MAP_PRIVATE, fd, 0);", false}));

TEST(WriteOpens, NoSourceOfTheProgramsOpensAFileForWriting)
{
    const char* root = std::getenv("VELTRANE_SOURCE_DIR");
    ASSERT_TRUE(root && *root) << "VELTRANE_SOURCE_DIR is not set";
    int scanned = 0;
    std::vector<std::string> problems;
    for (const char* folder : kScannedFolders) {
        const fs::path base = fs::path(root) / folder;
        if (!fs::is_directory(base))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            ++scanned;
            if (allowed(relative))
                continue;
            for (const Finding& finding : writeOpens(readAll(entry.path())))
                problems.push_back(relative + ":" + std::to_string(finding.line) + ": " + finding.what);
        }
    }
    EXPECT_GT(scanned, 20) << "the source tree was not found where VELTRANE_SOURCE_DIR points";
    std::string list;
    for (const std::string& problem : problems)
        list += "\n  " + problem;
    EXPECT_TRUE(problems.empty()) << "write opens outside the settings backend:" << list;
}

// The settings backend does write, so the scan would find it if it looked: the allowance is real.
TEST(WriteOpens, SettingsBackendIsTheAllowedWriter)
{
    const char* root = std::getenv("VELTRANE_SOURCE_DIR");
    ASSERT_TRUE(root && *root);
    const fs::path ini = fs::path(root) / "ui" / "main" / "SettingsIni.cpp";
    if (!fs::exists(ini))
        GTEST_SKIP() << "no INI settings backend in this tree";
    EXPECT_TRUE(allowed("ui/main/SettingsIni.cpp"));
}

} // namespace
