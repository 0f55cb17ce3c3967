#include <statements/camt053reader.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using tarnwick::Camt053Entity;
using tarnwick::Camt053Reader;

/// The size of the statement read, 100 MB unless TARNWICK_CAMT053_BENCH_MB names another (a
/// run under callgrind reads a smaller one).
qint64 targetSize()
{
    bool isNumber = false;
    const int megabytes = qEnvironmentVariableIntValue("TARNWICK_CAMT053_BENCH_MB", &isNumber);
    return qint64(isNumber && megabytes > 0 ? megabytes : 100) * 1024 * 1024;
}

QByteArray entry(int index)
{
    const QByteArray number = QByteArray::number(index);
    return "      <Ntry>\n"
           "        <NtryRef>" +
           number +
           "</NtryRef>\n"
           "        <Amt Ccy=\"CHF\">" +
           QByteArray::number(100 + index % 9000) +
           ".35</Amt>\n"
           "        <CdtDbtInd>CRDT</CdtDbtInd>\n"
           "        <Sts>BOOK</Sts>\n"
           "        <BookgDt>\n          <Dt>2024-03-05</Dt>\n        </BookgDt>\n"
           "        <ValDt>\n          <DtTm>2024-03-05T10:15:00.000+01:00</DtTm>\n"
           "        </ValDt>\n"
           "        <AcctSvcrRef>TW-" +
           number +
           "</AcctSvcrRef>\n"
           "        <BkTxCd>\n          <Domn>\n            <Cd>PMNT</Cd>\n"
           "            <Fmly>\n              <Cd>RCDT</Cd>\n"
           "              <SubFmlyCd>VCOM</SubFmlyCd>\n            </Fmly>\n"
           "          </Domn>\n        </BkTxCd>\n"
           "        <NtryDtls>\n          <TxDtls>\n"
           "            <Refs>\n              <EndToEndId>E2E-" +
           number +
           "</EndToEndId>\n"
           "            </Refs>\n"
           "            <Amt Ccy=\"CHF\">" +
           QByteArray::number(100 + index % 9000) +
           ".35</Amt>\n"
           "            <CdtDbtInd>CRDT</CdtDbtInd>\n"
           "            <AmtDtls>\n              <InstdAmt>\n"
           "                <Amt Ccy=\"EUR\">110.00</Amt>\n"
           "                <CcyXchg>\n                  <SrcCcy>EUR</SrcCcy>\n"
           "                  <TrgtCcy>CHF</TrgtCcy>\n"
           "                  <XchgRate>0.9512</XchgRate>\n                </CcyXchg>\n"
           "              </InstdAmt>\n            </AmtDtls>\n"
           "            <RltdPties>\n              <Dbtr>\n"
           "                <Nm>Debtor number " +
           number +
           "</Nm>\n"
           "                <PstlAdr>\n                  <StrtNm>Bahnhofstrasse</StrtNm>\n"
           "                  <BldgNb>12</BldgNb>\n                  <PstCd>8001</PstCd>\n"
           "                  <TwnNm>Zürich</TwnNm>\n                  <Ctry>CH</Ctry>\n"
           "                </PstlAdr>\n              </Dbtr>\n"
           "              <DbtrAcct>\n                <Id>\n"
           "                  <IBAN>CH5604835012345678009</IBAN>\n"
           "                </Id>\n              </DbtrAcct>\n"
           "              <Cdtr>\n                <Nm>Muster AG</Nm>\n              </Cdtr>\n"
           "            </RltdPties>\n"
           "            <RltdAgts>\n              <DbtrAgt>\n                <FinInstnId>\n"
           "                  <BICFI>CRESCHZZ80A</BICFI>\n"
           "                </FinInstnId>\n              </DbtrAgt>\n            </RltdAgts>\n"
           "            <RmtInf>\n              <Ustrd>Invoice " +
           number +
           " of March</Ustrd>\n"
           "              <Strd>\n                <CdtrRefInf>\n                  <Tp>\n"
           "                    <CdOrPrtry>\n                      <Prtry>QRR</Prtry>\n"
           "                    </CdOrPrtry>\n                  </Tp>\n"
           "                  <Ref>210000000003139471430009017</Ref>\n"
           "                </CdtrRefInf>\n              </Strd>\n            </RmtInf>\n"
           "          </TxDtls>\n        </NtryDtls>\n"
           "      </Ntry>\n";
}

