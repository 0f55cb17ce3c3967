#include "qrbill.h"

#include "bankmastercountryfrompostalcode.h"
#include "ibanvalidator.h"
#include "masterdatacontext.h"
#include "postaccountnumbervalidator.h"
#include "streetparser.h"
#include "swisscitylineparser.h"

#include <entry/paymentviewmodel.h>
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

AddressViewModel *addressModel(const QRAddress &block, const SwissCityLineParser &cityLines)
{
    auto *address = new AddressViewModel(nullptr);
    address->setName(block.name);
    if (block.type.toLower() == u"s"_s) {
        address->setStreet(block.addr1);
        address->setBuildingNo(block.addr2);
        address->setCity(block.town);
        address->setPostalCode(block.postalCode);
        return address;
    }
    const StreetParser street(block.addr1);
    address->setStreet(street.street());
    address->setBuildingNo(street.buildingNo().value_or(QString()));
    if (const auto cityLine = cityLines.parse(block.addr2)) {
        address->setCity(cityLine->town);
        address->setPostalCode(cityLine->postalCode);
    } else {
        address->setCity(block.addr2);
    }
    return address;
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

bool QRBill::apply(PaymentViewModel &model,
                   const std::shared_ptr<const CountryFromPostalCodeProvider> &postalCodes) const
{
    const SwissCityLineParser cityLines(postalCodes);
    AddressViewModel *creditor = addressModel(creditorAddress, cityLines);
    AddressViewModel *debtor = addressModel(ultimateDebtor, cityLines);
    AddressViewModel *ultimate = addressModel(ultimateCreditor, cityLines);

    const auto differs = [](const AddressViewModel *current, const AddressViewModel &other) {
        return !current || !current->isEqual(other);
    };
    const bool changed = model.firstNumber() != iban || model.currencyCode() != currency ||
                         differs(model.firstAddress(), *creditor) ||
                         differs(model.secondAddress(), *debtor);

    model.setFirstNumber(iban);
    model.setCurrencyCode(currency);
    model.setMessage(addInfoUnstructed);
    model.setReferenceNumber(referenceNumber);
    model.setFirstAddress(creditor);
    model.setSecondAddress(debtor);
    model.setThirdHiddenAddress(ultimate);
    model.setType(PaymentViewType::qr);
    model.setRawType(static_cast<qint32>(PaymentViewType::qr));
    // An amount that is no number leaves the model's amount as it was.
    if (const std::optional<platform::Decimal> value = amountValue())
        model.setAmount(*value);
    if (const std::optional<BillingInformation> billing = billingInformation()) {
        model.setInvoiceDate(billing->invoiceDate);
        model.setInvoiceNumber(billing->invoiceNumber);
        model.setAccountingText(billing->customerReference);
    }
    return changed;
}

bool QRBill::apply(PaymentViewModel &model) const
{
    return apply(model, std::make_shared<BankMasterCountryFromPostalCode>(masterDataViewContext()));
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
