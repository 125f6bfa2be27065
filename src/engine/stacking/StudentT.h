#pragma once

namespace engine {

/// The value t below which a Student t variable with `degrees` degrees of freedom falls
/// with probability p (0.5 <= p < 1), to about 1e-9 relative. degrees >= 1.
double studentTQuantile(double p, int degrees);

} // namespace engine
