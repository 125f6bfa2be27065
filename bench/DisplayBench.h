#pragma once

namespace bench {

/// Times what the image viewer asks of the engine on a width x height star field: a
/// restretch (lookup table and grey mapping) per curve, the statistics of the whole frame
/// and its histogram. Best of five runs each. Returns the process exit code.
int runDisplayBench(int width, int height);

} // namespace bench
