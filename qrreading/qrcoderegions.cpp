#include "qrcoderegions.h"

#include "greyimage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

// The patches are judged in square cells of this many pixels: large enough to hold a few
// modules of the sizes that need enlarging, small enough to outline a code of 21 modules.
constexpr int regionCell = 8;
// Below this difference between the darkest and the lightest pixel a cell shows no pattern.
constexpr int regionMinimumContrast = 40;

struct RegionCell {
    int minimum = 255;
    int maximum = 0;
    int sum = 0;
    int across = 0;
    int down = 0;
};

// Whether a cell looks like part of a code, and the modules' size it suggests.
struct RegionCellLook {
    bool busy = false;
    double density = 0;
};

RegionCellLook lookOf(const RegionCell &cell)
{
    const int contrast = cell.maximum - cell.minimum;
    if (contrast < regionMinimumContrast)
        return {};
    const double pixels = regionCell * regionCell;
    // Half the modules of a code are dark; text, lines and print leave most of a cell light.
    const double darkness = (cell.maximum - cell.sum / pixels) / contrast;
    // Edges per pixel, across and down: the sum of the steps between neighbours, in units of
    // the cell's contrast, counts them whether they are sharp or blurred.
    const double across = cell.across / (contrast * pixels);
    const double down = cell.down / (contrast * pixels);
    const double fewer = std::min(across, down);
    const double more = std::max(across, down);
    const bool busy = darkness >= 0.3 && darkness <= 0.75 && fewer >= 0.1 && fewer >= 0.45 * more;
    return {busy, (across + down) / 2};
}

// The cell \a column of the row of cells \a row, pixel by pixel.
RegionCell gatherCell(const QImage &grey, int row, int column, int stepped)
{
    RegionCell cell;
    const int height = grey.height();
    for (int y = row * regionCell; y < (row + 1) * regionCell; ++y) {
        const uchar *line = grey.constScanLine(y);
        const uchar *below = grey.constScanLine(std::min(y + 1, height - 1));
        for (int x = column * regionCell; x < (column + 1) * regionCell; ++x) {
            const int value = line[x];
            cell.minimum = std::min(cell.minimum, value);
            cell.maximum = std::max(cell.maximum, value);
            cell.sum += value;
            cell.down += std::abs(value - below[x]);
            if (x < stepped)
                cell.across += std::abs(value - line[x + 1]);
        }
    }
    return cell;
}

// The \a columns cells of the row of cells \a row into \a cells. Two cells are one line of
// sixteen pixels, which SSE2 takes in one instruction a step: the sum of absolute differences
// of eight pixels is a cell line's sum (against zero) or its steps (against the line below, or
// the line one pixel on), exactly as pixel by pixel.
void gatherRow(const QImage &grey, int row, int columns, int stepped, RegionCell *cells)
{
    int column = 0;
#if defined(__SSE2__)
    const int width = grey.width();
    const int lastLine = grey.height() - 1;
    const uchar *bits = grey.constBits();
    const qsizetype stride = grey.bytesPerLine();
    const __m128i zero = _mm_setzero_si128();
    // The step to the right of a pair's last pixel reads one past it, within the line.
    for (; column + 1 < columns && (column + 2) * regionCell < width; column += 2) {
        const int x = column * regionCell;
        __m128i darkest = _mm_set1_epi8(char(0xff));
        __m128i lightest = zero;
        __m128i sum = zero;
        __m128i down = zero;
        __m128i across = zero;
        for (int y = row * regionCell; y < (row + 1) * regionCell; ++y) {
            const uchar *line = bits + y * stride + x;
            const uchar *below = bits + std::min(y + 1, lastLine) * stride + x;
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line));
            const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i *>(below));
            const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + 1));
            darkest = _mm_min_epu8(darkest, pixels);
            lightest = _mm_max_epu8(lightest, pixels);
            sum = _mm_add_epi64(sum, _mm_sad_epu8(pixels, zero));
            down = _mm_add_epi64(down, _mm_sad_epu8(pixels, under));
            across = _mm_add_epi64(across, _mm_sad_epu8(pixels, right));
        }
        // The darkest and lightest of each eight bytes into its first byte.
        for (const int shift : {32, 16, 8}) {
            darkest = _mm_min_epu8(darkest, _mm_srli_epi64(darkest, shift));
            lightest = _mm_max_epu8(lightest, _mm_srli_epi64(lightest, shift));
        }
        const auto low = [](__m128i value) { return _mm_cvtsi128_si32(value); };
        const auto high = [](__m128i value) { return _mm_cvtsi128_si32(_mm_srli_si128(value, 8)); };
        cells[column] = {low(darkest) & 0xff, low(lightest) & 0xff, low(sum), low(across),
                         low(down)};
        cells[column + 1] = {high(darkest) & 0xff, high(lightest) & 0xff, high(sum), high(across),
                             high(down)};
    }
