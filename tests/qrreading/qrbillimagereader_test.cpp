#include <support/qrreading/qrpictures.h>

#include <qrreading/qrbillimagereader.h>
#include <qrreading/imageenlargement.h>
#include <qrreading/qrcodedescription.h>
#include <qrreading/qrcodedetector.h>
#include <qrreading/qrcoderegions.h>
#include <resources/localizedstrings.h>
#include <support/testenvironment.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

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
    const QRBillImageReader::Result link = QRBillImageReader().decode(png(url));
    EXPECT_TRUE(link.bills.isEmpty());
    EXPECT_EQ(link.otherCodes, QStringList{u"https://example.org"_s});
    EXPECT_FALSE(QRBillImageReader().decode("no picture at all").foundCode());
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

TEST(QRBillImageReader, ReadsEveryBillOnEveryPageOfATIFFInOrder)
{
    QImage blank(300, 400, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    const QImage link = qrImage(u"https://example.org"_s);
    const QImage third = qrImage(billPayload(u"Page 3"_s));
    const QRBillImageReader reader;
    const QRBillImageReader::Result read = reader.decode(multiPageTIFF({blank, link, third}));
    EXPECT_EQ(read.bills, QRBillImageReader::sort({billPayload(u"Page 3"_s)}).bills);
    EXPECT_EQ(read.otherCodes, QStringList{u"https://example.org"_s});
    EXPECT_EQ(read.pagesSearched, 3);
    // A pile of letters scanned at once: every bill.
    EXPECT_EQ(creditorsOf(
                  reader.decode(multiPageTIFF({qrImage(billPayload(u"Page 1"_s)), blank, third}))),
              (QStringList{u"Page 1"_s, u"Page 3"_s}));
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

// Notes the size of every picture it is asked about and finds no code.
class CountingDetector final : public QRCodeDetector {
public:
    QStringList messages(const QImage &image, Search) const override
    {
        const QMutexLocker locker(&m_mutex);
        m_sizes.append(image.size());
        return {};
    }

    QList<QSize> sizes() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_sizes;
    }

private:
    mutable QMutex m_mutex;
    mutable QList<QSize> m_sizes;
};

TEST(QRBillImageReader, EnlargesOnlyThePatchesThatLookLikeCodesTooSmallToRead)
{
    // First the enlargement that brings the measured modules to about four pixels, then the
    // usual ones that differ from it.
    const struct {
        double module;
        QList<double> factors;
    } plans[] = {
        {1.0, {4.0, 2.0, 3.0, 1.5}},
        {2.0, {2.0, 3.0, 1.5}},
        {1.4, {4.0 / 1.4, 2.0, 1.5}},
        {6.0, {1.5, 2.0, 3.0}},
    };
    for (const auto &plan : plans)
        EXPECT_EQ(QRBillImageReader::enlargementsFor(plan.module), plan.factors) << plan.module;

    // A blank picture and a page of text are read once, at their own size.
    QImage blank(1200, 1500, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    auto detector = std::make_shared<CountingDetector>();
    QRBillImageReader(detector).read(blank);
    EXPECT_EQ(detector->sizes(), QList<QSize>{blank.size()});

    // A photo with a small code: only patches are enlarged, the code's square one by every
    // factor of its plan, none of them larger than the photo.
    const QImage photo =
        QRBillImageReader::decodeImage(test::phonePhoto(billPayload(u"Patch AG"_s), 1.4, 25, 1));
    detector = std::make_shared<CountingDetector>();
    QRBillImageReader(detector).read(photo);
    const QList<QSize> sizes = detector->sizes();
    ASSERT_GE(sizes.size(), 4);
    EXPECT_EQ(sizes.first(), photo.size());
    for (const QSize &size : sizes.mid(1)) {
        EXPECT_LT(size.width(), photo.width());
        EXPECT_LE(qint64(size.width()) * size.height(), qint64(photo.width()) * photo.height());
    }
}

// A phone photo as `test::phonePhoto` takes it: modules \a module pixels wide, JPEG at
// \a quality, grain and turn by \a seed, the code \a drawnOut.
struct PhonePhoto {
    double module;
    int quality;
    int seed;
    QSizeF drawnOut{1, 1};

    QByteArray of(const QString &payload) const
    {
        return test::phonePhoto(payload, module, quality, seed, drawnOut);
    }
};

TEST(QRBillImageReader, ReadsSmallPhonePhotosThatAResizeMakesReadable)
{
    // Photos of 900 by 1200 pixels at JPEG quality 20 to 30 with codes of one and a half to
    // two and a half pixels a module. Every one that the bare detector reads after a proper
    // resize of the whole photo is read, with every field.
    const QString payload = billPayload(u"Yvonne Zysset-Meyer"_s);
    const auto expected = QRBill::fromLines(QRBillImageReader::lines(payload));
    ASSERT_TRUE(expected);
    const QRBillImageReader reader;
    const auto billsIn = [&reader](const QImage &image) {
        return QRBillImageReader::sort(reader.messages(image)).bills;
    };
    QList<PhonePhoto> photos;
    int seed = 0;
    for (const double module : {1.5, 1.7, 2.0, 2.4})
        for (const int quality : {20, 25, 30})
            photos.append({module, quality, ++seed});
    // Photos whose code sits beside lines of text that look like a larger code: the budget of
    // such patches must leave the code its every enlargement; and one that reads enlarged only
    // where the code's patch lies as on the whole photo enlarged.
    photos.append({{1.8, 20, 117}, {1.8, 30, 119}, {1.8, 20, 1017}});
    int hard = 0;
    for (const PhonePhoto &taken : photos) {
        const QByteArray jpeg = taken.of(payload);
        const QImage photo = QRBillImageReader::decodeImage(jpeg);
        ASSERT_EQ(photo.size(), QSize(900, 1200));
        // A Lanczos or the toolkit's smooth resize by one and a half, two or three.
        bool resizeReads = false;
        for (const double factor : {1.5, 2.0, 3.0}) {
            const QSize size = photo.size() * factor;
            resizeReads =
                resizeReads || !billsIn(ImageEnlargement::lanczos(photo, size)).isEmpty() ||
                !billsIn(photo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                     .isEmpty();
        }
        if (!resizeReads)
            continue;
        hard += billsIn(photo).isEmpty();
        EXPECT_EQ(reader.decode(jpeg).bills, QList<QRBill>{*expected})
            << taken.module << " " << taken.quality << " " << taken.seed;
    }
    // The photos test what they are meant to: some are unreadable at their own size.
    EXPECT_GT(hard, 0);
}

TEST(QRBillImageReader, ReadsCodesThatAPhotoAtASlantDrawsOutToOneAndAHalfTimesTheirWidth)
{
    // Phone photos whose code is drawn out, taller or wider: its patch is up to one and a half
    // times as long as wide, a code's all the same, and each of these reads only when it gets
    // every enlargement and the surroundings that a square patch gets.
    const QString payload = billPayload(u"Yvonne Zysset-Meyer"_s);
    const auto expected = QRBill::fromLines(QRBillImageReader::lines(payload));
    ASSERT_TRUE(expected);
    const PhonePhoto photos[] = {
        {1.61, 22, 207, {1, 1.43}},
        {1.55, 24, 349, {1, 1.37}},
        {1.48, 24, 835, {1.49, 1}},
        {1.43, 30, 1082, {1.5, 1}},
    };
    for (const auto &taken : photos) {
        SCOPED_TRACE(taken.seed);
        const QByteArray jpeg = taken.of(payload);
        // The photos test what they are meant to: the code's patch is longer than a square's
        // once was, 1.3 times its width.
        const QList<QRCodeRegions::Region> regions =
            QRCodeRegions::find(QRBillImageReader::decodeImage(jpeg));
        EXPECT_TRUE(std::any_of(regions.cbegin(), regions.cend(), [](const auto &region) {
            const QSize size = region.area.size();
            const int longer = std::max(size.width(), size.height());
            const int shorter = std::min(size.width(), size.height());
            return longer > 1.3 * shorter && longer <= 1.5 * shorter;
        }));
        EXPECT_EQ(QRBillImageReader().decode(jpeg).bills, QList<QRBill>{*expected});
    }
}

TEST(QRBillImageReader, ReadsPhotosThatReadOnlyCutOnTheDetectorsBlocksOrOnlyCutAsFound)
{
    // Whether a patch enlarged reads depends on where the detector's blocks fall on it: the
    // first three photos read only from the patch cut as found, the others only from the patch
    // cut on the blocks, as the whole photo enlarged lies; each patch is read both ways.
    const QString payload = billPayload(u"Yvonne Zysset-Meyer"_s);
    const auto expected = QRBill::fromLines(QRBillImageReader::lines(payload));
    ASSERT_TRUE(expected);
    const PhonePhoto photos[] = {
        {1.86, 19, 30}, {1.71, 25, 118}, {1.61, 30, 448},
        {1.78, 27, 46}, {1.67, 30, 169}, {1.65, 30, 234},
    };
    for (const auto &taken : photos) {
        SCOPED_TRACE(taken.seed);
        EXPECT_EQ(QRBillImageReader().decode(taken.of(payload)).bills, QList<QRBill>{*expected});
    }
}

TEST(QRBillImageReader, ReadsALightCodeOnDarkAsAProgramInDarkModeShowsIt)
{
    // A screenshot of a program in dark mode: light text and a light code on a dark window,
    // the code at its own size and, in a second picture, too small to read unenlarged.
    for (const double scale : {1.0, 0.45}) {
        SCOPED_TRACE(scale);
        QImage screenshot(1000, 700, QImage::Format_RGB32);
        screenshot.fill(QColor(30, 30, 34));
        QPainter painter(&screenshot);
        painter.setPen(QColor(220, 220, 225));
        for (int row = 0; row < 12; ++row)
            painter.drawText(40, 40 + row * 20,
                             u"Invoice 2026-%1   Consulting   840.50 CHF"_s.arg(row));
        QImage code = qrImage(billPayload(u"Dark AG"_s), 3);
        code.invertPixels();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(420, 300), QSizeF(code.size()) * scale), code);
        painter.end();
        const QRBillImageReader reader;
        EXPECT_TRUE(QRBillImageReader::sort(reader.messages(screenshot)).bills.isEmpty());
        EXPECT_EQ(creditorsOf(reader.decode(png(screenshot))), QStringList{u"Dark AG"_s});
    }
}

TEST(QRBillImageReader, ReadsDarkPhotosOfAFoldedBillThatNeedTheirCodesPatchEnlarged)
{
    // Photos of a folded bill on a dark desk at JPEG quality 15 to 20, with codes of 2.1 to 2.3
    // pixels a module: the lines beside the code make its patch long, which shares what
    // enlarging may cost, and each reads only from its patch enlarged by one and a half or two.
    // Being dark, each is also searched for a light code on dark, and that search must not use
    // up what the enlargements that read it may cost.
    const QString payload = billPayload(u"Dunkel AG"_s);
    const auto expected = QRBill::fromLines(QRBillImageReader::lines(payload));
    ASSERT_TRUE(expected);
    const struct {
        double module;
        int quality;
        int seed;
        double light;
    } photos[] = {
        {2.3, 15, 2, 0.65}, {2.3, 20, 1, 0.5},  {2.3, 20, 2, 0.5},
        {2.1, 20, 1, 0.65}, {2.1, 20, 2, 0.65},
    };
    const QRBillImageReader reader;
    for (const auto &taken : photos) {
        SCOPED_TRACE(testing::Message() << taken.module << " " << taken.quality << " " << taken.seed
                                        << " " << taken.light);
        const QByteArray jpeg =
            test::darkPhonePhoto(payload, taken.module, taken.quality, taken.seed, taken.light);
        const QImage photo =
            QRBillImageReader::decodeImage(jpeg).convertToFormat(QImage::Format_Grayscale8);
        ASSERT_EQ(photo.size(), QSize(1600, 1200));
        // The photos test what they are meant to: dark on the whole, unreadable at their own
        // size, and the code's patch long.
        qint64 sum = 0;
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                sum += photo.constScanLine(y)[x];
        EXPECT_LT(sum, 128 * qint64(photo.width()) * photo.height());
        EXPECT_TRUE(QRBillImageReader::sort(reader.messages(photo)).bills.isEmpty());
        const QList<QRCodeRegions::Region> regions = QRCodeRegions::find(photo);
        EXPECT_TRUE(std::any_of(regions.cbegin(), regions.cend(), [](const auto &region) {
            const QSize size = region.area.size();
            return std::max(size.width(), size.height()) >
                   1.5 * std::min(size.width(), size.height());
        }));
        EXPECT_EQ(reader.decode(jpeg).bills, QList<QRBill>{*expected});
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

TEST(QRBillImageReader, ReadsEveryBillOfAPDFInPageOrder)
{
    const QRBillImageReader reader;
    const QRBillImageReader::Result third =
        reader.decode(pdf({u""_s, u""_s, billPayload(u"Page 3"_s)}));
    EXPECT_EQ(creditorsOf(third), QStringList{u"Page 3"_s});
    EXPECT_EQ(third.pages, 3);
    // Several bills, one the same as another: each once, in the order of the pages.
    const QRBillImageReader::Result several = reader.decode(
        pdf({billPayload(u"Page 1"_s), u""_s, billPayload(u"Page 3"_s), billPayload(u"Page 1"_s)}));
    EXPECT_EQ(creditorsOf(several), (QStringList{u"Page 1"_s, u"Page 3"_s}));
    EXPECT_EQ(several.pagesSearched, 4);
    EXPECT_FALSE(several.leftPages());
    const QRBillImageReader::Result link = reader.decode(pdf({u""_s, u"https://example.org"_s}));
    EXPECT_TRUE(link.bills.isEmpty());
    EXPECT_EQ(link.otherCodes, QStringList{u"https://example.org"_s});
    EXPECT_FALSE(link.searchedPartly());

    if (QFile file(sample(u"sm_full.pdf"_s)); file.open(QIODevice::ReadOnly)) {
        const QRBillImageReader::Result full = reader.decode(file.readAll());
        ASSERT_EQ(full.bills.size(), 1);
        EXPECT_EQ(full.bills[0].amount, u"1337.42"_s);
        EXPECT_EQ(full.bills[0].referenceNumber, u"RF541234"_s);
    }
}

TEST(QRBillImageReader, TellsOfEachBillOfADocumentBeforeItSearchesTheNextPage)
{
    // A letter of 150 pages whose bill is on the first: the reading is stopped as it tells of
    // the bill, and had searched no further page.
    QStringList pages(150);
    pages[0] = billPayload(u"Page 1"_s);
    QRBillImageReader reader;
    std::stop_source stop;
    reader.setStopToken(stop.get_token());
    QStringList told;
    reader.setBillFound([&told, &stop](const QRBill &bill) {
        told.append(bill.creditorAddress.name);
        stop.request_stop();
    });
    const QRBillImageReader::Result first = reader.decode(pdf(pages));
    EXPECT_EQ(told, QStringList{u"Page 1"_s});
    EXPECT_EQ(creditorsOf(first), QStringList{u"Page 1"_s});
    EXPECT_EQ(first.pages, 150);
    EXPECT_EQ(first.pagesSearched, 1);

    // Each new bill of a PDF or a TIFF is told once, in page order; the last page's comes
    // with the result, which holds them all.
    QRBillImageReader all;
    all.setBillFound([&told](const QRBill &bill) { told.append(bill.creditorAddress.name); });
    told.clear();
    const QRBillImageReader::Result letters =
        all.decode(pdf({billPayload(u"Page 1"_s), u""_s, billPayload(u"Page 3"_s),
                        billPayload(u"Page 1"_s), billPayload(u"Page 5"_s)}));
    EXPECT_EQ(told, (QStringList{u"Page 1"_s, u"Page 3"_s}));
    EXPECT_EQ(creditorsOf(letters), (QStringList{u"Page 1"_s, u"Page 3"_s, u"Page 5"_s}));
    QImage blank(300, 300, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    told.clear();
    const QRBillImageReader::Result scanned = all.decode(multiPageTIFF(
        {qrImage(billPayload(u"Scan 1"_s)), blank, qrImage(billPayload(u"Scan 3"_s))}));
    EXPECT_EQ(told, QStringList{u"Scan 1"_s});
    EXPECT_EQ(creditorsOf(scanned), (QStringList{u"Scan 1"_s, u"Scan 3"_s}));
}

TEST(QRBillImageReader, FindsTheBillOnTheLastOfThirtyPagesDrawingFinerOnlyWhereACodeIs)
{
    // A letter of thirty pages of text, drawn as vectors, whose bill is on its last page.
    QList<QByteArray> pages;
    for (int page = 1; page <= 30; ++page) {
        QByteArray text = "BT /F1 10 Tf 60 780 Td 14 TL\n";
        for (int row = 0; row < 30; ++row)
            text += "(Page " + QByteArray::number(page) + ", position " + QByteArray::number(row) +
                    ": consulting, March 2026, 840.50 CHF) '\n";
        pages.append(text + "ET\n");
    }
    pages.last() += test::vectorCode(billPayload(u"Page 30"_s));
    QByteArray letter = test::handMadePDF(pages);
    // The font the text needs, in every page's resources.
    letter.replace("/Resources << /XObject << >> >>",
                   "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                   "/Helvetica >> >> >>");

    // A clock that stands still: the search ends at the last page, however loaded the machine.
    QRBillImageReader reader;
    reader.setSearchTime(QRBillImageReader::documentSearchTime, QRBillImageReader::pageDrawingTime,
                         [] { return std::chrono::milliseconds(0); });
    const QRBillImageReader::Result result = reader.decode(letter);
    EXPECT_EQ(creditorsOf(result), QStringList{u"Page 30"_s});
    EXPECT_EQ(result.pagesSearched, 30);
    EXPECT_FALSE(result.searchedPartly());

    // Pages of text are drawn once, at 72 dpi; only the code's patch is drawn again.
    auto detector = std::make_shared<CountingDetector>();
    QRBillImageReader counted(detector);
    counted.setSearchTime(QRBillImageReader::documentSearchTime, QRBillImageReader::pageDrawingTime,
                          [] { return std::chrono::milliseconds(0); });
    counted.decode(letter);
    const QList<QSize> sizes = detector->sizes();
    ASSERT_GE(sizes.size(), 31);
    for (const QSize &size : sizes.mid(0, 30))
        EXPECT_EQ(size, QSize(595, 842));
    for (const QSize &size : sizes.mid(30))
        EXPECT_LT(qint64(size.width()) * size.height(), 595 * 842);
}

TEST(QRBillImageReader, SearchesADocumentWithinItsTimeAndSaysHowFarItCame)
{
    // 100 pages of five metres square, each 200 million pixels at 72 dpi. Every look at the
    // clock finds a second passed, and the document has eight: the search ends after three pages
    // at most, whether the machine draws the pages in time or not.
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

    auto detector = std::make_shared<CountingDetector>();
    QRBillImageReader reader(detector);
    auto clock = std::make_shared<std::chrono::milliseconds>(0);
    reader.setSearchTime(std::chrono::seconds(8), QRBillImageReader::pageDrawingTime,
                         [clock] { return *clock += std::chrono::seconds(1); });
    const QRBillImageReader::Result result = reader.decode(bytes);
    EXPECT_EQ(result.pages, 100);
    EXPECT_GE(result.pagesSearched, 1);
    EXPECT_LE(result.pagesSearched, 3);
    EXPECT_TRUE(result.searchedPartly());
    // Each drawing within the pixel bound of a page.
    for (const QSize &size : detector->sizes())
        EXPECT_LE(qint64(size.width()) * size.height(), QRBillImageReader::maximumPagePixels);
}

TEST(QRBillImageReader, GivesUpAPageThatWouldKeepTheLibraryBusyForMinutes)
{
    const QByteArray hostile = test::busyPDF(test::vectorCode(billPayload(u"After the bomb"_s)));
    ASSERT_LT(hostile.size(), 64 * 1024);

    QRBillImageReader reader;
    reader.setSearchTime(QRBillImageReader::documentSearchTime, QRBillImageReader::pageDrawingTime);
    const QRBillImageReader::Result result = reader.decode(hostile);
    EXPECT_EQ(creditorsOf(result), QStringList{u"After the bomb"_s});
    EXPECT_EQ(result.pagesTooLong, QList<int>{1});
    EXPECT_TRUE(result.pagesNotDrawn.isEmpty());
    EXPECT_TRUE(result.leftPages());

    // The document's time bounds the drawing in progress too: with one second for the whole
    // document, the page that would take minutes ends the search, unsearched, not skipped.
    reader.setSearchTime(std::chrono::seconds(1), std::chrono::minutes(10));
    const QRBillImageReader::Result cut = reader.decode(hostile);
    EXPECT_TRUE(cut.bills.isEmpty());
    EXPECT_EQ(cut.pagesSearched, 0);
    EXPECT_EQ(cut.pages, 2);
    EXPECT_TRUE(cut.pagesTooLong.isEmpty());
    EXPECT_TRUE(cut.searchedPartly());
}

// The processes that this one has started and not yet waited for.
QList<pid_t> childProcesses()
{
    QList<pid_t> children;
    const QString self = QString::number(::getpid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/"_s + entry + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (command) state ppid ...; the command may hold blanks and brackets.
        const QString line = QString::fromUtf8(stat.readAll());
        const QStringList fields = line.mid(line.lastIndexOf(u')') + 2).split(u' ');
        if (fields.size() > 1 && fields[1] == self)
            children.append(entry.toInt());
    }
    return children;
}

TEST(QRBillImageReader, SaysThatAPageCouldNotBeDrawnWhenItsDrawingCrashes)
{
    // The drawing of the first page is killed as a crash would end it; the bill on the next
    // page is still found.
    const QByteArray document = test::busyPDF(test::vectorCode(billPayload(u"After the crash"_s)));
    QRBillImageReader reader;
    reader.setSearchTime(std::chrono::minutes(10), std::chrono::minutes(10));
    QRBillImageReader::Result result;
    std::thread reading([&] { result = reader.decode(document); });
    QList<pid_t> drawing;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(drawing = childProcesses()).isEmpty(); }, 60'000));
    for (const pid_t process : drawing)
        ::kill(process, SIGKILL);
    reading.join();
    EXPECT_EQ(result.pagesNotDrawn, QList<int>{1});
    EXPECT_TRUE(result.pagesTooLong.isEmpty());
    EXPECT_EQ(creditorsOf(result), QStringList{u"After the crash"_s});
    result.bills.clear();
    EXPECT_TRUE(QRCodeDescription::ofReading(result).contains(
        LocalizedStrings::formatValue(u"import_qr.search.drawing_failed"_s, u"1"_s)));
}

// Does \a signal to the drawing process once the first page has been drawn, as a drawing
// that hangs or crashes would meet it, and finds no code.
class SignallingDetector final : public QRCodeDetector {
public:
    explicit SignallingDetector(int signalNumber)
        : m_signal(signalNumber)
    {}

    QStringList messages(const QImage &, Search) const override
    {
        if (!m_sent.exchange(true))
            for (const pid_t process : childProcesses())
                ::kill(process, m_signal);
        return {};
    }

private:
    int m_signal;
    mutable std::atomic<bool> m_sent = false;
};

TEST(QRBillImageReader, NamesThePageWhoseCodeCouldNotBeDrawnFiner)
{
    // The page at 72 dpi shows a code too small to read; its drawing finer hangs past the time
    // a drawing may take, or crashes. The user hears of the page, not of a file without a code.
    const QByteArray document = test::handMadePDF({test::vectorCode(billPayload(u"Finer"_s))});
    const struct {
        const char *name;
        int signal;
        QList<int> tooLong;
        QList<int> notDrawn;
        const char *text;
    } cases[] = {
        {"hangs", SIGSTOP, {1}, {}, "import_qr.search.not_drawn"},
        {"crashes", SIGKILL, {}, {1}, "import_qr.search.drawing_failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QRBillImageReader reader(std::make_shared<SignallingDetector>(c.signal));
        reader.setSearchTime(std::chrono::minutes(10), QRBillImageReader::pageDrawingTime,
                             [] { return std::chrono::milliseconds(0); });
        const QRBillImageReader::Result result = reader.decode(document);
        EXPECT_EQ(result.pagesTooLong, c.tooLong);
        EXPECT_EQ(result.pagesNotDrawn, c.notDrawn);
        EXPECT_EQ(result.pagesSearched, 1);
        EXPECT_TRUE(result.searchedPartly());
        EXPECT_TRUE(QRCodeDescription::ofReading(result).contains(
            LocalizedStrings::formatValue(QString::fromLatin1(c.text), u"1"_s)));
    }
}

TEST(QRBillImageReader, SaysThatAPDFIsLockedByAPassword)
{
    QFile file(test::fixturesFolder() + u"/qrbill/locked.pdf"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray locked = file.readAll();
    EXPECT_TRUE(QRBillImageReader::canRead(file.fileName()));
    const QRBillImageReader::Result result = QRBillImageReader().decode(locked);
    EXPECT_TRUE(result.locked);
    EXPECT_FALSE(result.foundCode());
    EXPECT_EQ(QRCodeDescription::ofReading(result),
              LocalizedStrings::lookup(u"import_qr.search.locked"_s));
    // An unlocked document says nothing of the kind.
    EXPECT_FALSE(QRBillImageReader().decode(pdf({u""_s})).locked);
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
