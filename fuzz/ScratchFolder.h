// Where fuzz targets keep the files they write for every input.
#pragma once

#include <filesystem>
#include <system_error>

/// Memory-backed when the system has it: millions of writes, and saves that replace a file
/// (which sync it to disk), would otherwise make the disk, not the code under test, the
/// fuzzer's pace.
inline std::filesystem::path scratchFolder() {
    const std::filesystem::path shared("/dev/shm");
    std::error_code error;
    return std::filesystem::is_directory(shared, error) ? shared : std::filesystem::temp_directory_path();
}
