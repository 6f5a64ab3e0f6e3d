// Fuzz target: the translation report reader.
#include "fuzz_input_file.h"
#include "report_parser.h"

// Writes each input to the shared temporary file and parses it; a failure only reads the error
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzInput::write(data, size))
        return 0;
    TranslationReportParser parser;
    if (!parser.parse(QString::fromStdString(FuzzInput::path())))
        (void)parser.errorString();
    return 0;
}
