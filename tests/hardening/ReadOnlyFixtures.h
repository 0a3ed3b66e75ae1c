#pragma once
// One valid image of every kind the programs open, for the read-only proofs.
#include <string>
#include <vector>

#include "ImageBuilders.h"

namespace hardening {

struct ImageFixture {
    std::string fileName; // its extension chooses the format
    imagebuilders::Bytes bytes;
};

inline std::vector<ImageFixture> imageFixtures()
{
    using imagebuilders::DiskImageBuilder;
    using imagebuilders::TapeBuilder;
    using imagebuilders::TzxBuilder;
    DiskImageBuilder disk;
    disk.diskType(22).label("READONLY");
    disk.addFile("boot", 'B', 10, 300, 2).addFile("screen", 'C', 16384, 6912, 27).addFile("gone", 'D', 0, 40, 1);
    disk.eraseFile(2);
    DiskImageBuilder::FdiOptions fdi;
    fdi.comment = "read only";
    TapeBuilder tape;
    tape.file("program", 40).header(3, "screen", 6912, 16384, 32768).data(6912).data(10, 0x42);
    TzxBuilder tzx;
    tzx.text("Side A").tape(tape).pause(0);
    std::vector<ImageFixture> fixtures;
    fixtures.push_back({"disk.trd", disk.trd()});
    fixtures.push_back({"disk.fdi", disk.fdi(fdi)});
    fixtures.push_back({"tape.tap", tape.tap()});
    fixtures.push_back({"tape.spc", tape.spc()});
    fixtures.push_back({"disk.scl", disk.scl()});
    fixtures.push_back({"tape.tzx", tzx.tzx()});
    return fixtures;
}

} // namespace hardening
