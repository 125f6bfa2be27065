#pragma once

class Program;

/// The Done button of the align and combine options window: takes the two stretch
/// bounds as fractions, saves the window's options, rebuilds the options summary and hides
/// the window. A bound that is not a number keeps the window open with a message, so that
/// SmartStretch never runs with a value the user did not mean; so does a ticked frame rule
/// whose bound cannot be taken.
bool alignCombineDone(Program &program);

/// Runs alignCombineDone when the window's Done button is pressed.
void connectAlignCombineDone(Program &program);
