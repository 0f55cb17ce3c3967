#include <statements/camt053reader.h>

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <expat.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using tarnwick::Camt053Entity;
using tarnwick::Camt053Reader;

/// The size of the statement read, 32 MB unless TARNWICK_CAMT053_BENCH_MB names another (a
/// run under callgrind reads a smaller one). The whole read must take it too, and it refuses a
/// file above `Camt053Reader::wholeReadFileLimit`.
qint64 targetSize()
{
    bool isNumber = false;
    const int megabytes = qEnvironmentVariableIntValue("TARNWICK_CAMT053_BENCH_MB", &isNumber);
    return qint64(isNumber && megabytes > 0 ? megabytes : 32) * 1024 * 1024;
}

/// Writes elements indented by two spaces a level, as banks write their statements.
class IndentedWriter {
public:
    explicit IndentedWriter(int level)
        : m_level(level)
    {}

    IndentedWriter &open(const char *name, const QByteArray &attributes = {})
    {
        indent();
        m_out += '<' + QByteArray(name) + attributes + ">\n";
        ++m_level;
        return *this;
    }
    IndentedWriter &close(const char *name)
    {
        --m_level;
        indent();
        m_out += "</" + QByteArray(name) + ">\n";
        return *this;
    }
    IndentedWriter &leaf(const char *name, const QByteArray &text,
                         const QByteArray &attributes = {})
    {
        indent();
        m_out += '<' + QByteArray(name) + attributes + '>' + text + "</" + QByteArray(name) + ">\n";
        return *this;
    }
    const QByteArray &text() const { return m_out; }

private:
    void indent() { m_out += QByteArray(2 * m_level, ' '); }

    int m_level;
    QByteArray m_out;
};

void bankTransactionCode(IndentedWriter &out, const char *family, const char *subFamily)
{
    out.open("BkTxCd").open("Domn").leaf("Cd", "PMNT").open("Fmly").leaf("Cd", family);
    out.leaf("SubFmlyCd", subFamily).close("Fmly").close("Domn");
    out.open("Prtry").leaf("Cd", QByteArray("PMNT/") + family + '/' + subFamily);
    out.close("Prtry").close("BkTxCd");
}

/// One transaction as a Swiss bank reports a payment received: its references, amounts,
/// parties with the debtor's address, the debtor's bank and the remittance information.
void transaction(IndentedWriter &out, int index, int part, const QByteArray &amount)
{
    const QByteArray number = QByteArray::number(index) + '-' + QByteArray::number(part);
    const QByteArray serial = QByteArray::number(1000000 + index * 7 + part);
    out.open("TxDtls").open("Refs");
    out.leaf("MsgId", "MSG-2024030" + QByteArray::number(index % 9));
    out.leaf("AcctSvcrRef", "2024030500" + serial + "0000");
    out.leaf("PmtInfId", "PMT-" + QByteArray::number(index / 16));
    out.leaf("InstrId", "INSTR-" + number);
    out.leaf("EndToEndId", "E2E-" + number + "-2024");
    out.close("Refs");
    out.leaf("Amt", amount, " Ccy=\"CHF\"").leaf("CdtDbtInd", "CRDT");
    out.open("AmtDtls").open("TxAmt").leaf("Amt", amount, " Ccy=\"CHF\"");
    out.close("TxAmt").close("AmtDtls");
    bankTransactionCode(out, "RCDT", "VCOM");
    out.open("RltdPties").open("Dbtr").leaf("Nm", "Debtor " + number + " GmbH");
    out.open("PstlAdr")
        .leaf("StrtNm", "Bahnhofstrasse")
        .leaf("BldgNb", QByteArray::number(index % 90));
    out.leaf("PstCd", QByteArray::number(8000 + index % 900)).leaf("TwnNm", "Zürich");
    out.leaf("Ctry", "CH").close("PstlAdr").close("Dbtr");
    out.open("DbtrAcct")
        .open("Id")
        .leaf("IBAN", "CH56048350" + serial + "00" + QByteArray::number(index % 10));
    out.close("Id").close("DbtrAcct");
    out.open("Cdtr").leaf("Nm", "Muster AG").close("Cdtr");
    out.open("CdtrAcct").open("Id").leaf("IBAN", "CH9300762011623852957").close("Id");
    out.close("CdtrAcct").close("RltdPties");
    out.open("RltdAgts").open("DbtrAgt").open("FinInstnId").leaf("BICFI", "CRESCHZZ80A");
    out.leaf("Nm", "Credit Suisse (Schweiz) AG").close("FinInstnId").close("DbtrAgt");
    out.close("RltdAgts");
    out.open("RmtInf");
    if (part % 2 == 0) {
        out.open("Strd").open("CdtrRefInf").open("Tp").open("CdOrPrtry").leaf("Prtry", "QRR");
        out.close("CdOrPrtry").close("Tp");
        out.leaf("Ref", "21000000000313947143" + serial.right(7)).close("CdtrRefInf");
        out.leaf("AddtlRmtInf", "Rechnung " + number).close("Strd");
    } else {
        out.leaf("Ustrd", "Invoice " + number + " of 5 March, thank you");
    }
    out.close("RmtInf");
    out.open("RltdDts").leaf("AccptncDtTm", "2024-03-05T09:1" + QByteArray::number(part) + ":00");
    out.close("RltdDts").close("TxDtls");
}

