// The Win32 writer of extracted files: new files only (CREATE_NEW, then MoveFileExW), nothing over
// a file that is there unless told, never over the image, nothing left of a refused or failed write,
// and no name that leads out of the folder.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ReportUnitError.h"
#include "SafeWriter.h"
#include "WindowsTestSupport.h"

using veltrane::CapturingReportSink;
using veltrane::ScopedReportSink;
using wintest::Bytes;

namespace {

// The names come back as a set, so a test compares them without regard to the order in which the
// search finds them. A folder that cannot be searched gives an empty set, just as an empty one
// does.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA entry{};
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = entry.cFileName;
        // The search lists the folder itself and its parent too; kept, they would make the check
        // for an empty folder fail.
        if (name != "." && name != "..")
            names.insert(name);
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

// A file that cannot be opened gives no bytes, so a match with non-empty bytes also proves that
// the file exists.
Bytes readAll(const std::string& path)
{
    Bytes bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    std::uint8_t buffer[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with a count of zero, so testing its success alone
    // would loop for ever.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(file);
    return bytes;
}

class SafeWriterWindows : public ::testing::Test {
protected:
    bool write(extraction::OutputFolder& folder, const std::string& name, const Bytes& bytes, bool replace)
    {
        return folder.write(name, bytes.data(), bytes.size(), replace);
    }
    // The expected text comes from the program's own formatter, so the tests pin the message id
    // and the path, not the wording.
    std::string reportOf(std::uint16_t id, const std::string& callerText) const
    {
        return veltrane::formatUnitReport(extraction::Reporter, id, callerText);
    }

    // Members are destroyed in reverse order: the guard goes before the sink it was given, and the
    // folder is removed last.
    wintest::TempFolder m_folder;
    CapturingReportSink m_sink;
    ScopedReportSink m_guard{m_sink};
};

TEST_F(SafeWriterWindows, MakesTheFileAndKeepsOneThatIsThere)
{
    extraction::OutputFolder folder;
    ASSERT_TRUE(folder.open(m_folder.path()));
    EXPECT_TRUE(write(folder, "game.$C", {1, 2, 3}, false));
    EXPECT_EQ(readAll(m_folder.file("game.$C")), (Bytes{1, 2, 3}));
    EXPECT_EQ(folder.pathOf("game.$C"), m_folder.file("game.$C"));

    EXPECT_FALSE(write(folder, "game.$C", {4}, false));
    EXPECT_EQ(readAll(m_folder.file("game.$C")), (Bytes{1, 2, 3}));
    EXPECT_TRUE(write(folder, "game.$C", {4}, true));
    EXPECT_EQ(readAll(m_folder.file("game.$C")), Bytes{4});
    EXPECT_EQ(entriesOf(m_folder.path()), std::set<std::string>{"game.$C"}) << "a temporary file was left";
    // Of the three writes only the refused one may report; the size is asserted first because the
    // next line indexes the list.
    ASSERT_EQ(m_sink.reports.size(), 1u);
    EXPECT_EQ(m_sink.reports[0].text, reportOf(extraction::msgFileExists, m_folder.file("game.$C")));
}

TEST_F(SafeWriterWindows, NamesThatLeaveTheFolderAreRefused)
{
    extraction::OutputFolder folder;
    ASSERT_TRUE(folder.open(m_folder.path()));
    // Replacing is allowed here, so a refusal has to come from the name and not from a file that
    // is already there.
    for (const std::string& name : std::vector<std::string>{"..\\up", "a/b", "C:x", "..", "."}) {
        EXPECT_FALSE(write(folder, name, {1}, true)) << name;
    }
    EXPECT_TRUE(entriesOf(m_folder.path()).empty());
}

TEST_F(SafeWriterWindows, TheImageAndFoldersAreNeverReplaced)
{
    const std::string image = m_folder.write("game.tap", {9, 9});
    ASSERT_TRUE(CreateDirectoryA(m_folder.file("sub").c_str(), nullptr));
    extraction::OutputFolder folder;
    ASSERT_TRUE(folder.open(m_folder.path()));
    // Both writes below ask for replacement, so the image is kept by this call alone; it has to
    // come before them.
    folder.protect(extraction::IdentityOf(image));
    EXPECT_FALSE(write(folder, "game.tap", {1}, true));
    EXPECT_FALSE(write(folder, "sub", {1}, true));
    EXPECT_EQ(readAll(image), (Bytes{9, 9}));
    EXPECT_EQ(entriesOf(m_folder.path()), (std::set<std::string>{"game.tap", "sub"}));
    ASSERT_EQ(m_sink.reports.size(), 2u);
    EXPECT_EQ(m_sink.reports[0].text, reportOf(extraction::msgIsTheImage, image));
    EXPECT_EQ(m_sink.reports[1].text, reportOf(extraction::msgNotAFile, m_folder.file("sub")));
}

TEST_F(SafeWriterWindows, AFolderIsMadeWhenAsked)
{
    extraction::OutputFolder folder;
    // Without the second argument a missing folder makes the open fail; the same object can then
    // be opened on another path.
    EXPECT_FALSE(folder.open(m_folder.file("missing")));
    EXPECT_TRUE(folder.open(m_folder.file("made"), true));
    EXPECT_TRUE(write(folder, "a.C", {5}, false));
    EXPECT_EQ(readAll(m_folder.file("made") + "\\a.C"), Bytes{5});
}

} // namespace
