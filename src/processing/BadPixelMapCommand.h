#pragma once

#include <QString>

class Program;

/// The folder of the bad-pixel maps, beside the group files, ending with the separator.
QString mapFolder(const Program &program);

/// Tools > "Make bad-pixel map from master dark...": the user picks a master dark; its hot
/// pixels (above median + 5 robust sigmas of its noise) are written as the map chosen in the
/// processing options (Map1 while "None" is chosen), so the next run can repair them. An
/// existing map is replaced only when the user agrees.
void makeBadPixelMapFromDark(Program &program);
