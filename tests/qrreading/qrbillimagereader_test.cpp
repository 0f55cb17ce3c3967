#include <support/qrreading/qrpictures.h>

#include <qrreading/qrbillimagereader.h>
#include <qrreading/qrcodedetector.h>
#include <support/testenvironment.h>

#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stop_token>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::billPayload;
using test::encoded;
using test::heic;
using test::pdf;
using test::png;
using test::qrImage;
using test::sideBySide;

// A TIFF of \a pages in grey, uncompressed, one page after the other, as a scanner writes the
// pages of a letter.
QByteArray multiPageTIFF(const QList<QImage> &pages)
{
    QByteArray tiff;
    const auto put16 = [&tiff](quint16 value) {
        const quint16 little = qToLittleEndian(value);
        tiff.append(reinterpret_cast<const char *>(&little), 2);
    };
    const auto put32 = [&tiff](quint32 value) {
        const quint32 little = qToLittleEndian(value);
        tiff.append(reinterpret_cast<const char *>(&little), 4);
    };
    const auto patch32 = [&tiff](qsizetype at, quint32 value) {
        const quint32 little = qToLittleEndian(value);
        std::memcpy(tiff.data() + at, &little, 4);
    };
    tiff.append("II", 2);
    put16(42);
    qsizetype nextDirectory = tiff.size();
    put32(0);
    for (const QImage &page : pages) {
        const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
        const auto pixels = quint32(tiff.size());
        for (int y = 0; y < grey.height(); ++y)
            tiff.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
        if (tiff.size() % 2)
            tiff.append('\0');
        patch32(nextDirectory, quint32(tiff.size()));
        const quint32 width = quint32(grey.width());
        const quint32 height = quint32(grey.height());
        // Tag, type (3 short, 4 long), value; in the order of the tags.
        const quint32 entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                      {259, 3, 1},     {262, 3, 1},      {273, 4, pixels},
                                      {277, 3, 1},     {278, 4, height}, {279, 4, width * height}};
        put16(quint16(std::size(entries)));
        for (const auto &entry : entries) {
            put16(quint16(entry[0]));
            put16(quint16(entry[1]));
            put32(1);
            if (entry[1] == 3) {
                put16(quint16(entry[2]));
                put16(0);
            } else {
                put32(entry[2]);
            }
        }
        nextDirectory = tiff.size();
        put32(0);
    }
    return tiff;
}

// The creditors of the bills read, in order.
QStringList creditorsOf(const QRBillImageReader::Result &result)
{
    QStringList creditors;
    for (const QRBill &bill : result.bills)
        creditors.append(bill.creditorAddress.name);
    return creditors;
}

TEST(QRBillImageReader, SplitsAtEveryLineBreakKeepingEmptyLines)
{
    EXPECT_EQ(QRBillImageReader::lines(u"a\r\nb\n\nc\rd\u2028e\r\n\r\nf"_s),
              (QStringList{u"a"_s, u"b"_s, u""_s, u"c"_s, u"d"_s, u"e"_s, u""_s, u"f"_s}));
    EXPECT_EQ(QRBillImageReader::sort({billPayload(u"CRLF AG"_s, u"\r\n"_s)}),
              QRBillImageReader::sort({billPayload(u"CRLF AG"_s)}));
    EXPECT_EQ(creditorsOf(QRBillImageReader::sort({billPayload(u"CRLF AG"_s, u"\r\n"_s)})),
              QStringList{u"CRLF AG"_s});
}

TEST(QRBillImageReader, KeepsEveryBillOnceAndTheOtherCodes)
{
    const QRBillImageReader::Result result = QRBillImageReader::sort(
        {u"https://example.org"_s, billPayload(u"Second"_s), billPayload(u"Third"_s),
         billPayload(u"Second"_s), u"SPC\n0100"_s, u"https://example.org"_s});
    EXPECT_EQ(creditorsOf(result), (QStringList{u"Second"_s, u"Third"_s}));
    EXPECT_EQ(result.otherCodes, (QStringList{u"https://example.org"_s, u"SPC\n0100"_s}));
    EXPECT_EQ(QRBillImageReader::sort({}), QRBillImageReader::Result());
    EXPECT_FALSE(QRBillImageReader::sort({}).foundCode());
}

