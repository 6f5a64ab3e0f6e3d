// Fuzz target: the reader of the current project file format.
#include "fuzz_input_file.h"
#include "project_parser2.h"
#include "project_writer2.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!FuzzInput::write(data, size))
        return 0;
    ProjectParser2 parser;
    ProjectSpec spec;
    const QString file = QString::fromStdString(FuzzInput::path());
    if (parser.parseProjectFile(file, &spec)) {
        // Whatever was read must be written back and read again unchanged.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ProjectWriter2 writer(spec);
        if (!writer.save(&buffer))
            std::abort();
        if (!FuzzInput::write(reinterpret_cast<const uint8_t *>(buffer.data().constData()),
                              size_t(buffer.data().size())))
            return 0;
        // A Startup element without attributes is not written again, so an
        // unset Interactive reads back as the constructor's false.
        ProjectSpec expected = spec;
        if (expected.startupFile.isEmpty() && expected.startupInteractive < 0)
            expected.startupInteractive = 0;
        ProjectParser2 again;
        ProjectSpec back;
        if (!again.parseProjectFile(file, &back) || !(back == expected))
            std::abort();
    } else {
        (void)parser.errorString();
    }
    return 0;
}
