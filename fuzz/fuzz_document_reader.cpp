// libFuzzer target: any bytes a disk can hold, opened as an image document and saved
// again. The only outcome allowed besides success is an AutomationError.
#include "ScratchFolder.h"
#include "engine/automation/Document.h"
#include "engine/core/AutomationError.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

/// One file per fuzzing process, removed when it ends: the reader works on paths, as the
/// program does.
struct ScratchFile {
    explicit ScratchFile(const char *name)
        : path(scratchFolder() / ("morvane-fuzz-" + std::to_string(::getpid()) + "-" + name)) {}
    ~ScratchFile() { ::unlink(path.c_str()); }
    const std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const ScratchFile inputFile("input.fits"), outputFile("output.fit");
    const std::string &input = inputFile.path, &output = outputFile.path;
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    engine::Document document;
    try {
        document.OpenFile(input);
        (void)document.GetFITSKey("EXPTIME");
        (void)document.GetFITSKey("HIERARCH ESO DET TEMP");
        document.SaveFile(output, 3, false, 1);
    } catch (const engine::AutomationError &) {
        // Refusing a file with a numbered error is the expected outcome for most inputs.
    }
    return 0;
}
