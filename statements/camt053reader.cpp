#include "camt053reader.h"

#include "xmldeserializer.h"
#include "xmlstreamparser.h"
#include "xmlvaluebudget.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::optional<Camt053Reader::Error> openForReading(QIODevice &device)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) {
        return Camt053Reader::Error{
            Camt053Reader::Error::Code::unreadable, 0, 0,
            u"The statement cannot be read: %1"_s.arg(device.errorString())};
    }
    if (!device.isReadable()) {
        return Camt053Reader::Error{
            Camt053Reader::Error::Code::unreadable, 0, 0,
            u"The statement cannot be read: it is open for writing only."_s};
    }
    return std::nullopt;
}

constexpr int oldestVersion = 2;
constexpr int newestVersion = 13;

/// Why a document whose element is `name` in `namespaceURI` is not read, or none.
std::optional<Camt053Reader::Error> checkDocument(QStringView name, QStringView namespaceURI)
{
    using Code = Camt053Reader::Error::Code;
    Q_UNUSED(name);
    // Files made by hand or by older programs often have no namespace at all.
    if (namespaceURI.isEmpty())
        return std::nullopt;
    static constexpr QStringView iso = u"urn:iso:std:iso:20022:tech:xsd:";
    static constexpr QStringView statement = u"camt.053.001.";
    if (!namespaceURI.startsWith(iso)) {
        return Camt053Reader::Error{
            Code::noStatementMessage, 0, 0,
            u"The document is in the namespace \"%1\", not in that of a bank-to-customer "
            "statement (camt.053)."_s.arg(namespaceURI)};
    }
    const QStringView message = namespaceURI.sliced(iso.size());
    if (!message.startsWith(statement)) {
        return Camt053Reader::Error{Code::noStatementMessage, 0, 0,
                                    u"The document is an ISO 20022 message of the kind %1, not "
                                    "a bank-to-customer statement (camt.053)."_s.arg(message)};
    }
    bool isNumber = false;
    const int version = message.sliced(statement.size()).toInt(&isNumber);
    if (isNumber && version >= oldestVersion && version <= newestVersion)
        return std::nullopt;
    return Camt053Reader::Error{
        Code::unsupportedVersion, 0, 0,
        u"The statement is written in version %1 of the format, which this program does not "
        "read; it reads the versions camt.053.001.%2 to camt.053.001.%3."_s.arg(message)
            .arg(oldestVersion, 2, 10, QChar(u'0'))
            .arg(newestVersion, 2, 10, QChar(u'0'))};
}

/// Whether a read entry by entry would read what a whole read stopped at for `budget`: the open
/// entry within what its bytes allow it, and the headers within a streaming read's limit (all of
/// them, which is more than that read holds at once: the advice is given only where it holds).
bool readsEntryByEntry(const XMLValueBudget &budget)
{
    XMLValueBudget streaming(Camt053Reader::streamingReadLimit);
    streaming.setSpanAllowance(Camt053Reader::streamingBytesPerEntryByte,
                               Camt053Reader::wholeReadLimit);
    const qint64 entry = budget.spanUsed();
    const qint64 headers = budget.used() - budget.closedSpans() - entry;
    return headers <= Camt053Reader::streamingReadLimit &&
           headers + entry <= streaming.spanLimitFor(budget.spanBytes());
}