/// The number of entries `statementFile` wrote, which every read must give back.
qint64 writtenEntries = 0;

/// A statement of about 100 MB, written once for all runs.
const QString &statementFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("statement.xml"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">\n"
                  "  <BkToCstmrStmt>\n    <GrpHdr>\n      <MsgId>BENCH</MsgId>\n"
                  "    </GrpHdr>\n    <Stmt>\n"
                  "      <Acct>\n        <Id>\n          <IBAN>CH9300762011623852957</IBAN>\n"
                  "        </Id>\n        <Ccy>CHF</Ccy>\n      </Acct>\n"
                  "      <Bal>\n        <Amt Ccy=\"CHF\">2397.20</Amt>\n"
                  "        <CdtDbtInd>CRDT</CdtDbtInd>\n      </Bal>\n");
        for (int index = 0; out.size() < targetSize(); ++index) {
            out.write(entry(index));
            writtenEntries = index + 1;
        }
        out.write("    </Stmt>\n  </BkToCstmrStmt>\n</Document>\n");
        return file;
    }();
    return path;
}

/// A line of /proc/self/status in kibibytes, or -1.
long statusKiB(const char *key)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, length) == 0) {
            value = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return value;
}

/// Lowers the peak resident size to the current one, so that the next peak is the read's own.
void resetPeak()
{
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

template<typename Read>
void runRead(benchmark::State &state, Read read, const QString &path = statementFile(),
             qint64 expectedItems = writtenEntries)
{
    if (path.isEmpty()) {
        state.SkipWithError("the statement could not be written");
        return;
    }
    const qint64 size = QFileInfo(path).size();
    long growthKiB = 0;
    qint64 entries = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKiB("VmRSS:");
        QFile file(path);
        entries = read(file);
        growthKiB = std::max(growthKiB, statusKiB("VmHWM:") - before);
    }
    // A read that lost or refused entries would be measured doing less than its work.
    if (expectedItems >= 0 && entries != expectedItems) {
        const std::string message = QStringLiteral("read %1 of the %2 entries written")
                                        .arg(entries)
                                        .arg(expectedItems)
                                        .toStdString();
        state.SkipWithError(message.c_str());
        return;
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / (1024 * 1024);
    state.counters["entries"] = double(entries);
    state.counters["peak_growth_MB"] = double(growthKiB) / 1024;
    state.counters["peak_growth_per_entry_B"] =
        entries > 0 ? double(growthKiB) * 1024 / double(entries) : 0.0;
    state.counters["peak_growth_per_file_byte"] = double(growthKiB) * 1024 / double(size);
}

qint64 streamingRead(QFile &file)
{
    qint64 entries = 0;
    const auto result =
        Camt053Reader::read(file, [&entries](qsizetype, const Camt053Entity &) { ++entries; });
    benchmark::DoNotOptimize(result);
    return entries;
}

void BM_Camt053Read(benchmark::State &state)
{
    runRead(state, streamingRead);
}
BENCHMARK(BM_Camt053Read)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Camt053ReadCollecting(benchmark::State &state)
{
    runRead(state, [](QFile &file) {
        const auto result = Camt053Reader::read(file);
        qint64 entries = 0;
        for (const auto &statement : result.statement.statements)
            entries += statement.entities.size();
        return entries;
    });
}
BENCHMARK(BM_Camt053ReadCollecting)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A hostile file of about 1 MB: one entry of 100,000 empty transactions, read whole. What a
/// record costs when it holds nothing decides what such a file takes.
const QString &emptyRepeatsFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("empty-repeats.xml"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        out.write("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">"
                  "<BkToCstmrStmt><Stmt><Ntry><NtryDtls>");
        for (int index = 0; index < 100000; ++index)
            out.write("<TxDtls/>");
        out.write("</NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>");
        return file;
    }();
    return path;
}

