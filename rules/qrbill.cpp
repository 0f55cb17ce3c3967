#include "qrbill.h"

#include "ibanvalidator.h"
#include "postaccountnumbervalidator.h"

#include <model/dateformatters.h>
#include <platform/text.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = QRBill::Error;

class LineReader {
public:
    explicit LineReader(const QStringList &lines)
        : m_lines(lines)
    {}

    platform::Expected<QString, Error> next()
    {
        if (m_position >= m_lines.size())
            return platform::Unexpected(Error{Error::Code::invalidLength, int(m_position), {}});
        return m_lines[m_position++];
    }

    platform::Expected<QRAddress, Error> address()
    {
        QRAddress result;
        for (QString *field : {&result.type, &result.name, &result.addr1, &result.addr2,
                               &result.postalCode, &result.town, &result.country}) {
            auto line = next();
            if (!line)
                return platform::Unexpected(line.error());
            *field = *line;
        }
        return result;
    }

    bool atEnd() const { return m_position >= m_lines.size(); }

private:
    const QStringList &m_lines;
    qsizetype m_position = 0;
};

QString tagValue(const QString &text, const QString &tag)
{
    const QRegularExpression expression =
        platform::unicodeRegularExpression(u"\\/"_s + tag + u"\\/(.*?)(\\/\\d+\\/)"_s);
    const QRegularExpressionMatch match = expression.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

#define TARNWICK_READ(target, source)                                                              \
    {                                                                                              \
        auto value = (source);                                                                     \
        if (!value)                                                                                \
            return platform::Unexpected(value.error());                                            \
        target = *value;                                                                           \
    }

platform::Expected<QRBill, Error> QRBill::fromLines(const QStringList &lines)
{
    LineReader reader(lines);
    QRBill bill;
    TARNWICK_READ(bill.type, reader.next());
    if (bill.type.toLower() != u"spc"_s)
        return platform::Unexpected(Error{Error::Code::invalidType, 0, bill.type});
    TARNWICK_READ(bill.version, reader.next());
    if (!bill.version.startsWith(u"02"_s))
        return platform::Unexpected(Error{Error::Code::invalidVersion, 0, bill.version});
    TARNWICK_READ(bill.coding, reader.next());
    TARNWICK_READ(bill.iban, reader.next());
    TARNWICK_READ(bill.creditorAddress, reader.address());
    TARNWICK_READ(bill.ultimateCreditor, reader.address());
    TARNWICK_READ(bill.amount, reader.next());
    TARNWICK_READ(bill.currency, reader.next());
    TARNWICK_READ(bill.ultimateDebtor, reader.address());
    TARNWICK_READ(bill.referenceType, reader.next());
    TARNWICK_READ(bill.referenceNumber, reader.next());
    TARNWICK_READ(bill.addInfoUnstructed, reader.next());
    TARNWICK_READ(bill.addInfoTrailer, reader.next());
    if (bill.addInfoTrailer.toLower() != u"epd"_s)
        return platform::Unexpected(Error{Error::Code::invalidEPD, 0, bill.addInfoTrailer});
    if (!reader.atEnd()) {
        bill.addInfoBillInfo = *reader.next();
        if (!reader.atEnd())
            bill.alternativeParamters = *reader.next();
    }
    return bill;
}

#undef TARNWICK_READ

QRBill::BillingInformation QRBill::readBillingInformation(const QString &billInfo)
{
    BillingInformation result;
    result.invoiceNumber = tagValue(billInfo, u"10"_s);
    const QString date = tagValue(billInfo, u"11"_s);
    result.customerReference = tagValue(billInfo, u"20"_s);
    static const auto formatter = DateFormatter::withPattern(u"yyMMdd"_s, "en_US_POSIX");
    if (formatter && !date.isEmpty())
        result.invoiceDate = formatter->date(date);
    return result;
}

std::optional<QRBill::BillingInformation> QRBill::billingInformation() const
{
    if (!addInfoBillInfo.startsWith(u"//S1"_s))
        return std::nullopt;
    return readBillingInformation(addInfoBillInfo);
}

std::optional<platform::Decimal> QRBill::amountValue() const
{
    QString text = amount;
    text.remove(u' ');
    if (text.isEmpty())
        return std::nullopt;
    const auto value = platform::Decimal::fromString(text);
    if (!value)
        return std::nullopt;
    return *value;
}

bool QRReferenceValidator::isValid(const QString &reference)
{
    QString text = reference;
    text.remove(u' ');
    if (text.left(2).toLower() == u"rf"_s)
        return isMod97Valid(text);
    return isModulo10RecursiveValid(text);
}

} // namespace tarnwick
