/*
 * Splits a mosaic into the four sites of its 2 x 2 cell, filters each as an image of its own, and
 * writes all four back only after every filter has returned.
 */
#include "engine/processing/MosaicSites.h"

#include <array>

namespace engine {

void filterEachSite(Image &mosaic, const std::function<void(Image &site, int cellX, int cellY)> &filter) {
    // Every site is filtered before any is put back, so a filter that raises leaves the
    // mosaic as it was.
    std::array<Image, 4> sites;
    for (int cellY = 0; cellY < 2; ++cellY)
        for (int cellX = 0; cellX < 2; ++cellX) {
            Image &site = sites[static_cast<std::size_t>(cellY * 2 + cellX)];
            // Size rounds up for the first column or row of a cell: width 5 gives 3 columns at
            // cellX 0 (x 0, 2, 4) and 2 at cellX 1 (x 1, 3); width 1 gives 0 at cellX 1.
            site = Image((mosaic.width - cellX + 1) / 2, (mosaic.height - cellY + 1) / 2);
            // An empty site stays 0 x 0, so the write-back loops skip it.
            if (site.empty())
                continue;
            for (int y = 0; y < site.height; ++y)
                for (int x = 0; x < site.width; ++x)
                    site.at(x, y) = mosaic.at(2 * x + cellX, 2 * y + cellY);
            filter(site, cellX, cellY);
        }
    for (int cellY = 0; cellY < 2; ++cellY)
        for (int cellX = 0; cellX < 2; ++cellX) {
            const Image &site = sites[static_cast<std::size_t>(cellY * 2 + cellX)];
            for (int y = 0; y < site.height; ++y)
                for (int x = 0; x < site.width; ++x)
                    mosaic.at(2 * x + cellX, 2 * y + cellY) = site.at(x, y);
        }
}

} // namespace engine
