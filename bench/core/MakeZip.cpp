// veltrane-mkzip N OUT   writes to OUT a zip of N empty members (imagebuilders::zipOfEmptyMembers):
//                        the archive of tiny entries that scripts/bench-archive.sh lists to measure
//                        what the archive reader's zip directory costs
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ImageBuilders.h"

int main(int argc, char* argv[])
{
    char* end = nullptr;
    const unsigned long long count = argc == 3 ? std::strtoull(argv[1], &end, 10) : 0;
    if (argc != 3 || end == nullptr || *end != '\0') {
        std::fprintf(stderr, "usage: veltrane-mkzip N OUT\n");
        return 2;
    }
    const imagebuilders::Bytes zip = imagebuilders::zipOfEmptyMembers(static_cast<std::size_t>(count));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "veltrane-mkzip: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
