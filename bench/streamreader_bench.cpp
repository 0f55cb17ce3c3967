/*
 * Measures how many bytes per second StreamReader gets through, for ordinary short lines in four
 * encodings and for a single line that fills the file. Each benchmark writes its file to a
 * temporary folder before timing and opens a new reader in each iteration, since a reader is used
 * up by reading. If the file cannot be opened, the benchmark is skipped with an error.
 */
#include <model/streamreader.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

using tarnwick::StreamReader;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype fileSize = 32 * 1024 * 1024;

QByteArray encoded(const QString &text, StreamReader::Encoding encoding)
{
    switch (encoding) {
    case StreamReader::Encoding::UTF8:
        return text.toUtf8();
    case StreamReader::Encoding::UTF16: {
        // Two bytes for each UTF-16 code unit, low byte first and with no byte order mark.
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
        return bytes;
    }
    case StreamReader::Encoding::Windows1252:
        return QStringEncoder("windows-1252").encode(text);
    case StreamReader::Encoding::MacOSRoman:
        return QStringEncoder("macintosh").encode(text);
    }
    return {};
}

/// A file of payment-like records, 80 bytes a line with its line feed (80 characters in UTF-16).
QString writeFile(const QTemporaryDir &folder, StreamReader::Encoding encoding)
{
    const QString record =
        u"CH9300762011623852957;Muster AG;Bahnhofstrasse 1;8001 Zürich;1234.50;CHF"_s;
    const QByteArray line = encoded(record, encoding);
    const qsizetype lineBytes = encoding == StreamReader::Encoding::UTF16 ? 160 : 80;
    const QByteArray padding = encoded(u" "_s, encoding);
    const QByteArray feed = encoded(u"\n"_s, encoding);
    QByteArray padded = line;
    // Pads with spaces up to the line feed. The record has 72 characters; in UTF-8 the ü takes two
    // bytes, so 6 spaces are added there and 7 in the other encodings.
    while (padded.size() + feed.size() < lineBytes)
        padded += padding;
    padded += feed;

    const QString path = folder.filePath(u"lines.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Writes whole lines only, so the file ends slightly above the target: 419,431 lines of 80
    // bytes are 48 bytes more than 32 MiB.
    for (qsizetype written = 0; written < fileSize; written += padded.size())
        file.write(padded);
    return path;
}

void readLines(benchmark::State &state, StreamReader::Encoding encoding)
{
    QTemporaryDir folder;
    const QString path = writeFile(folder, encoding);
    qint64 bytes = 0;
    for (auto _ : state) {
        auto reader = StreamReader::open(path, u"\n", encoding);
        if (!reader) {
            state.SkipWithError("cannot open the file");
            return;
        }
        qsizetype characters = 0;
        for (const QString &line : *reader)
            characters += line.size();
        benchmark::DoNotOptimize(characters);
        // Takes the real size, because the file is a little larger than fileSize.
        bytes += QFile(path).size();
    }
    state.SetBytesProcessed(bytes);
}

/// One line as long as the whole file: each chunk must cost the same, however long the line.
void readOneLongLine(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"line.txt"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.write(QByteArray(fileSize, 'x'));
    // Closing flushes what is still buffered, so the reader sees the full length.
    file.close();
    for (auto _ : state) {
        auto reader = StreamReader::open(path, u"\n", StreamReader::Encoding::UTF8);
        if (!reader) {
            state.SkipWithError("cannot open the file");
            return;
        }
        // The file has no line feed, so this one call has to read it to the end.
        benchmark::DoNotOptimize(reader->nextLine());
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}

} // namespace

BENCHMARK(readOneLongLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readLines, UTF8, StreamReader::Encoding::UTF8)->Unit(benchmark::kMillisecond);
// A UTF-16 line has twice the bytes, so at equal bytes per second it yields only about half the
// lines.
BENCHMARK_CAPTURE(readLines, UTF16, StreamReader::Encoding::UTF16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readLines, Windows1252, StreamReader::Encoding::Windows1252)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readLines, MacOSRoman, StreamReader::Encoding::MacOSRoman)
    ->Unit(benchmark::kMillisecond);
