#include <model/streamreader.h>

#include <QFile>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

using tarnwick::StreamReader;
using namespace Qt::StringLiterals;

namespace {

using Encoding = StreamReader::Encoding;

constexpr Encoding allEncodings[] = {Encoding::UTF8, Encoding::UTF16, Encoding::Windows1252,
                                     Encoding::MacOSRoman};

const char *nameOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8:
        return "UTF-8";
    case Encoding::UTF16:
        return "UTF-16";
    case Encoding::Windows1252:
        return "windows-1252";
    case Encoding::MacOSRoman:
        return "macintosh";
    }
    return "";
}

/// UTF-16 comes without a byte-order mark, so little-endian.
QByteArray encoded(const QString &text, Encoding encoding)
{
    if (encoding == Encoding::UTF16) {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        return bytes;
    }
    QStringEncoder encoder(nameOf(encoding));
    QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError());
    return bytes;
}

class StreamReaderTest : public ::testing::Test {
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = m_folder.filePath(u"file%1.txt"_s.arg(++m_count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    StreamReader open(const QByteArray &bytes, Encoding encoding, qsizetype chunkSize = 4096,
                      const QString &delimiter = u"\n"_s)
    {
        auto reader = StreamReader::open(write(bytes), delimiter, encoding, chunkSize);
        EXPECT_TRUE(reader.has_value());
        return std::move(reader).value();
    }

    static QStringList readAll(StreamReader &reader)
    {
        QStringList lines;
        for (const QString &line : reader)
            lines.append(line);
        return lines;
    }

    QTemporaryDir m_folder;
    int m_count = 0;
};

} // namespace

TEST_F(StreamReaderTest, CutsLinesInEveryEncodingAndChunkSize)
{
    const QString longLine = u"äé"_s.repeated(5000);
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {u""_s, {}},
        {u"a\nb\n"_s, {u"a"_s, u"b"_s}},
        {u"a\nb"_s, {u"a"_s, u"b"_s}},
        {u"a\n\nb"_s, {u"a"_s, u""_s, u"b"_s}},
        {u"\n"_s, {u""_s}},
        {u"Zürich\r\nGenève\r\n"_s, {u"Zürich\r"_s, u"Genève\r"_s}},
        {longLine + u"\nx"_s, {longLine, u"x"_s}},
    };
    for (const Encoding encoding : allEncodings) {
        for (const qsizetype chunkSize : {1, 2, 3, 7, 4096}) {
            for (const auto &c : cases) {
                SCOPED_TRACE(testing::Message() << nameOf(encoding) << ", chunk " << chunkSize
                                                << ": " << c.text.left(20).toStdString());
                StreamReader reader = open(encoded(c.text, encoding), encoding, chunkSize);
                EXPECT_EQ(readAll(reader), c.lines);
                EXPECT_EQ(reader.nextLine(), std::nullopt);
                EXPECT_EQ(reader.decodingError(), std::nullopt);
            }
        }
    }
}

TEST_F(StreamReaderTest, FindsALongerDelimiterAcrossChunks)
{
    for (const Encoding encoding : allEncodings) {
        for (const qsizetype chunkSize : {1, 2, 3, 5}) {
            SCOPED_TRACE(testing::Message() << nameOf(encoding) << ", chunk " << chunkSize);
            StreamReader reader =
                open(encoded(u"ab<><>c<d<>"_s, encoding), encoding, chunkSize, u"<>"_s);
            EXPECT_EQ(readAll(reader), (QStringList{u"ab"_s, u""_s, u"c<d"_s}));
        }
    }
}

TEST_F(StreamReaderTest, UndecodableLineEndsIterationAndIsReported)
{
    const struct {
        Encoding encoding;
        QByteArray bytes;
        /// Whether "c" can be read after the bad line.
        bool readsOn = true;
    } cases[] = {
        {Encoding::UTF8, "a\n\xFF\nc\n"},
        {Encoding::UTF8, "a\n\xC3\nc"},         // cut before its second byte
        {Encoding::UTF8, "a\n\xC0\xAF\nc"},     // overlong "/"
        {Encoding::UTF8, "a\n\xED\xA0\x80\nc"}, // encoded surrogate
        {Encoding::Windows1252, "a\n\x81\nc"},
        {Encoding::Windows1252, "a\n\x8D\nc"},
        {Encoding::Windows1252, "a\n\x8F\nc"},
        {Encoding::Windows1252, "a\n\x90\nc"},
        {Encoding::Windows1252, "a\n\x9D\nc"},
        {Encoding::UTF16, QByteArray("a\0\n\0\0\xD8\n\0c\0", 10)}, // lone high surrogate
        {Encoding::UTF16, QByteArray("a\0\n\0\0\xDC\n\0c\0", 10)}, // lone low surrogate
        // An odd byte count puts every later delimiter between two characters.
        {Encoding::UTF16, QByteArray("a\0\n\0c\0d\n\0c\0", 11), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.encoding) << ": " << c.bytes.toHex(' ').data());
        StreamReader reader = open(c.bytes, c.encoding);
        EXPECT_EQ(readAll(reader), QStringList{u"a"_s});
        EXPECT_EQ(reader.decodingError(), 2);

        StreamReader calls = open(c.bytes, c.encoding);
        EXPECT_EQ(calls.nextLine(), u"a"_s);
        EXPECT_EQ(calls.nextLine(), std::nullopt);
        EXPECT_EQ(calls.nextLine(), c.readsOn ? std::optional(u"c"_s) : std::nullopt);
        EXPECT_EQ(calls.nextLine(), std::nullopt);
        EXPECT_EQ(calls.decodingError(), 2);
    }
}

