#pragma once

#include <QString>

#include <optional>

class AlignCombineWindow;

/// The rejection stack ("Sigma clip") as the align and combine window holds it.
namespace rejection {

/// The engine's combineType of the chosen method: 3 sigma, 4 winsorized, 5 linear fit, 6 GESD.
int combineTypeOf(const AlignCombineWindow &window);

/// The method and its two parameters for the options summary: "Winsorized sigma clip 3 / 3".
QString summaryOf(const AlignCombineWindow &window);

/// Why the kappa entries cannot be used (numbers above 0 and at most 10; for GESD a fraction
/// of outliers and a significance above 0 and at most 0.5); empty when they can.
QString entriesProblem(const AlignCombineWindow &window);

/// The two entries as numbers; nullopt when entriesProblem would complain.
std::optional<std::pair<double, double>> parameters(const AlignCombineWindow &window);

/// Selects the combine method named on the command line (sum, average, median, sigma,
/// winsorized, linearfit, gesd; the rejection names select "Sigma clip" and the method).
/// False for another name.
bool chooseByName(AlignCombineWindow &window, const QString &name);

/// The names chooseByName takes, separated by "|".
QString methodNames();

} // namespace rejection
