// veltrane-ls: the catalogues of ZX Spectrum disk and tape images on standard output.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Listing.h"

int main(int argc, char* argv[])
{
    // The lister buffers its output itself, 64 KiB at a time; a second buffer would only copy it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    listing::FileSink out(stdout);
    listing::FileSink err(stderr);
    try {
        return listing::run(args, out, err);
    } catch (const std::exception& error) {
        // Nothing in the lister should throw; if memory runs out on a huge image, say so and fail.
        std::fprintf(stderr, "veltrane-ls: %s\n", error.what());
        return listing::ExitLoadFailed;
    }
}