// The public sample \a name; empty when the samples are not beside the source tree.
QString sample(const QString &name)
{
    const QString folder = test::testDataFolder();
    return folder.isEmpty() ? QString() : folder + u"/qrbill/"_s + name;
}

TEST(QRBillImageReader, ReadsTheBillBesideAnotherCodeKeepingUmlauts)
{
    const QImage url = qrImage(u"https://example.org"_s);
    const QImage bill = qrImage(billPayload(u"Müller Söhne AG"_s));
    EXPECT_EQ(creditorsOf(QRBillImageReader().decode(png(sideBySide(url, bill)))),
              QStringList{u"Müller Söhne AG"_s});
    EXPECT_EQ(QRBillImageReader().decode(png(url)),
              (QRBillImageReader::Result{{}, {u"https://example.org"_s}}));
    EXPECT_EQ(QRBillImageReader().decode("no picture at all"), QRBillImageReader::Result());
}

TEST(QRBillImageReader, ReadsTheSampleBillsAndTheirSmallCopiesBesideALinkCode)
{
    if (sample(u"six_01.png"_s).isEmpty())
        GTEST_SKIP() << "the sample files are not here (TARNWICK_TESTDATA_DIR)";
    QFile file(sample(u"six_01.png"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage six = QRBillImageReader::decodeImage(file.readAll());
    QFile payload(sample(u"six_01.payload.txt"_s));
    ASSERT_TRUE(payload.open(QIODevice::ReadOnly));
    const auto expected =
        QRBill::fromLines(QRBillImageReader::lines(QString::fromUtf8(payload.readAll())));
    ASSERT_TRUE(expected);

    // At 38 % of its size the code's modules are too small to read; the smooth enlargement
    // finds them, also when a large link code is found at once.
    const QImage small =
        six.scaled(six.size() * 0.38, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage link = qrImage(u"https://example.org/invoice/4711"_s, 6);
    EXPECT_TRUE(QRBillImageReader().messages(small).isEmpty());
    for (const QImage &image : {six, small, sideBySide(link, small)})
        EXPECT_EQ(QRBillImageReader().read(image).bills, QList<QRBill>{*expected});
}

TEST(QRBillImageReader, ReadsTIFFAndWebPAndScalesDownLargePhotos)
{
    const QImage bill = qrImage(billPayload(u"Format AG"_s));
    for (const char *format : {"TIFF", "WEBP", "JPEG"}) {
        const QImage read = QRBillImageReader::decodeImage(encoded(bill, format));
        EXPECT_EQ(read.size(), bill.size()) << format;
        EXPECT_EQ(creditorsOf(QRBillImageReader().read(read)), QStringList{u"Format AG"_s})
            << format;
    }

    // Past the pixel bound a picture is scaled down, not refused: straight from the decoder
    // (JPEG) or after decoding (PNG).
    QImage large(7'000, 7'000, QImage::Format_Grayscale8);
    large.fill(Qt::white);
    for (const char *format : {"JPEG", "PNG"}) {
        const QImage read = QRBillImageReader::decodeImage(encoded(large, format));
        EXPECT_LE(qint64(read.width()) * read.height(), QRBillImageReader::maximumPixels) << format;
        EXPECT_GT(read.width(), 6'000) << format;
    }
}

TEST(QRBillImageReader, ReadsEveryPageOfATIFFInOrderUntilOneHasABill)
{
    QImage blank(300, 400, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    const QImage link = qrImage(u"https://example.org"_s);
    const QImage third = qrImage(billPayload(u"Page 3"_s));
    const QRBillImageReader reader;
    EXPECT_EQ(reader.decode(multiPageTIFF({blank, link, third})),
              (QRBillImageReader::Result{QRBillImageReader::sort({billPayload(u"Page 3"_s)}).bills,
                                         {u"https://example.org"_s}}));
    EXPECT_EQ(creditorsOf(
                  reader.decode(multiPageTIFF({qrImage(billPayload(u"Page 1"_s)), blank, third}))),
              QStringList{u"Page 1"_s});
    EXPECT_FALSE(reader.decode(multiPageTIFF({blank, blank})).foundCode());
    // A picture that is no TIFF is one page.
    EXPECT_EQ(creditorsOf(reader.decode(png(third))), QStringList{u"Page 3"_s});
}

TEST(QRBillImageReader, ReadsHEICPhotos)
{
    const QImage bill = qrImage(billPayload(u"iPhone AG"_s), 6);
    const QByteArray photo = heic(bill);
    if (photo.isEmpty())
        GTEST_SKIP() << "libheif cannot write HEIC here";
    EXPECT_EQ(QRBillImageReader::decodeImage(photo).size(),
              QSize(bill.width() & ~1, bill.height() & ~1));
    EXPECT_EQ(creditorsOf(QRBillImageReader().decode(photo)), QStringList{u"iPhone AG"_s});

    QTemporaryDir folder;
    const QString path = folder.filePath(u"IMG_0001.HEIC"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(photo);
    file.close();
    EXPECT_TRUE(QRBillImageReader::canRead(path));
    EXPECT_FALSE(QRBillImageReader::canRead(folder.filePath(u"missing.heic"_s)));
}

TEST(QRBillImageReader, KeepsBothBillsOfOnePicture)
{
    const QImage first = qrImage(billPayload(u"First AG"_s));
    const QImage second = qrImage(billPayload(u"Second AG"_s));
    QStringList read = creditorsOf(QRBillImageReader().read(sideBySide(first, second)));
    read.sort();
    EXPECT_EQ(read, (QStringList{u"First AG"_s, u"Second AG"_s}));
    // The same code twice is one bill.
    EXPECT_EQ(creditorsOf(QRBillImageReader().read(sideBySide(first, first))),
              QStringList{u"First AG"_s});
}

// Finds a bill in images at least as wide as `readableWidth` and, when asked, a link code in
// every image; notes every width asked.
class WidthDetector final : public QRCodeDetector {
public:
    explicit WidthDetector(int readableWidth, bool otherCode = false)
        : m_readableWidth(readableWidth)
        , m_otherCode(otherCode)
    {}

    QStringList messages(const QImage &image, Search search) const override
    {
        const QMutexLocker locker(&m_mutex);
        m_widths.append(image.width());
        m_searches.append(search);
        QStringList found;
        if (m_otherCode)
            found.append(u"https://example.org"_s);
        if (image.width() >= m_readableWidth)
            found.append(billPayload(u"Wide"_s));
        return found;
    }

    QList<int> widths() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_widths;
    }

    QList<Search> searches() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_searches;
    }

private:
    int m_readableWidth;
    bool m_otherCode;
    mutable QMutex m_mutex;
    mutable QList<int> m_widths;
    mutable QList<Search> m_searches;
};

TEST(QRBillImageReader, EnlargesPicturesOfAnySizeWhileNoBillIsFound)
{
    struct Case {
        QSize size;
        int readableWidth;
        bool otherCode;
        QList<int> widths;
        bool found;
    };
    const Case cases[] = {
        {{100, 80}, 50, false, {100}, true},
        {{100, 80}, 200, false, {100, 200}, true},
        {{100, 80}, 300, false, {100, 200, 300}, true},
        // Codes that are no bill do not stop the search.
        {{100, 80}, 300, true, {100, 200, 300}, true},
        {{100, 80}, 301, true, {100, 200, 300}, false},
        // A messenger's copy of a phone photo is enlarged too, whatever its size.
        {{1200, 1500}, 100'000, false, {1200, 2400, 3600}, false},
        // Within the pixel bound: an A4 scan at 300 dpi twice, not three times, a picture at the
        // bound not at all.
        {{2480, 3508}, 100'000, true, {2480, 4960}, false},
        {{8000, 5000}, 100'000, false, {8000}, false},
    };
    for (const Case &c : cases) {
        QImage image(c.size, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        auto detector = std::make_shared<WidthDetector>(c.readableWidth, c.otherCode);
        const QRBillImageReader::Result result = QRBillImageReader(detector).read(image);
        EXPECT_EQ(detector->widths(), c.widths) << c.size.width() << " " << c.readableWidth;
        EXPECT_EQ(!result.bills.isEmpty(), c.found) << c.size.width() << " " << c.readableWidth;
        EXPECT_EQ(result.foundCode(), c.found || c.otherCode) << c.size.width();
        // Enlarged pictures are searched as such.
        QList<QRCodeDetector::Search> searches(c.widths.size(), QRCodeDetector::Search::enlarged);
        searches.first() = QRCodeDetector::Search::asItCame;
        EXPECT_EQ(detector->searches(), searches) << c.size.width();
    }
}

// A picture like one a phone takes of a whole invoice page and a messenger passes on: the
// sample bill small on a page, slightly turned, scaled to about 1200 by 1500 pixels and
// compressed hard in \a format.
QByteArray messengerPhoto(const QImage &bill, const char *format, int quality)
{
    QImage photo(2400, 3000, QImage::Format_RGB32);
    photo.fill(QColor(235, 232, 225));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(200, 1400);
    painter.rotate(7);
    painter.drawImage(QRect(QPoint(0, 0), bill.size() * 0.84), bill);
    painter.end();
    const QImage sent = photo.scaled(1200, 1500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sent.save(&buffer, format, quality);
    return bytes;
}

TEST(QRBillImageReader, ReadsMessengerCopiesOfAPhonePhotoWithEveryField)
{
    QFile file(sample(u"six_01.png"_s));
    if (sample(u"six_01.png"_s).isEmpty() || !file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the sample files are not here (TARNWICK_TESTDATA_DIR)";
    const QImage six = QRBillImageReader::decodeImage(file.readAll());
    QFile payload(sample(u"six_01.payload.txt"_s));
    ASSERT_TRUE(payload.open(QIODevice::ReadOnly));
    const auto expected =
        QRBill::fromLines(QRBillImageReader::lines(QString::fromUtf8(payload.readAll())));
    ASSERT_TRUE(expected);

    for (const auto &[format, quality] : {std::pair{"JPEG", 30}, std::pair{"WEBP", 40}}) {
        SCOPED_TRACE(format);
        const QByteArray photo = messengerPhoto(six, format, quality);
        const QImage picture = QRBillImageReader::decodeImage(photo);
        ASSERT_EQ(picture.size(), QSize(1200, 1500));
        // The code's modules are under two pixels: at its own size the picture gives no bill.
        EXPECT_TRUE(QRBillImageReader::sort(QRBillImageReader().messages(picture)).bills.isEmpty());
        EXPECT_EQ(QRBillImageReader().decode(photo).bills, QList<QRBill>{*expected});
    }
}

TEST(QRBillImageReader, ReadsPDFPagesInOrderUntilOneHasABill)
{
    const QRBillImageReader reader;
    EXPECT_EQ(creditorsOf(reader.decode(pdf({u""_s, u""_s, billPayload(u"Page 3"_s)}))),
              QStringList{u"Page 3"_s});
    EXPECT_EQ(creditorsOf(
                  reader.decode(pdf({billPayload(u"Page 1"_s), u""_s, billPayload(u"Page 3"_s)}))),
              QStringList{u"Page 1"_s});
    EXPECT_EQ(reader.decode(pdf({u""_s, u"https://example.org"_s})),
              (QRBillImageReader::Result{{}, {u"https://example.org"_s}}));

    if (QFile file(sample(u"sm_full.pdf"_s)); file.open(QIODevice::ReadOnly)) {
        const QRBillImageReader::Result full = reader.decode(file.readAll());
        ASSERT_EQ(full.bills.size(), 1);
        EXPECT_EQ(full.bills[0].amount, u"1337.42"_s);
        EXPECT_EQ(full.bills[0].referenceNumber, u"RF541234"_s);
    }

    // Each page is drawn at 72 dpi and, without a bill, at 216 dpi; a page with a bill ends
    // the reading, also when a code that is no bill was found at 72 dpi.
    struct Case {
        int pages;
        int readableWidth;
        bool otherCode;
        int reads;
        bool found;
    };
    const Case cases[] = {
        {2, 100'000, false, 4, false},
        {3, 1'700, true, 2, true},
        {3, 500, false, 1, true},
    };
    for (const Case &c : cases) {
        auto detector = std::make_shared<WidthDetector>(c.readableWidth, c.otherCode);
        const QRBillImageReader::Result result =
            QRBillImageReader(detector).readPDF(pdf(QStringList(c.pages, QString())));
        const QList<int> widths = detector->widths();
        ASSERT_EQ(widths.size(), c.reads) << c.readableWidth;
        EXPECT_EQ(!result.bills.isEmpty(), c.found) << c.readableWidth;
        EXPECT_EQ(widths[0], 595);
        if (c.reads > 1) {
            EXPECT_NEAR(widths[1], 3 * 595, 2);
        }
    }
}

TEST(QRBillImageReader, DrawsAPDFOfManyHugePagesWithinItsPixelBounds)
{
    // 100 pages of five metres square, each 200 million pixels at 72 dpi.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(5000, 5000), QPageSize::Millimeter));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < 100; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(100, 100, u"Page %1"_s.arg(page + 1));
    }
    painter.end();

    auto detector = std::make_shared<WidthDetector>(1'000'000);
    EXPECT_TRUE(QRBillImageReader(detector).decode(bytes).bills.isEmpty());
    // The pages are square: each drawing has its width squared pixels.
    qint64 drawn = 0;
    for (const int width : detector->widths()) {
        EXPECT_LE(qint64(width) * width, QRBillImageReader::maximumPagePixels);
        drawn += qint64(width) * width;
    }
    EXPECT_LE(drawn, QRBillImageReader::maximumDocumentPixels);
    EXPECT_GE(detector->widths().size(), 5);
    EXPECT_LT(detector->widths().size(), 100);
}

// Asks the reader to stop as it searches its first picture.
class StoppingDetector final : public QRCodeDetector {
public:
    QStringList messages(const QImage &, Search) const override
    {
        ++m_calls;
        m_stop.request_stop();
        return {};
    }

    std::stop_token token() const { return m_stop.get_token(); }
    int calls() const { return m_calls; }

private:
    mutable std::stop_source m_stop;
    mutable std::atomic<int> m_calls = 0;
};

TEST(QRBillImageReader, StopsAtTheNextStepOnceAskedTo)
{
    QImage tiny(200, 200, QImage::Format_Grayscale8);
    tiny.fill(Qt::white);
    const QList<std::pair<const char *, QByteArray>> files = {
        {"pdf", pdf({u""_s, u""_s, billPayload(u"Page 3"_s)})},
        {"tiff", multiPageTIFF({tiny, tiny, tiny})},
        {"small picture", png(tiny)},
    };
    for (const auto &[name, data] : files) {
        SCOPED_TRACE(name);
        auto detector = std::make_shared<StoppingDetector>();
        QRBillImageReader reader(detector);
        reader.setStopToken(detector->token());
        EXPECT_TRUE(reader.decode(data).bills.isEmpty());
        // Neither a further page, nor the page drawn larger, nor the picture enlarged.
        EXPECT_EQ(detector->calls(), 1);
    }
}

} // namespace
} // namespace tarnwick
