/*
 * Scales a picture in two passes, since the kernel can be applied across and down separately. For
 * each direction a table gives every target pixel its first source pixel and its weights, so the
 * sines are computed once per column or row and the passes use integers only. Weights of one
 * target pixel sum to 4096, so after both passes values are 2^24 times too large, which the last
 * step undoes.
 */
#include "imageenlargement.h"

#include "greyimage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tarnwick {

namespace {

constexpr int lanczosLobes = 3;

// The kernel at a distance in source pixels: 1 at the centre, about 0.61 at 0.5 and about -0.14 at
// 1.5. The negative parts are what sharpens edges.
double lanczosWeight(double distance)
{
    // The formula below would divide zero by zero here.
    if (distance == 0)
        return 1;
    if (std::abs(distance) >= lanczosLobes)
        return 0;
    const double x = std::numbers::pi * distance;
    return lanczosLobes * std::sin(x) * std::sin(x / lanczosLobes) / (x * x);
}

// The source pixels and weights, in 4096ths, of each pixel of a line scaled from \a source to
// \a target pixels; when shrinking, the kernel widens so that it averages.
struct LanczosTaps {
    int width = 0;
    std::vector<int> first;
    std::vector<int> weights;
};

LanczosTaps lanczosTaps(int source, int target)
{
    const double ratio = double(source) / target;
    const double spread = std::max(1.0, ratio);
    LanczosTaps taps;
    // Odd, so that there is a middle tap: 7 when enlarging, 13 when halving.
    taps.width = int(std::ceil(lanczosLobes * spread)) * 2 + 1;
    taps.first.resize(size_t(target));
    taps.weights.resize(size_t(target) * size_t(taps.width));
    std::vector<double> raw(size_t(taps.width));
    for (int index = 0; index < target; ++index) {
        // Pixel centres on pixel centres.
        const double centre = (index + 0.5) * ratio - 0.5;
        // The middle tap is the pixel at or just before the centre. From 4 to 8 pixels, index 0
        // has its centre at -0.25 and first = -1 - 3 = -4.
        const int first = int(std::floor(centre)) - taps.width / 2;
        double total = 0;
        for (int tap = 0; tap < taps.width; ++tap) {
            raw[size_t(tap)] = lanczosWeight((first + tap - centre) / spread);
            total += raw[size_t(tap)];
        }
        // Taps past the edges fall on the edge pixel.
        taps.first[size_t(index)] = first;
        int given = 0;
        for (int tap = 0; tap < taps.width; ++tap) {
            const int weight = int(std::lround(raw[size_t(tap)] / total * 4096));
            taps.weights[size_t(index) * size_t(taps.width) + size_t(tap)] = weight;
            given += weight;
        }
        // Rounding must not brighten or darken a plain area.
        taps.weights[size_t(index) * size_t(taps.width) + size_t(taps.width / 2)] += 4096 - given;
    }
    return taps;
}

} // namespace

QImage ImageEnlargement::lanczos(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage grey = GreyImage::of(image);
    QImage larger(size, QImage::Format_Grayscale8);
    if (larger.isNull())
        return {};
    const int sourceWidth = grey.width();
    const int sourceHeight = grey.height();
    const LanczosTaps columns = lanczosTaps(sourceWidth, size.width());
    const LanczosTaps rows = lanczosTaps(sourceHeight, size.height());

    // Across first, into lines of 4096ths kept whole, then down.
    std::vector<int> across(size_t(sourceHeight) * size_t(size.width()));
    for (int y = 0; y < sourceHeight; ++y) {
        const uchar *source = grey.constScanLine(y);
        int *out = across.data() + size_t(y) * size_t(size.width());
        for (int x = 0; x < size.width(); ++x) {
            const int first = columns.first[size_t(x)];
            const int *weight = columns.weights.data() + size_t(x) * size_t(columns.width);
            int sum = 0;
            // Away from the edges no tap needs clamping, which keeps the inner loop plain.
            if (first >= 0 && first + columns.width <= sourceWidth) {
                for (int tap = 0; tap < columns.width; ++tap)
                    sum += weight[tap] * source[first + tap];
            } else {
                for (int tap = 0; tap < columns.width; ++tap)
                    sum += weight[tap] * source[std::clamp(first + tap, 0, sourceWidth - 1)];
            }
            out[x] = sum;
        }
    }
    // Clamping the rows once per target line leaves none for the inner loop.
    std::vector<const int *> lines(size_t(rows.width));
    for (int y = 0; y < size.height(); ++y) {
        const int first = rows.first[size_t(y)];
        const int *weight = rows.weights.data() + size_t(y) * size_t(rows.width);
        for (int tap = 0; tap < rows.width; ++tap)
            lines[size_t(tap)] =
                across.data() +
                size_t(std::clamp(first + tap, 0, sourceHeight - 1)) * size_t(size.width());
        uchar *out = larger.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // White gives 255 * 4096 * 4096 = 4,278,190,080, beyond a 32-bit int.
            qint64 sum = 0;
            for (int tap = 0; tap < rows.width; ++tap)
                sum += qint64(weight[tap]) * lines[size_t(tap)][x];
            // Adding 2^23, half the divisor, rounds to nearest; the clamp is needed because
            // negative weights can push a sum below 0 or above 255 beside a sharp edge.
            out[x] = uchar(std::clamp<qint64>((sum + (qint64(1) << 23)) >> 24, 0, 255));
        }
    }
    return larger;
}

} // namespace tarnwick
