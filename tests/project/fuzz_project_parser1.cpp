// Fuzz target: the reader of the old project file format.
#include "fuzz_input_file.h"
#include "project_parser1.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzInput::write(data, size))
        return 0;
    ProjectParser1 parser;
    ProjectSpec spec;
    const bool ok = parser.parseProjectFile(QString::fromStdString(FuzzInput::path()), &spec);
    if (!ok && parser.errorString().isEmpty())
        std::abort(); // every failure must say why
    return 0;
}
