// Fuzz target: DISCOVER frames (and any other datagrams) through the
// firmware server's dispatcher while one device sends its configuration
// image and another takes one (see fuzz_server_fixture.h for the input form;
// bit 6 of a record's first byte mends the frame's CRC).
#include "fuzz_server_fixture.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzServer::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzServer::Fixture fx;
    fx.startConfigTransfers();
    fx.play(data, size);
    return 0;
}
