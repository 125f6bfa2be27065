/*
 * Measures a frame in a fixed order. The sky level and noise feed star detection, the kept stars'
 * positions feed the shape measurement, and the results fill FrameMeasures next to the stars kept
 * for matching.
 */
#include "engine/registration/FrameMeasures.h"

#include "engine/registration/StarShapes.h"

namespace engine {

MeasuredFrame measureFrame(const Image &image, int maxStars) {
    MeasuredFrame frame;
    const SkyLevel sky = measureSky(image, &frame.allFinite);
    std::size_t found = 0;
    frame.stars = detectStars(image, sky, frame.allFinite, maxStars, &found);
    // Counts every star detected, not only the maxStars kept.
    frame.measures.stars = static_cast<int>(found);
    std::vector<StarCentre> centres;
    centres.reserve(frame.stars.size());
    for (const Star &star : frame.stars)
        centres.push_back({star.position.x, star.position.y});
    const StarFigures figures = measureStarShapes(image, centres);
    // With no star measured, fwhm and roundness stay NaN.
    if (figures.count > 0) {
        frame.measures.fwhm = figures.medianFwhm;
        frame.measures.roundness = figures.roundness;
    }
    frame.measures.background = sky.level;
    frame.measures.noise = sky.noise;
    return frame;
}

} // namespace engine
