#include "Cp1252Text.h"

#include <array>
#include <string>

#include "DisplayText.h"

namespace veltrane {

namespace {

// Built once from the core's own mapping, so that the screen and the lister never disagree.
const std::array<QChar, 256>& cp1252Table()
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            const QString text = QString::fromStdString(cp1252ToUtf8(one));
            t[static_cast<std::size_t>(b)] = text.size() == 1 ? text.at(0) : QChar(QChar::ReplacementCharacter);
        }
        return t;
    }();
    return table;
}

} // namespace

QString fromCp1252(std::string_view text)
{
    const auto& table = cp1252Table();
    QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* out = result.data();
    for (const char c : text)
        *out++ = table[static_cast<unsigned char>(c)];
    return result;
}

} // namespace veltrane
