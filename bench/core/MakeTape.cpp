// veltrane-mktape [--pairs | --tiny] N OUT   writes a TAP to OUT: N blocks of header and data
//                                           pairs by default, N files (2 x N blocks) with
//                                           --pairs, N empty data blocks with --tiny
// veltrane-mktape --walk FILE               reads FILE into memory and walks its length words (the
//                                           baseline that scripts/bench-lister.sh times beside the lister)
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
    benchgen::Bytes (*make)(std::size_t) = benchgen::makeTape;
    int first = 1;
    if (argc == 4 && std::string(argv[1]) == "--pairs") {
        make = benchgen::makePairsTape;
        first = 2;
    } else if (argc == 4 && std::string(argv[1]) == "--tiny") {
        make = benchgen::makeTinyTape;
        first = 2;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: veltrane-mktape [--pairs | --tiny] N OUT | veltrane-mktape --walk FILE\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long long count = std::strtoull(argv[first], &end, 10);
    if (!end || *end != '\0') {
        std::fprintf(stderr, "veltrane-mktape: N must be a number\n");
        return 2;
    }
    const benchgen::Bytes tape = make(static_cast<std::size_t>(count));
    std::FILE* out = std::fopen(argv[first + 1], "wb");
    if (!out || std::fwrite(tape.data(), 1, tape.size(), out) != tape.size() || std::fclose(out) != 0) {
        std::perror(argv[first + 1]);
        return 1;
    }
    return 0;
}
