#include "camt053reader.h"

#include "xmldeserializer.h"
#include "xmlstreamparser.h"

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

    Camt053BankToCustomerStatementDeserializer top;
    if (handler)
        top.setEntityHandler(handler);
    XMLDeserializer<Camt053BankToCustomerStatementDeserializer> sink({&top});
    const auto parsed = XMLStreamParser::parse(device, sink);
    result.statement = top.makeElement();

    if (!parsed) {
        const XMLStreamParser::Error &fault = parsed.error();
        result.error = Error{
            Error::Code::malformedXML, fault.line, fault.column,
            u"The statement is not well-formed XML at line %1, column %2: %3"_s.arg(fault.line)
                .arg(fault.column)
                .arg(fault.message)};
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