void BM_Camt053ReadEmptyRepeats(benchmark::State &state)
{
    runRead(
        state,
        [](QFile &file) {
            const auto result = Camt053Reader::read(file);
            qint64 transactions = 0;
            for (const auto &statement : result.statement.statements) {
                for (const auto &entity : statement.entities) {
                    for (const auto &details : entity.details)
                        transactions += details.transactions.size();
                }
            }
            return transactions;
        },
        emptyRepeatsFile(), 100000);
}
BENCHMARK(BM_Camt053ReadEmptyRepeats)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The peer: expat alone over the same file, in the same chunks, with handlers that only count.
/// The reader's time is measured against this one.
struct ExpatCounts {
    qint64 elements = 0;
    qint64 characters = 0;
};

qint64 expatParse(QFile &file)
{
    ExpatCounts counts;
    if (!file.open(QIODevice::ReadOnly))
        return qint64(0);
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(
        parser,
        [](void *data, const XML_Char *, const XML_Char **) {
            ++static_cast<ExpatCounts *>(data)->elements;
        },
        [](void *, const XML_Char *) {});
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *, int length) {
        static_cast<ExpatCounts *>(data)->characters += length;
    });
    bool final = false;
    while (!final) {
        void *buffer = XML_GetBuffer(parser, 64 * 1024);
        const qint64 count = file.read(static_cast<char *>(buffer), 64 * 1024);
        final = count <= 0;
        if (XML_ParseBuffer(parser, int(std::max<qint64>(count, 0)), final) != XML_STATUS_OK)
            break;
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(counts);
    return counts.elements;
}

void BM_ExpatBareParse(benchmark::State &state)
{
    runRead(state, expatParse, statementFile(), -1);
}
BENCHMARK(BM_ExpatBareParse)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Processor time of the calling thread, in ms.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The reader and the peer in turns, each iteration one of each, the first side alternating.
/// On this kind of shared machine a core runs the same work at one speed for a while and then
/// markedly slower; two benchmarks timed one after the other can each catch a different speed,
/// so the ratio of the separate runs swings by a third from run to run. Taken in turns, both
/// sides see the same speeds, and the medians' ratio holds still.
void BM_Camt053ReadPaired(benchmark::State &state)
{
    const QString &path = statementFile();
    if (path.isEmpty()) {
        state.SkipWithError("the statement could not be written");
        return;
    }
    std::vector<double> readWall, readCPU, peerWall, peerCPU;
    bool readFirst = true;
    const auto timed = [&path](auto read, std::vector<double> &wall, std::vector<double> &cpu) {
        QFile file(path);
        const auto started = std::chrono::steady_clock::now();
        const double startedCPU = threadMilliseconds();
        benchmark::DoNotOptimize(read(file));
        cpu.push_back(threadMilliseconds() - startedCPU);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count());
    };
    for (auto _ : state) {
        if (readFirst)
            timed(streamingRead, readWall, readCPU);
        timed(expatParse, peerWall, peerCPU);
        if (!readFirst)
            timed(streamingRead, readWall, readCPU);
        readFirst = !readFirst;
    }
    // The two sides of one iteration run within a second or two of each other, nearly always at
    // the same speed; a change of speed between iterations shifts both medians, but a change
    // inside one iteration spoils only that iteration's ratio. So the ratio reported is the
    // median of the iterations' ratios.
    const auto pairRatios = [](const std::vector<double> &read, const std::vector<double> &peer) {
        std::vector<double> ratios;
        for (std::size_t index = 0; index < read.size() && index < peer.size(); ++index)
            ratios.push_back(read[index] / peer[index]);
        return ratios;
    };
    state.counters["read_ms"] = median(readWall);
    state.counters["expat_ms"] = median(peerWall);
    state.counters["ratio"] = median(pairRatios(readWall, peerWall));
    state.counters["cpu_ratio"] = median(pairRatios(readCPU, peerCPU));
    state.counters["ratio_of_medians"] = median(readWall) / median(peerWall);
}
BENCHMARK(BM_Camt053ReadPaired)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