TEST_F(StreamReaderTest, KeepsTheFirstUndecodableLineNumber)
{
    StreamReader reader = open("a\n\x81\nb\n\x8D", Encoding::Windows1252);
    EXPECT_EQ(reader.nextLine(), u"a"_s);
    EXPECT_EQ(reader.decodingError(), std::nullopt);
    EXPECT_EQ(reader.nextLine(), std::nullopt);
    EXPECT_EQ(reader.nextLine(), u"b"_s);
    EXPECT_EQ(reader.nextLine(), std::nullopt);
    EXPECT_EQ(reader.decodingError(), 2);
}

TEST_F(StreamReaderTest, DecodesTheSingleByteEncodingsFully)
{
    StreamReader windows = open("\x80\x9F\xE9\xFF", Encoding::Windows1252);
    EXPECT_EQ(windows.nextLine(), u"€Ÿéÿ"_s);
    StreamReader mac = open("\x80\x8E\xA5\xDB\xF0", Encoding::MacOSRoman);
    EXPECT_EQ(mac.nextLine(), u"Äé•€\uF8FF"_s);

    // Lines of plain ASCII take a shorter path than lines with any other byte: one byte above
    // 0x7F at every place of a line, and every ASCII byte but the delimiter, read as Qt reads them.
    QByteArray ascii;
    for (int byte = 1; byte < 0x80; ++byte) {
        if (byte != '\n')
            ascii.append(static_cast<char>(byte));
    }
    QList<QByteArray> lines{ascii};
    for (qsizetype place = 0; place < 20; ++place) {
        QByteArray line(20, 'a');
        line[place] = '\xE9';
        lines.append(line);
    }
    for (const Encoding encoding : {Encoding::Windows1252, Encoding::MacOSRoman}) {
        StreamReader reader = open(lines.join('\n'), encoding);
        QStringDecoder decoder(nameOf(encoding));
        for (const QByteArray &line : lines)
            EXPECT_EQ(reader.nextLine(), decoder.decode(line)) << nameOf(encoding);
    }
    StreamReader undefined = open("abcdefghij\x81", Encoding::Windows1252);
    EXPECT_EQ(undefined.nextLine(), std::nullopt);
    EXPECT_EQ(undefined.decodingError(), 1);
}

TEST_F(StreamReaderTest, FollowsTheByteOrderMark)
{
    const struct {
        Encoding encoding;
        QByteArray bytes;
    } cases[] = {
        {Encoding::UTF8, "\xEF\xBB\xBF\xC3\xA4\n\xEF\xBB\xBF"},
        {Encoding::UTF16, QByteArray("\xFF\xFE\xE4\0\n\0\xFF\xFE", 8)},
        {Encoding::UTF16, QByteArray("\xFE\xFF\0\xE4\0\n\xFE\xFF", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex(' ').data());
        // The mark opens the file only; further down it is a zero-width no-break space.
        for (const qsizetype chunkSize : {1, 4096}) {
            StreamReader reader = open(c.bytes, c.encoding, chunkSize);
            EXPECT_EQ(readAll(reader), (QStringList{u"ä"_s, u"\uFEFF"_s}));
        }
    }
}

TEST_F(StreamReaderTest, CutsUTF16OnlyBetweenWholeCharacters)
{
    // U+0A41 U+0100 is 41 0A 00 01 in little-endian: its middle bytes look like a line feed.
    const QString text = u"\u0A41\u0100\nb"_s;
    StreamReader reader = open(encoded(text, Encoding::UTF16), Encoding::UTF16);
    EXPECT_EQ(readAll(reader), (QStringList{u"\u0A41\u0100"_s, u"b"_s}));
}

TEST_F(StreamReaderTest, RefusesUnreadableFilesAndDelimitersWithoutAForm)
{
    const auto missing =
        StreamReader::open(m_folder.filePath(u"missing.txt"_s), u"\n", Encoding::UTF8);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), StreamReader::Error::FileUnreadable);

    const QString path = write("a");
    const struct {
        const char16_t *delimiter;
        Encoding encoding;
    } cases[] = {
        {u"", Encoding::UTF8},
        {u"\xD800", Encoding::UTF8},
        {u"\xDC00", Encoding::UTF16},
        {u"\u4E00", Encoding::Windows1252},
        {u"\u4E00", Encoding::MacOSRoman},
        {u"\u0081", Encoding::Windows1252},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(nameOf(c.encoding));
        const auto reader = StreamReader::open(path, QStringView(c.delimiter), c.encoding);
        ASSERT_FALSE(reader.has_value());
        EXPECT_EQ(reader.error(), StreamReader::Error::DelimiterNotEncodable);
    }
}