/// One entry: most book a single payment, every fourth a batch of three.
QByteArray entry(int index)
{
    const bool batch = index % 4 == 0;
    const int transactions = batch ? 3 : 1;
    const QByteArray amount = QByteArray::number(100 + index % 9000) + ".35";
    IndentedWriter out(3);
    out.open("Ntry").leaf("NtryRef", QByteArray::number(index));
    out.leaf("Amt", batch ? QByteArray::number(300 + 3 * (index % 9000)) + ".05" : amount,
             " Ccy=\"CHF\"");
    out.leaf("CdtDbtInd", "CRDT").leaf("Sts", "BOOK");
    out.open("BookgDt").leaf("Dt", "2024-03-05").close("BookgDt");
    out.open("ValDt").leaf("Dt", "2024-03-05").close("ValDt");
    out.leaf("AcctSvcrRef", "TW-" + QByteArray::number(index));
    bankTransactionCode(out, "RCDT", batch ? "CAJT" : "VCOM");
    out.open("NtryDtls");
    if (batch) {
        out.open("Btch").leaf("NbOfTxs", "3").leaf("TtlAmt", "300.05", " Ccy=\"CHF\"");
        out.leaf("CdtDbtInd", "CRDT").close("Btch");
    }
    for (int part = 0; part < transactions; ++part)
        transaction(out, index, part, amount);
    out.close("NtryDtls");
    out.leaf("AddtlNtryInf", batch ? "Sammelgutschrift QR-Rechnungen" : "Gutschrift");
    out.close("Ntry");
    return out.text();
}

/// The number of entries `statementFile` wrote, which every read must give back.
qint64 writtenEntries = 0;

/// A statement of about `targetSize()`, written once for all runs.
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

/// One entry as a bank reports most of a busy account's: a single payment with its references,
/// the counterparty's name and one line of remittance, about 1.1 KB written. A statement of
/// such entries (a real one of 219 MB has 200,000) holds more records for its size than the
/// one above, and a record's own bytes count for more in it.
QByteArray denseEntry(int index)
{
    const QByteArray amount = QByteArray::number(100 + index % 9000) + ".35";
    const QByteArray indicator = index % 3 == 0 ? "DBIT" : "CRDT";
    const QByteArray day = "2024-03-" + QByteArray::number(10 + index % 18);
    IndentedWriter out(3);
    out.open("Ntry").leaf("Amt", amount, " Ccy=\"CHF\"").leaf("CdtDbtInd", indicator);
    out.open("Sts").leaf("Cd", "BOOK").close("Sts");
    out.open("BookgDt").leaf("Dt", day).close("BookgDt");
    out.open("ValDt").leaf("Dt", day).close("ValDt");
    out.leaf("AcctSvcrRef", QByteArray::number(20240300000000 + index));
    out.open("BkTxCd").open("Domn").leaf("Cd", "PMNT").open("Fmly").leaf("Cd", "RCDT");
    out.leaf("SubFmlyCd", "VCOM").close("Fmly").close("Domn").close("BkTxCd");
    out.open("NtryDtls").open("TxDtls").open("Refs");
    out.leaf("AcctSvcrRef", QByteArray::number(30240300000000 + index));
    out.leaf("EndToEndId", "E2E-" + QByteArray::number(index)).close("Refs");
    out.leaf("Amt", amount, " Ccy=\"CHF\"").leaf("CdtDbtInd", indicator);
    out.open("RltdPties").open("Dbtr").open("Pty");
    out.leaf("Nm", "Kunde " + QByteArray::number(index) + " AG").close("Pty").close("Dbtr");
    out.close("RltdPties");
    out.open("RmtInf").leaf("Ustrd", "Rechnung " + QByteArray::number(index)).close("RmtInf");
    out.close("TxDtls").close("NtryDtls");
    out.leaf("AddtlNtryInf", "Gutschrift").close("Ntry");
    return out.text();
}

