/*
 * Checks that filterInBands gives the same bits as filtering the whole image. The test uses three
 * filters, of radius 3, 1 and 2, and band heights from 1 row up to the full 37. The callback gets
 * an input Mat, the band's top within it and a row count, and must return just those rows in
 * output.
 */
#include "ProcessingFixtures.h"

#include "engine/core/ImageMat.h"
#include "engine/core/SelectionMedian.h"
#include "engine/processing/BandedFilter.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>

using engine::Image;

TEST(BandedFilter, GivesTheSameAsFilteringTheWholeImage) {
    struct Case {
        const char *label;
        int radius;
        std::function<void(const cv::Mat &, cv::Mat &)> filter;
    };
    const Case cases[] = {
        {"median 7", 3, [](const cv::Mat &in, cv::Mat &out) { engine::medianBlur7(in, out); }},
        {"median 3", 1, [](const cv::Mat &in, cv::Mat &out) { cv::medianBlur(in, out, 3); }},
        {"binomial 5x5, reflected border", 2,
         [](const cv::Mat &in, cv::Mat &out) { cv::GaussianBlur(in, out, cv::Size(5, 5), 0.0); }},
    };
    const Image original = proc::noiseImage(45, 37, 300.0, 60.0, 4);
    for (const Case &c : cases)
        for (const int bandRows : {1, 4, 10, 36, 37}) { // a band thinner than the radius is widened to it
            SCOPED_TRACE(std::string(c.label) + ", bands of " + std::to_string(bandRows));
            Image whole = original;
            cv::Mat expected;
            c.filter(engine::matOf(whole), expected);
            Image banded = original;
            cv::Mat scratch;
            engine::filterInBands(
                banded, c.radius,
                [&](const cv::Mat &input, int top, int rows, cv::Mat &output) {
                    // Filters the whole input given, then takes only rows top to top+rows. Rows
                    // outside the band serve only as context for the filter.
                    c.filter(input, scratch);
                    output = scratch.rowRange(top, top + rows);
                },
                bandRows);
            // NORM_INF of 0 means every pixel is identical, not just close.
            ASSERT_EQ(cv::norm(engine::matOf(banded), expected, cv::NORM_INF), 0.0);
        }
}
