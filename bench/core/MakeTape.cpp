// veltrane-mktape N OUT      writes a TAP of N blocks (header and data pairs) to OUT
// veltrane-mktape --walk FILE reads FILE into memory and walks its length words (the baseline
//                             that scripts/bench-lister.sh times beside the lister)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TapeGenerator.h"

int main(int argc, char* argv[])
{
    if (argc == 3 && std::string(argv[1]) == "--walk") {
        benchgen::Bytes buffer;
        const long long blocks = benchgen::walkLengthWords(argv[2], buffer);
        if (blocks < 0) {
            std::fprintf(stderr, "veltrane-mktape: %s is not a whole TAP file\n", argv[2]);
            return 1;
        }
        std::printf("%lld blocks\n", blocks);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: veltrane-mktape N OUT | veltrane-mktape --walk FILE\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long long blocks = std::strtoull(argv[1], &end, 10);
    if (!end || *end != '\0') {
        std::fprintf(stderr, "veltrane-mktape: N must be a number\n");
        return 2;
    }
    const benchgen::Bytes tape = benchgen::makeTape(static_cast<std::size_t>(blocks));
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(tape.data(), 1, tape.size(), out) != tape.size() || std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
