#pragma once

#include <cstddef>

namespace engine {

/// The most bytes handed to the system in one write to a file. A larger write lets the file
/// cache take its memory in large blocks, which on virtual machines often costs several
/// times the copy itself (640 MB written in pieces of 1 MiB: 0.13 s; of 32 MiB: 0.2 to 0.8 s).
constexpr std::size_t fileWritePiece = std::size_t{1} << 20;

/// Keeps the memory of freed frames in the process for the next frame instead of returning
/// it to the system after every free. A frame of 2048 x 2048 floats is 4096 fresh pages,
/// and a fresh page costs a fault and zeroing on first touch (tens of milliseconds per frame
/// on virtual machines): reusing them is a third of the time of registering a night. Call
/// once at start-up, before threads start; releaseFreedMemory gives it back when the work
/// is done.
void keepFreedMemoryForReuse();

/// Returns memory freed by the work just finished to the system.
void releaseFreedMemory();

} // namespace engine
