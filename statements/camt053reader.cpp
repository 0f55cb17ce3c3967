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

Camt053Reader::Error describe(const XMLStreamParser::Error &fault, const XMLValueBudget &budget,
                              bool streaming)
{
    using Code = Camt053Reader::Error::Code;
    switch (fault.kind) {
    case XMLStreamParser::Error::Kind::malformed:
        break;
    case XMLStreamParser::Error::Kind::documentType:
        return {Code::documentTypeDeclaration, fault.line, fault.column,
                u"The statement has a document type declaration (DOCTYPE) at line %1; bank "
                "statements have none, and it was not read."_s.arg(fault.line)};
    case XMLStreamParser::Error::Kind::limitExceeded:
        if (budget.isExceeded()) {
            const QString what =
                streaming ? u"its statement headers and one entry"_s : u"the whole statement"_s;
            return {Code::limitExceeded, fault.line, fault.column,
                    u"The statement is too large to read: at line %1, %2 take more than %3 MB."_s
                        .arg(fault.line)
                        .arg(what)
                        .arg(budget.limit() >> 20)};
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

    XMLValueBudget budget(handler ? streamingReadLimit : wholeReadLimit);
    Camt053BankToCustomerStatementDeserializer top;
    top.setBudget(&budget);
    if (handler)
        top.setEntityHandler(handler);
    XMLDeserializer<Camt053BankToCustomerStatementDeserializer> sink({&top});
    sink.setBudget(&budget);
    const auto parsed = XMLStreamParser::parse(device, sink);
    result.statement = top.makeElement();

    if (!parsed) {
        result.error = describe(parsed.error(), budget, bool(handler));
    } else if (top.depthCounter() == 0) {
        const QString found =
            parsed->isEmpty() ? u"no element"_s : u"the element \"%1\""_s.arg(*parsed);
        result.error = Error{Error::Code::noStatementMessage, 0, 0,
                             u"The document holds no bank-to-customer statement message "
                             "(\"BkToCstmrStmt\"); it begins with %1."_s.arg(found)};
    }
    return result;
}

} // namespace tarnwick