/// A statement of about `targetSize()` of dense entries, written once, and its count of entries.
const std::pair<QString, qint64> &denseStatementFile()
{
    static QTemporaryDir folder;
    static const std::pair<QString, qint64> written = [] {
        const QString file = folder.filePath(QStringLiteral("dense.xml"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return std::pair<QString, qint64>();
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">\n"
                  "  <BkToCstmrStmt>\n    <GrpHdr>\n      <MsgId>BENCH</MsgId>\n"
                  "    </GrpHdr>\n    <Stmt>\n"
                  "      <Acct>\n        <Id>\n          <IBAN>CH9300762011623852957</IBAN>\n"
                  "        </Id>\n      </Acct>\n");
        qint64 entries = 0;
        while (out.size() < targetSize())
            out.write(denseEntry(int(entries++)));
        out.write("    </Stmt>\n  </BkToCstmrStmt>\n</Document>\n");
        return std::pair(file, entries);
    }();
    return written;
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
    // What earlier reads freed would otherwise stay in the heap and be taken again unseen.
    malloc_trim(0);
    if (FILE *refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

/// Processor time of the calling thread, in ms.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

/// The count of entries that a read of the realistic statement must give back.
constexpr qint64 allWrittenEntries = -2;

template<typename Read>
void runRead(benchmark::State &state, Read read, QString path = QString(),
             qint64 expectedItems = allWrittenEntries)
{
    // The statement is written first: only then is the count of its entries known.
    if (path.isEmpty() && expectedItems == allWrittenEntries)
        path = statementFile();
    if (expectedItems == allWrittenEntries)
        expectedItems = writtenEntries;
    if (path.isEmpty()) {
        state.SkipWithError("the statement could not be written");
        return;
    }
    const qint64 size = QFileInfo(path).size();
    long growthKiB = 0;
    qint64 entries = 0;
    double cpuMilliseconds = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = statusKiB("VmRSS:");
        const double started = threadMilliseconds();
        QFile file(path);
        entries = read(file);
        cpuMilliseconds = std::max(cpuMilliseconds, threadMilliseconds() - started);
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
    // The slowest read's processor time: the machine that runs this is often shared.
    state.counters["read_cpu_ms"] = cpuMilliseconds;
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

/// The whole read of a statement of dense entries: what it takes for its file's size.
void BM_Camt053ReadCollectingDense(benchmark::State &state)
{
    const auto &[path, count] = denseStatementFile();
    runRead(
        state,
        [](QFile &file) {
            const auto result = Camt053Reader::read(file);
            qint64 entries = 0;
            for (const auto &statement : result.statement.statements)
                entries += statement.entities.size();
            return entries;
        },
        path, count);
}
BENCHMARK(BM_Camt053ReadCollectingDense)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A hostile file of about 1 MB: one element repeated empty, read whole. What a record costs
/// when it holds nothing decides what such a file takes.
struct EmptyRepeats {
    const char *name;
    const char *opening;
    const char *repeated;
    const char *closing;
};

constexpr EmptyRepeats emptyRepeats[] = {
    {"entries", "<Stmt>", "<Ntry/>", "</Stmt>"},
    {"transactions", "<Stmt><Ntry><NtryDtls>", "<TxDtls/>", "</NtryDtls></Ntry></Stmt>"},
    {"details", "<Stmt><Ntry>", "<NtryDtls/>", "</Ntry></Stmt>"},
    {"statements", "", "<Stmt/>", ""},
};

/// The file of `repeats` and how many times it repeats its element.
std::pair<QString, qint64> emptyRepeatsFile(const EmptyRepeats &repeats)
{
    static QTemporaryDir folder;
    const QString file =
        folder.filePath(QString::fromLatin1(repeats.name) + QStringLiteral(".xml"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write("<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>");
    out.write(repeats.opening);
    const qint64 count = 1024 * 1024 / qint64(std::strlen(repeats.repeated));
    for (qint64 index = 0; index < count; ++index)
        out.write(repeats.repeated);
    out.write(repeats.closing);
    out.write("</BkToCstmrStmt></Document>");
    return {file, count};
}

/// The elements of the kind `repeats` repeats in a whole read's result.
qint64 countRepeated(const EmptyRepeats &repeats,
                     const tarnwick::Camt053BankToCustomerStatement &read)
{
    if (std::strcmp(repeats.name, "statements") == 0)
        return read.statements.size();
    qint64 count = 0;
    for (const auto &statement : read.statements) {
        if (std::strcmp(repeats.name, "entries") == 0)
            count += statement.entities.size();
        for (const auto &entity : statement.entities) {
            if (std::strcmp(repeats.name, "details") == 0)
                count += entity.details.size();
            for (const auto &details : entity.details) {
                if (std::strcmp(repeats.name, "transactions") == 0)
                    count += details.transactions.size();
            }
        }
    }
    return count;
}

void BM_Camt053ReadEmptyRepeats(benchmark::State &state)
{
    const EmptyRepeats &repeats = emptyRepeats[state.range(0)];
    const auto [path, count] = emptyRepeatsFile(repeats);
    state.SetLabel(repeats.name);
    runRead(
        state,
        [&repeats](QFile &file) {
            return countRepeated(repeats, Camt053Reader::read(file).statement);
        },
        path, count);
}
BENCHMARK(BM_Camt053ReadEmptyRepeats)
    ->DenseRange(0, std::size(emptyRepeats) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// The same megabyte of empty statements read entry by entry: every statement is still kept.
void BM_Camt053StreamEmptyStatements(benchmark::State &state)
{
    const EmptyRepeats &repeats = emptyRepeats[3];
    const auto [path, count] = emptyRepeatsFile(repeats);
    runRead(
        state,
        [](QFile &file) {
            return qint64(Camt053Reader::read(file, [](qsizetype, Camt053Entity) {
                          }).statement.statements.size());
        },
        path, count);
}
BENCHMARK(BM_Camt053StreamEmptyStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

/// One collective booking: an entry of `transactions` payments, each as `transaction` writes it.
QByteArray batchEntry(int index, int transactions)
{
    IndentedWriter out(3);
    out.open("Ntry").leaf("NtryRef", QByteArray::number(index));
    out.leaf("Amt", QByteArray::number(transactions) + ".00", " Ccy=\"CHF\"");
    out.leaf("CdtDbtInd", "CRDT").leaf("Sts", "BOOK");
    out.open("BookgDt").leaf("Dt", "2024-03-05").close("BookgDt");
    bankTransactionCode(out, "RCDT", "CAJT");
    out.open("NtryDtls").open("Btch").leaf("NbOfTxs", QByteArray::number(transactions));
    out.leaf("CdtDbtInd", "CRDT").close("Btch");
    QByteArray text = out.text();
    for (int part = 0; part < transactions; ++part) {
        IndentedWriter transactionOut(5);
        transaction(transactionOut, index, part, "1.00");
        text += transactionOut.text();
    }
    IndentedWriter tail(4);
    tail.close("NtryDtls").close("Ntry");
    return text + tail.text();
}

/// A statement file of about `megabytes` of batch entries of `transactions` payments each, and
/// its count of entries.
std::pair<QString, qint64> batchStatementFile(qint64 megabytes, int transactions)
{
    static QTemporaryDir folder;
    const QString file =
        folder.filePath(QStringLiteral("batches-%1-%2.xml").arg(megabytes).arg(transactions));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\">\n"
              "  <BkToCstmrStmt>\n    <GrpHdr>\n      <MsgId>BENCH</MsgId>\n"
              "    </GrpHdr>\n    <Stmt>\n"
              "      <Acct>\n        <Id>\n          <IBAN>CH9300762011623852957</IBAN>\n"
              "        </Id>\n      </Acct>\n");
    const QByteArray balance = "      <Bal>\n        <Amt Ccy=\"CHF\">1.00</Amt>\n"
                               "        <CdtDbtInd>CRDT</CdtDbtInd>\n      </Bal>\n";
    out.write(balance);
    qint64 entries = 0;
    do {
        out.write(batchEntry(int(entries++), transactions));
    } while (out.size() < megabytes * 1024 * 1024);
    out.write("    </Stmt>\n  </BkToCstmrStmt>\n</Document>\n");
    return {file, entries};
}

qint64 countHanded(QFile &file)
{
    qint64 entries = 0;
    const auto result =
        Camt053Reader::read(file, [&entries](qsizetype, const Camt053Entity &) { ++entries; });
    return result.error ? -1 : entries;
}

/// One batch entry of 10,000 payments read entry by entry: what it takes follows its size.
void BM_Camt053StreamBatchEntry(benchmark::State &state)
{
    const auto [path, count] = batchStatementFile(0, 10'000);
    runRead(state, countHanded, path, count);
}
BENCHMARK(BM_Camt053StreamBatchEntry)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A file of 300 MB (TARNWICK_CAMT053_BATCH_MB names another size) of batch entries of 1,500
/// payments each, read entry by entry; the whole read refuses it at once, advising just that.
void BM_Camt053StreamLargeBatchFile(benchmark::State &state)
{
    bool isNumber = false;
    const int megabytes = qEnvironmentVariableIntValue("TARNWICK_CAMT053_BATCH_MB", &isNumber);
    const auto [path, count] = batchStatementFile(isNumber ? megabytes : 300, 1500);
    QFile whole(path);
    const auto refused = Camt053Reader::read(whole);
    if (QFileInfo(path).size() > Camt053Reader::wholeReadFileLimit &&
        (!refused.error || !refused.error->message.contains(QStringLiteral("entry by entry")))) {
        state.SkipWithError("the whole read did not refuse the file with its advice");
        return;
    }
    runRead(state, countHanded, path, count);
}
BENCHMARK(BM_Camt053StreamLargeBatchFile)->Unit(benchmark::kMillisecond)->Iterations(1);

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