namespace {

/// Gives its bytes up to a point, then fails as a disk or network file system can.
class BreakingDevice final : public QIODevice {
public:
    BreakingDevice(QByteArray data, qint64 breakAt)
        : m_data(std::move(data))
        , m_breakAt(breakAt)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_position >= m_breakAt)
            return -1;
        const qint64 count = std::min(maxSize, m_breakAt - m_position);
        std::memcpy(data, m_data.constData() + m_position, size_t(count));
        m_position += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_breakAt;
    qint64 m_position = 0;
};

} // namespace

TEST_F(StreamReaderTest, AReadErrorMidFileIsNotTheEndOfTheFile)
{
    // The break falls inside the third line: the two whole lines come, the cut one does not.
    auto reader = StreamReader::open(std::make_unique<BreakingDevice>("one\ntwo\nthr", 11), u"\n",
                                     Encoding::Windows1252, 4);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(readAll(*reader), (QStringList{u"one"_s, u"two"_s}));
    EXPECT_TRUE(reader->readError());
    EXPECT_EQ(reader->decodingError(), std::nullopt);

    StreamReader whole = open("one\ntwo", Encoding::UTF8);
    EXPECT_EQ(readAll(whole), (QStringList{u"one"_s, u"two"_s}));
    EXPECT_FALSE(whole.readError());
}

namespace {

/// An endless line: as many bytes of 'a' as are asked for, counted.
class EndlessDevice final : public QIODevice {
public:
    EndlessDevice() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 delivered() const { return m_delivered; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        std::memset(data, 'a', size_t(maxSize));
        m_delivered += maxSize;
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_delivered = 0;
};

} // namespace

TEST_F(StreamReaderTest, StopsAtALineLongerThanTheCapBeforeHoldingIt)
{
    // Lines up to the cap pass in every encoding; the first longer one stops the reading.
    for (Encoding encoding : allEncodings) {
        SCOPED_TRACE(nameOf(encoding));
        const qsizetype unit = encoding == Encoding::UTF16 ? 2 : 1;
        const QString fits = u"x"_s.repeated(10);
        const QString text = fits + u"\n"_s + u"y"_s.repeated(11) + u"\n"_s + fits;
        StreamReader reader = open(encoded(text, encoding), encoding, 4);
        reader.setMaximumLineLength(10 * unit);
        EXPECT_EQ(readAll(reader), QStringList{fits});
        EXPECT_EQ(reader.overlongLine(), 2);
        EXPECT_EQ(reader.decodingError(), std::nullopt);
        EXPECT_EQ(reader.nextLine(), std::nullopt);

        // The last line, without its line feed, is held to the cap as well.
        StreamReader last = open(encoded(fits + u"\n"_s + fits + u"z"_s, encoding), encoding, 3);
        last.setMaximumLineLength(10 * unit);
        EXPECT_EQ(readAll(last), QStringList{fits});
        EXPECT_EQ(last.overlongLine(), 2);
    }

    // A line that never ends is given up after the cap and a chunk, not read to its end.
    auto device = std::make_unique<EndlessDevice>();
    const EndlessDevice *endless = device.get();
    auto reader = StreamReader::open(std::move(device), u"\n", Encoding::UTF8, 4096);
    ASSERT_TRUE(reader.has_value());
    reader->setMaximumLineLength(64 * 1024);
    EXPECT_EQ(reader->nextLine(), std::nullopt);
    EXPECT_EQ(reader->overlongLine(), 1);
    EXPECT_LE(endless->delivered(), 64 * 1024 + 2 * 4096);

    StreamReader uncapped = open("a\n" + QByteArray(100'000, 'b'), Encoding::UTF8);
    EXPECT_EQ(readAll(uncapped).size(), 2);
    EXPECT_EQ(uncapped.overlongLine(), std::nullopt);
}
