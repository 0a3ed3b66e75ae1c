// veltrane-ls: the catalogue of one ZX Spectrum disk or tape image on standard output.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Listing.h"

int main(int argc, char* argv[])
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    try {
        return listing::run(args, std::cout, std::cerr);
    } catch (const std::exception& error) {
        // Nothing in the lister should throw; if memory runs out on a huge image, say so and fail.
        std::cerr << "veltrane-ls: " << error.what() << '\n';
        return listing::ExitLoadFailed;
    }
}