Camt053Reader::Error describe(const XMLStreamParser::Error &fault, const XMLValueBudget &budget,
                              bool streaming)
{
    using Code = Camt053Reader::Error::Code;
    switch (fault.kind) {
    case XMLStreamParser::Error::Kind::malformed:
        break;
    case XMLStreamParser::Error::Kind::truncated:
        return {Code::truncated, fault.line, fault.column,
                u"The statement file ends at line %1, column %2, before the statement does: it "
                "is cut off, perhaps not completely downloaded or saved. What came before was "
                "read."_s.arg(fault.line)
                    .arg(fault.column)};
    case XMLStreamParser::Error::Kind::encoding:
        return {Code::invalidEncoding, fault.line, fault.column,
                u"The statement cannot be read on from line %1, column %2: %3 The file is "
                "perhaps in ISO 8859-1 or Windows-1252, which its XML declaration must then name "
                "(encoding=\"ISO-8859-1\"). What came before was read."_s.arg(fault.line)
                    .arg(fault.column)
                    .arg(fault.message)};
    case XMLStreamParser::Error::Kind::refused:
        // The document check's own error replaces this one.
        return {Code::unsupportedVersion, fault.line, fault.column, fault.message};
    case XMLStreamParser::Error::Kind::unexpectedElement:
        return {Code::unexpectedElement, fault.line, fault.column,
                u"The statement cannot be read on from line %1, column %2: %3 What came before "
                "was read."_s.arg(fault.line)
                    .arg(fault.column)
                    .arg(fault.message)};
    case XMLStreamParser::Error::Kind::documentType:
        return {Code::documentTypeDeclaration, fault.line, fault.column,
                u"The statement has a document type declaration (DOCTYPE) at line %1; bank "
                "statements have none, and it was not read."_s.arg(fault.line)};
    case XMLStreamParser::Error::Kind::limitExceeded:
        if (budget.isExceeded()) {
            const bool headers = budget.isSettledExceeded();
            const QString what = headers     ? u"the headers of the statements read so far take"_s
                                 : streaming ? u"one statement's header and entry take"_s
                                             : u"the statement read so far takes"_s;
            const qint64 limit = headers ? budget.settledLimit() : budget.limit();
            const QString advice = streaming ? QString()
                                   : readsEntryByEntry(budget)
                                       ? u" Read it entry by entry to read it whole."_s
                                       : u" What is being read takes too much to be read "
                                         "entry by entry either."_s;
            return {Code::limitExceeded, fault.line, fault.column,
                    u"The statement is too large to read: at line %1, column %2, %3 more than "
                    "%4 MB of memory.%5"_s.arg(fault.line)
                        .arg(fault.column)
                        .arg(what)
                        .arg(limit >> 20)
                        .arg(advice)};
        }
        return {Code::limitExceeded, fault.line, fault.column,
                u"The statement cannot be read at line %1, column %2: %3"_s.arg(fault.line)
                    .arg(fault.column)
                    .arg(fault.message)};
    }
    return {Code::malformedXML, fault.line, fault.column,
            u"The statement is not well-formed XML at line %1, column %2: %3"_s.arg(fault.line)
                .arg(fault.column)
                .arg(fault.message)};
}

} // namespace

Camt053Reader::Result Camt053Reader::read(QIODevice &device)
{
    return read(device, EntryHandler());
}

Camt053Reader::Result Camt053Reader::read(QIODevice &device, const EntryHandler &handler)
{
    Result result;
    if (auto error = openForReading(device)) {
        result.error = std::move(error);
        return result;
    }

    if (!handler && !device.isSequential() && device.size() - device.pos() > wholeReadFileLimit) {
        result.error = Error{Error::Code::limitExceeded, 0, 0,
                             u"The statement file is too large to read whole: it has %1 MB, and "
                             "files of more than %2 MB are read entry by entry."_s
                                 .arg((device.size() - device.pos()) >> 20)
                                 .arg(wholeReadFileLimit >> 20)};
        return result;
    }

    XMLValueBudget budget(handler ? streamingReadLimit : wholeReadLimit);
    if (handler) {
        budget.setSettledLimit(wholeReadLimit);
        budget.setSpanAllowance(streamingBytesPerEntryByte, wholeReadLimit);
    }
    Camt053BankToCustomerStatementDeserializer top;
    top.setBudget(&budget);
    if (handler)
        top.setEntityHandler(handler);
    XMLDeserializer<Camt053BankToCustomerStatementDeserializer> sink({&top});
    sink.setBudget(&budget);
    std::optional<Error> refusal;
    sink.setDocumentCheck([&refusal](QStringView name, QStringView namespaceURI) {
        refusal = checkDocument(name, namespaceURI);
        return refusal ? std::optional<QString>(refusal->message) : std::nullopt;
    });
    const auto parsed = XMLStreamParser::parse(device, sink);

    if (!parsed) {
        // What was read is kept, the statement the fault came in included.
        result.statement = top.makeElementSoFar();
        result.error = refusal ? *refusal : describe(parsed.error(), budget, bool(handler));
        if (refusal) {
            result.error->line = parsed.error().line;
            result.error->column = parsed.error().column;
        }
        return result;
    }
    result.statement = top.makeElement();
    if (top.depthCounter() == 0) {
        const QString found =
            parsed->isEmpty() ? u"no element"_s : u"the element \"%1\""_s.arg(*parsed);
        result.error = Error{Error::Code::noStatementMessage, 0, 0,
                             u"The document holds no bank-to-customer statement message "
                             "(\"BkToCstmrStmt\"); it begins with %1."_s.arg(found)};
    }
    return result;
}

} // namespace tarnwick
