/*
 * Gathers two independent kinds of evidence that a file was left alone. A snapshot pairs the
 * file's status with its bytes, and comparing two of them names each difference between the two
 * moments. The watch queues kernel events from its construction on, so it also notices a change
 * that was undone before the second snapshot. Take the first snapshot and build the watch before
 * the code under test runs, then compare and drain afterwards.
 */
#include "ReadOnlyWatch.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/inotify.h>
#include <unistd.h>

namespace hardening {

FileSnapshot takeSnapshot(const std::string& path)
{
    FileSnapshot snapshot;
    if (::stat(path.c_str(), &snapshot.status) != 0)
        throw std::runtime_error("cannot stat " + path + ": " + std::strerror(errno));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    snapshot.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return snapshot;
}

namespace {

bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

std::string compareSnapshots(const FileSnapshot& before, const FileSnapshot& after)
{
    std::string problems;
    if (before.bytes != after.bytes)
        problems += " bytes changed;";
    if (before.status.st_size != after.status.st_size)
        problems += " size changed;";
    // A file renamed over the path can carry equal bytes and times, but its inode number differs.
    if (before.status.st_ino != after.status.st_ino)
        problems += " replaced by another file;";
    if (before.status.st_mode != after.status.st_mode)
        problems += " mode changed;";
    if (!sameTime(before.status.st_mtim, after.status.st_mtim))
        problems += " modification time changed;";
    // Setting the modification time back by hand still moves the change time. Access time is not
    // compared, since plain reading may move it.
    if (!sameTime(before.status.st_ctim, after.status.st_ctim))
        problems += " change time changed;";
    return problems;
}

WriteWatch::WriteWatch(const std::string& path)
{
    // Non-blocking, so that writes() ends once the queue is empty instead of waiting for another
    // event.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_fileWatch =
        ::inotify_add_watch(m_fd, path.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    // "dir/a.tap" gives "dir"; a bare "a.tap" gives the current folder.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    m_folderWatch = ::inotify_add_watch(
        m_fd, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE);
}

WriteWatch::~WriteWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Drains the queue: events returned once are gone, so a second call, or writesSeen() after it,
// gives only newer ones. A write to the image can appear twice, once from each watch.
std::vector<std::string> WriteWatch::writes()
{
    std::vector<std::string> events;
    alignas(struct inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            const std::string where =
                event->wd == m_fileWatch ? "image" : "folder " + std::string(event->len ? event->name : "");
            const struct {
                std::uint32_t mask;
                const char* what;
            } kinds[] = {{IN_MODIFY, "modified"},
                         {IN_CLOSE_WRITE, "closed after writing"},
                         {IN_ATTRIB, "attributes changed"},
                         {IN_DELETE_SELF, "removed"},
                         {IN_MOVE_SELF, "renamed"},
                         {IN_CREATE, "created"},
                         {IN_DELETE, "deleted"},
                         {IN_MOVED_FROM, "moved away"},
                         {IN_MOVED_TO, "moved in"}};
            for (const auto& kind : kinds) {
                // Tested bit by bit, because a mask may carry further flags such as IN_ISDIR.
                if (event->mask & kind.mask)
                    events.push_back(where + ": " + kind.what);
            }
            // Records vary in length: the name's padded length follows the fixed header, and is 0
            // for events of the file's own watch.
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
    return events;
}

std::string WriteWatch::writesSeen()
{
    std::string seen;
    for (const std::string& event : writes())
        seen += "\n  " + event;
    return seen;
}

} // namespace hardening