#endif
    for (; column < columns; ++column)
        cells[column] = gatherCell(grey, row, column, stepped);
}

} // namespace

QList<QRCodeRegions::Region> QRCodeRegions::find(const QImage &image, int most)
{
    if (image.isNull() || most <= 0)
        return {};
    const QImage grey = GreyImage::of(image);
    const int width = grey.width();
    const int height = grey.height();
    const int columns = width / regionCell;
    const int rows = height / regionCell;
    if (columns < 3 || rows < 3)
        return {};

    // One pass over the pixels gathers each cell's darkest and lightest pixel, its sum and the
    // steps to the neighbours on the right and below: a few instructions a pixel, far less than
    // the detector's, which a picture without a bill pays on top of its one reading.
    std::vector<RegionCell> cells(size_t(columns) * size_t(rows));
    // The last pixel of a line has no neighbour on its right: its step is none.
    const int stepped = std::min(columns * regionCell, width - 1);
    for (int row = 0; row < rows; ++row)
        gatherRow(grey, row, columns, stepped, cells.data() + size_t(row) * size_t(columns));

    std::vector<RegionCellLook> looks(cells.size());
    std::transform(cells.cbegin(), cells.cend(), looks.begin(), lookOf);
    // A cell inside a code may hold a single module and look plain: a busy neighbour on two
    // opposite sides takes it in.
    std::vector<char> busy(cells.size());
    const auto at = [columns](int column, int row) {
        return size_t(row) * size_t(columns) + size_t(column);
    };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const auto isBusy = [&](int c, int r) {
                return c >= 0 && r >= 0 && c < columns && r < rows && looks[at(c, r)].busy;
            };
            busy[at(column, row)] = isBusy(column, row) ||
                                    (isBusy(column - 1, row) && isBusy(column + 1, row)) ||
                                    (isBusy(column, row - 1) && isBusy(column, row + 1));
        }

    // Connected patches of busy cells.
    QList<Region> regions;
    std::vector<int> stack;
    std::vector<char> seen(cells.size());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            if (!busy[at(column, row)] || seen[at(column, row)])
                continue;
            int left = column, right = column, top = row, bottom = row;
            int count = 0;
            int measured = 0;
            double density = 0;
            stack.assign(1, int(at(column, row)));
            seen[at(column, row)] = 1;
            while (!stack.empty()) {
                const int index = stack.back();
                stack.pop_back();
                const int c = index % columns;
                const int r = index / columns;
                left = std::min(left, c);
                right = std::max(right, c);
                top = std::min(top, r);
                bottom = std::max(bottom, r);
                ++count;
                if (looks[size_t(index)].busy) {
                    ++measured;
                    density += looks[size_t(index)].density;
                }
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int nc = c + dc;
                        const int nr = r + dr;
                        if (nc < 0 || nr < 0 || nc >= columns || nr >= rows)
                            continue;
                        const size_t next = at(nc, nr);
                        if (busy[next] && !seen[next]) {
                            seen[next] = 1;
                            stack.push_back(int(next));
                        }
                    }
            }
            const int across = right - left + 1;
            const int down = bottom - top + 1;
            // A code of 21 modules or more covers a square of three cells or more, with text
            // beside it often joined to it; a patch as large as most of the picture is a
            // texture, not a code too small to read.
            if (across < 3 || down < 3 || std::max(across, down) > 4 * std::min(across, down) ||
                count * 4 < across * down || double(across) * down > 0.5 * double(columns) * rows)
                continue;
            const double moduleSize = std::clamp(0.5 / (density / measured), 0.75, 8.0);
            // The quiet zone of four modules and a cell for the code's frayed edge.
            const int margin = regionCell + int(std::ceil(4 * moduleSize));
            const QRect area =
                QRect(left * regionCell - margin, top * regionCell - margin,
                      across * regionCell + 2 * margin, down * regionCell + 2 * margin)
                    .intersected(grey.rect());
            // A code is square and dense; a block of text is long or tall and full of gaps.
            const int weight = int(measured * double(std::min(across, down)) /
                                   std::max(across, down) * count / (across * down));
            regions.append({area, moduleSize, weight});
        }
    std::stable_sort(regions.begin(), regions.end(),
                     [](const Region &a, const Region &b) { return a.weight > b.weight; });
    if (regions.size() > most)
        regions.resize(most);
    return regions;
}

} // namespace tarnwick
