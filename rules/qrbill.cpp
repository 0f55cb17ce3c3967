#include "qrbill.h"

#include "bankmastercountryfrompostalcode.h"
#include "masterdatacontext.h"
#include "qrbillstandard.h"
#include "streetparser.h"
#include "swicobillinginformation.h"
#include "swisscitylineparser.h"

#include <rules/paymentviewmodel.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = QRBill::Error;

// The seven lines of an address block from `first` on; the caller has checked they exist.
QRAddress addressAt(const QStringList &lines, qsizetype first)
{
    return {lines[first],     lines[first + 1], lines[first + 2], lines[first + 3],
            lines[first + 4], lines[first + 5], lines[first + 6]};
}

constexpr qsizetype requiredLines = 31;

// The bill names each party's country: it is stored as the bill gives it, while the address
// stays as read.
AddressViewModel *addressModel(const QRAddress &block, const SwissCityLineParser &cityLines)
{
    auto *address = new AddressViewModel(nullptr);
    address->setName(block.name);
    if (block.type.toLower() == u"s"_s) {
        address->setStreet(block.addr1);
        address->setBuildingNo(block.addr2);
        address->setCity(block.town);
        address->setPostalCode(block.postalCode);
        address->setGivenCountry(block.country);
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
    address->setGivenCountry(block.country);
    return address;
}

} // namespace

platform::Expected<QRBill, Error> QRBill::fromLines(const QStringList &lines)
{
    // The lines are read in order and checked as they come, so a payload that is too short
    // fails where its lines run out unless the header or the version failed before.
    const auto tooShortAt = [](qsizetype position) {
        return platform::Unexpected(Error{Error::Code::invalidLength, int(position), {}});
    };
    if (lines.isEmpty())
        return tooShortAt(0);
    if (lines[0].toLower() != u"spc"_s)
        return platform::Unexpected(Error{Error::Code::invalidType, 0, lines[0]});
    if (lines.size() < 2)
        return tooShortAt(1);
    // Four digits, the first two the main version, which alone decides how the text reads.
    static const QRegularExpression version(u"^02[0-9]{2}$"_s);
    if (!version.match(lines[1]).hasMatch())
        return platform::Unexpected(Error{Error::Code::invalidVersion, 0, lines[1]});
    if (lines.size() < requiredLines)
        return tooShortAt(lines.size());

    QRBill bill;
    bill.type = lines[0];
    bill.version = lines[1];
    bill.coding = lines[2];
    bill.iban = lines[3];
    bill.creditorAddress = addressAt(lines, 4);
    bill.ultimateCreditor = addressAt(lines, 11);
    bill.amount = lines[18];
    bill.currency = lines[19];
    bill.ultimateDebtor = addressAt(lines, 20);
    bill.referenceType = lines[27];
    bill.referenceNumber = lines[28];
    bill.addInfoUnstructed = lines[29];
    bill.addInfoTrailer = lines[30];
    if (bill.addInfoTrailer.toLower() != u"epd"_s)
        return platform::Unexpected(Error{Error::Code::invalidEPD, 0, bill.addInfoTrailer});
    if (std::optional<Error> broken = QRBillStandard::firstViolation(lines))
        return platform::Unexpected(*std::move(broken));
    // The reference is written as banks print it, whatever case the code had.
    if (bill.referenceType == u"SCOR"_s)
        bill.referenceNumber = bill.referenceNumber.toUpper();
    bill.addInfoBillInfo = lines.value(31);
    bill.alternativeParamters = lines.value(32);
    return bill;
}

bool QRBill::isAllowedCharacter(char32_t character)
{
    // Basic Latin, Latin-1 Supplement and Latin Extended-A without control characters, the
    // four Romanian letters with comma below, and the euro sign.
    return (character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0x17f) ||
           (character >= 0x218 && character <= 0x21b) || character == 0x20ac;
}

QRBill::BillingInformation QRBill::readBillingInformation(const QString &billInfo)
{
    using SwicoTag = SwicoBillingInformation::Tag;
    BillingInformation result;
    const std::optional<SwicoBillingInformation> swico =
        SwicoBillingInformation::fromText(billInfo);
    if (!swico)
        return result;
    result.invoiceNumber = swico->value(SwicoTag::invoiceNumber);
    result.customerReference = swico->value(SwicoTag::customerReference);
    result.invoiceDate = swico->invoiceDate();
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
    applyBillingInformation(model);
    return changed;
}

void QRBill::applyBillingInformation(PaymentViewModel &model) const
{
    if (const std::optional<BillingInformation> billing = billingInformation()) {
        model.setInvoiceDate(billing->invoiceDate);
        model.setInvoiceNumber(billing->invoiceNumber);
        model.setAccountingText(billing->customerReference);
    }
}

bool QRBill::apply(PaymentViewModel &model) const
{
    return apply(model, std::make_shared<BankMasterCountryFromPostalCode>(masterDataViewContext()));
}

} // namespace tarnwick
