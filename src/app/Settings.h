#pragma once

class Program;

/// Fills every stored option from the settings store ("morvane", section "Resume"), through
/// the controls' own setters so that their rules run. A stored text that does not convert to
/// its form raises AutomationError 13 and ends the load at that key; the options after it
/// keep the values they had.
void loadSettings(Program &program);
