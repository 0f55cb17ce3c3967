#include "qrbillstandard.h"

#include "bankpaymentrules.h"
#include "ibanvalidator.h"
#include "postaccountnumbervalidator.h"

#include <yorvel/qzisocodes.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Names kept inside the class: in the unity build this file shares its unit with others.
class QRBillFieldChecker {
public:
    using Field = QRBill::Field;
    using Error = QRBill::Error;
    using Problem = QRBill::Error::Problem;

    explicit QRBillFieldChecker(const QStringList &lines)
        : m_lines(lines)
    {}

    // Every field in the order of the payload; the first broken rule ends the check.
    std::optional<Error> run() const;

private:
    static constexpr int lastField = static_cast<int>(Field::alternativeProcedure2);
    static constexpr int addressLines = 7;

    // The parts of an address block in the order of its lines.
    enum class AddressPart {
        type,
        name,
        streetOrLine1,
        buildingNumberOrLine2,
        postalCode,
        town,
        country
    };
    // Whether an address block must be there, may be there or must stay empty.
    enum class Presence { required, optional, empty };

    static Error violation(Field field, Problem problem, const QString &line)
    {
        return Error{Error::Code::invalidField, 0, line, field, problem};
    }
    static bool allowedText(const QString &text);
    static bool isCountryCode(const QString &code);

    QString at(Field field) const { return m_lines.value(static_cast<int>(field)); }
    std::optional<Error> text(Field field, int maximum, bool required = false) const;
    std::optional<Error> iban() const;
    std::optional<Error> address(Field first, Presence presence) const;
    std::optional<Error> amount() const;
    std::optional<Error> reference() const;
    std::optional<Error> additionalInformation() const;

    const QStringList &m_lines;
};

bool QRBillFieldChecker::allowedText(const QString &text)
{
    for (const char32_t character : text.toUcs4())
        if (!QRBill::isAllowedCharacter(character))
            return false;
    return true;
}

