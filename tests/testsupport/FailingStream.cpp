/*
 * Builds in-memory file streams whose reads can be made to fail from a chosen offset on. Both
 * public functions go through make, which hands the bytes to a FailingSource and wraps that in a
 * stream. The source owns the bytes and answers reads by offset, keeping no position of its own.
 */
#include "FailingStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace testsupport {

namespace {

class FailingSource : public FileStreaming::StreamSource {
public:
    FailingSource(imagebuilders::Bytes bytes, std::int64_t failFrom, bool information)
        : m_bytes(std::move(bytes)), m_failFrom(failFrom), m_information(information)
    {
    }

    std::int64_t readAt(std::int64_t offset, std::uint8_t* destination, std::int64_t count) override
    {
        if (m_failFrom >= 0) {
            if (offset >= m_failFrom)
                return -1;
            // A read that starts before the failing offset is shortened to end there: with
            // failFrom 100, 20 bytes asked for at 90 come back as 10, and a read at 100 gives -1.
            count = std::min(count, m_failFrom - offset);
        }
        const auto size = static_cast<std::int64_t>(m_bytes.size());
        if (offset >= size)
            return 0;
        const std::int64_t n = std::min(count, size - offset);
        std::memcpy(destination, m_bytes.data() + offset, static_cast<std::size_t>(n));
        return n;
    }

    bool information(FileStreaming::TFileInformation& info) override
    {
        if (!m_information)
            return false;
        info = FileStreaming::TFileInformation{};
        info.FileSize = m_bytes.size();
        info.NumberOfLinks = 1;
        return true;
    }

private:
    imagebuilders::Bytes m_bytes;
    std::int64_t m_failFrom;
    bool m_information;
};

FileStreaming::FileStreamRef make(imagebuilders::Bytes bytes, std::int64_t failFrom, bool information)
{
    // The size is taken before the bytes are moved into the source, since the move leaves the
    // vector's contents unspecified.
    const auto size = static_cast<std::int32_t>(bytes.size());
    return FileStreaming::MakeFileStream(std::make_unique<FailingSource>(std::move(bytes), failFrom, information),
                                         size);
}

} // namespace

FileStreaming::FileStreamRef failingStream(imagebuilders::Bytes bytes, std::int64_t failFrom)
{
    return make(std::move(bytes), failFrom, true);
}

FileStreaming::FileStreamRef streamWithoutInformation(imagebuilders::Bytes bytes)
{
    return make(std::move(bytes), -1, false);
}

} // namespace testsupport
