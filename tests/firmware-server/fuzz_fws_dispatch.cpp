// Fuzz target: any datagrams from any sender port, through the firmware
// server's dispatcher, over devices in every address state, a firmware folder
// and a running boot-file transfer (see fuzz_server_fixture.h for the input
// form).
#include "fuzz_server_fixture.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzServer::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzServer::Fixture fx;
    fx.play(data, size);
    return 0;
}