bool QRBillFieldChecker::isCountryCode(const QString &code)
{
    static const QRegularExpression twoLetters(u"^[A-Z]{2}$"_s);
    if (!twoLetters.match(code).hasMatch())
        return false;
    // Without a country table every two capital letters pass rather than every bill failing.
    const yorvel::QZIsoCodes &table = yorvel::QZIsoCodes::sharedIsoCodes();
    return table.countryCodes().isEmpty() || table.containsCountryCode(code);
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::text(Field field, int maximum,
                                                                  bool required) const
{
    const QString value = at(field);
    if (!allowedText(value))
        return violation(field, Problem::characterNotAllowed, value);
    if (required && value.isEmpty())
        return violation(field, Problem::missing, value);
    if (value.size() > maximum)
        return violation(field, Problem::tooLong, value);
    return std::nullopt;
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::iban() const
{
    static const QRegularExpression form(u"^(CH|LI)[0-9]{2}[0-9]{5}[0-9A-Z]{12}$"_s);
    if (auto broken = text(Field::iban, 21, true))
        return broken;
    const QString value = at(Field::iban);
    if (!form.match(value).hasMatch() || !isMod97Valid(value))
        return violation(Field::iban, Problem::invalidValue, value);
    return std::nullopt;
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::address(Field first,
                                                                     Presence presence) const
{
    const auto field = [first](AddressPart part) {
        return static_cast<Field>(static_cast<int>(first) + static_cast<int>(part));
    };
    const auto value = [&](AddressPart part) { return at(field(part)); };
    bool empty = true;
    for (int part = 0; part < addressLines; ++part) {
        const Field line = field(static_cast<AddressPart>(part));
        if (!allowedText(at(line)))
            return violation(line, Problem::characterNotAllowed, at(line));
        if (!at(line).isEmpty() && presence == Presence::empty)
            return violation(line, Problem::mustBeEmpty, at(line));
        empty = empty && at(line).isEmpty();
    }
    if (empty && presence != Presence::required)
        return std::nullopt;

    const QString type = value(AddressPart::type);
    if (type.isEmpty())
        return violation(field(AddressPart::type), Problem::missing, type);
    const bool structured = type == u"S"_s;
    if (!structured && type != u"K"_s)
        return violation(field(AddressPart::type), Problem::invalidValue, type);
    if (auto broken = text(field(AddressPart::name), 70, true))
        return broken;
    if (auto broken = text(field(AddressPart::streetOrLine1), 70))
        return broken;
    // A structured address has its building number on the second line, a combined one its
    // postal code and town, which then have no lines of their own.
    if (auto broken =
            text(field(AddressPart::buildingNumberOrLine2), structured ? 16 : 70, !structured))
        return broken;
    for (const auto &[part, maximum] :
         {std::pair{AddressPart::postalCode, 16}, std::pair{AddressPart::town, 35}}) {
        if (!structured && !value(part).isEmpty())
            return violation(field(part), Problem::mustBeEmpty, value(part));
        if (auto broken = text(field(part), maximum, structured))
            return broken;
    }
    const QString country = value(AddressPart::country);
    if (country.isEmpty())
        return violation(field(AddressPart::country), Problem::missing, country);
    if (!isCountryCode(country))
        return violation(field(AddressPart::country), Problem::invalidValue, country);
    return std::nullopt;
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::amount() const
{
    // A point and two decimals, no leading zero, no blank; from 0.00 (a notice that is no
    // payment order) to 999 999 999.99.
    static const QRegularExpression form(u"^(0|[1-9][0-9]{0,8})\\.[0-9]{2}$"_s);
    if (auto broken = text(Field::amount, 12))
        return broken;
    const QString value = at(Field::amount);
    if (!value.isEmpty() && !form.match(value).hasMatch())
        return violation(Field::amount, Problem::invalidValue, value);
    return std::nullopt;
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::reference() const
{
    const QString type = at(Field::referenceType);
    const QString number = at(Field::reference);
    if (auto broken = text(Field::referenceType, 4, true))
        return broken;
    if (type != u"QRR"_s && type != u"SCOR"_s && type != u"NON"_s)
        return violation(Field::referenceType, Problem::invalidValue, type);
    if (BankPaymentRules::isQRIBAN(at(Field::iban)) != (type == u"QRR"_s))
        return violation(Field::referenceType, Problem::notAllowedWithIBAN, type);
    if (type == u"NON"_s) {
        if (!number.isEmpty())
            return violation(Field::reference, Problem::mustBeEmpty, number);
        return std::nullopt;
    }
    if (auto broken = text(Field::reference, type == u"QRR"_s ? 27 : 25, true))
        return broken;
    static const QRegularExpression qrReference(u"^[0-9]{27}$"_s);
    // Banks draw no distinction between capitals and small letters in a creditor reference.
    static const QRegularExpression creditorReference(u"^RF[0-9]{2}[0-9A-Z]{1,21}$"_s,
                                                      QRegularExpression::CaseInsensitiveOption);
    const bool valid =
        type == u"QRR"_s ? qrReference.match(number).hasMatch() && isModulo10RecursiveValid(number)
                         : creditorReference.match(number).hasMatch() && isMod97Valid(number);
    if (!valid)
        return violation(Field::reference, Problem::invalidValue, number);
    return std::nullopt;
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::additionalInformation() const
{
    if (auto broken = text(Field::unstructuredMessage, 140))
        return broken;
    if (auto broken = text(Field::billingInformation, 140))
        return broken;
    // The message and the billing information share the room of the field on the slip.
    if (at(Field::unstructuredMessage).size() + at(Field::billingInformation).size() > 140)
        return violation(Field::billingInformation, Problem::tooLong,
                         at(Field::billingInformation));
    for (const Field alternative : {Field::alternativeProcedure1, Field::alternativeProcedure2})
        if (auto broken = text(alternative, 100))
            return broken;
    // Lines past the last field are tolerated while empty: many programs end the text with a
    // line break.
    for (qsizetype index = lastField + 1; index < m_lines.size(); ++index)
        if (!m_lines[index].isEmpty())
            return violation(Field::alternativeProcedure2, Problem::unexpectedLine, m_lines[index]);
    return std::nullopt;
}

std::optional<QRBillFieldChecker::Error> QRBillFieldChecker::run() const
{
    if (at(Field::coding) != u"1"_s)
        return violation(Field::coding, Problem::invalidValue, at(Field::coding));
    if (auto broken = iban())
        return broken;
    if (auto broken = address(Field::creditorAddressType, Presence::required))
        return broken;
    // The standard keeps the ultimate creditor for later use: its lines are there, empty.
    if (auto broken = address(Field::ultimateCreditorAddressType, Presence::empty))
        return broken;
    if (auto broken = amount())
        return broken;
    const QString currency = at(Field::currency);
    if (currency.isEmpty())
        return violation(Field::currency, Problem::missing, currency);
    if (currency != u"CHF"_s && currency != u"EUR"_s)
        return violation(Field::currency, Problem::invalidValue, currency);
    if (auto broken = address(Field::ultimateDebtorAddressType, Presence::optional))
        return broken;
    if (auto broken = reference())
        return broken;
    return additionalInformation();
}

} // namespace

std::optional<QRBill::Error> QRBillStandard::firstViolation(const QStringList &lines)
{
    return QRBillFieldChecker(lines).run();
}

} // namespace tarnwick
