#pragma once

class Program;

/// Connects what bloom removal does beyond its own window's rules, and runs what the bloom
/// removal window does when it is created (the Quillon controls loaded from their store, the
/// status message window's progress line at zero length):
/// - the processing window's "Remove blooimg (if available)" refuses to be ticked for the
///   Starizona method without an enabled pass (except while the settings load);
/// - the processing window's "Set Bloom Removal Options" shows the bloom removal window;
/// - Reset deletes the stored Quillon parameters and shows their defaults;
/// - Done sets the processing window's bloom box from the passes (Starizona) or saves the
///   Quillon parameters (Quillon), then hides the window.
void connectBloomRemoval(Program &program);
