/*
 * Recognises what is typed or read from a Swiss payment slip, or an IBAN, and carries it into a
 * payment form. `parse` matches the text against three slip patterns and otherwise tries it as an
 * IBAN; the outcome is a Code whose `kind` tells which of its fields count. `Code::apply` then
 * writes those fields to the view model and, where a master data context is given and has the
 * bank, adds the bank's details. OBJCCode holds the same result as one optional per kind and can
 * be turned back into a Code.
 */
#include "codelineparser.h"

#include "externaldataibanformatsprovider.h"
#include "ibanformatter.h"
#include "masterdatacontext.h"
#include "masterdatalookups.h"
#include "postaccountnumberformatter.h"
#include "postaccountnumbervalidator.h"
#include "streetparser.h"

#include <rules/iid.h>
#include <rules/paymentviewmodel.h>
#include <platform/store/objectcontext.h>
#include <platform/text.h>
#include <yorvel/codelineinterpreter.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Code = CodeLineParser::Code;

// Matching the pattern is not enough: the interpreter can still refuse the line. The account is
// rewritten in the formatter's spelling where it has one; otherwise the interpreter's text stays.
std::optional<Code> orangeCode(const QString &text)
{
    yorvel::CodeLineInterpreter interpreter(text);
    std::optional<yorvel::CodeLine> line = interpreter.interpret();
    if (!line)
        return std::nullopt;
    if (line->recipientAccountID) {
        if (const std::optional<QString> written =
                PostAccountNumberFormatter().stringForObjectValue(*line->recipientAccountID))
            line->recipientAccountID = written;
    }
    return Code::orange(*line);
}

// Serves both spellings the pattern admits, nine digits with a closing ">" and groups with dashes,
// by dropping the ">" and leaving the rest to the formatter. The Code gets no iid, which is how
// `apply` later tells a postal account from a bank slip.
std::optional<Code> postalAccountCode(const QString &text)
{
    QString number = text;
    number.remove(u'>');
    const std::optional<QVariant> written = PostAccountNumberFormatter().objectValue(number);
    if (!written)
        return std::nullopt;
    return Code::red(std::nullopt, written->toString());
}

std::optional<Code> redBankSlipCode(const QString &text)
{
    // The pattern fixes the start of the line: ten digits, these sixteen, then a check digit over
    // all 26 before it. The first ten take part in the check but are not kept.
    const QString account = text.mid(10, 16);
    // Counted from the end because a blank may follow the "+". A tail of "070076912>" splits into
    // clearing 00769, q1 = 1 and q2 = 2. q1 closes the clearing number alone, q2 closes "07",
    // clearing and q1 together.
    const QString clearing = text.mid(text.size() - 8, 5);
    const QString q1 = text.mid(text.size() - 3, 1);
    const QString q2 = text.mid(text.size() - 2, 1);
    if (!isModulo10RecursiveValid(text.left(27)) || !isModulo10RecursiveValid(clearing + q1) ||
        !isModulo10RecursiveValid(u"07"_s + clearing + q1 + q2))
        return std::nullopt;
    return Code::red(clearing, account);
}

std::optional<Code> ibanCode(const QString &text,
                             const std::shared_ptr<const IBANFormatsProvider> &formats)
{
    QString compact = text;
    compact.remove(u' ');
    // The formatter limited to CH and LI has to come first: a Swiss IBAN reaching the general one
    // below would become international and lose both the QR distinction and the bank lookup.
    const IBANFormatter swiss({u"CH"_s, u"LI"_s}, formats);
    if (const std::optional<QString> grouped = swiss.stringForObjectValue(compact)) {
        bool isNumber = false;
        // A missing bank number becomes an empty string, which fails to convert, so the IBAN
        // counts as national. Both ends of the range belong to QR: 30000 and 31999 are qr, 32000
        // is national.
        const int clearing = iid(*grouped).value_or(QString()).toInt(&isNumber);
        if (isNumber && clearing >= 30000 && clearing <= 31999)
            return Code::qr(*grouped);
        return Code::national(*grouped);
    }
    const IBANFormatter any({}, formats);
    if (const std::optional<QString> grouped = any.stringForObjectValue(compact))
        return Code::international(*grouped);
    return std::nullopt;
}

// The flag is needed because toInt also returns 0 on failure. Empty or overflowing text gives
// nothing, while leading zeros are accepted: "00769" is 769.
std::optional<qint32> integer(const QString &text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

QString text(const platform::ManagedObject &object, const QString &key)
{
    return object.value(key).toString();
}

void applyBankAddress(AddressViewModel &address, const platform::ManagedObject &bank)
{
    address.setName(text(bank, u"bank"_s));
    address.setPostalCode(text(bank, u"zipCode"_s));
    address.setCity(text(bank, u"place"_s));
    const StreetParser street(text(bank, u"postalAddress"_s));
    address.setStreet(street.street());
    // Written even when the parser finds no number, so that the number of an earlier address does
    // not stay beside the new street.
    address.setBuildingNo(street.buildingNo().value_or(QString()));
}

void applyRedWithClearing(const Code &code, PaymentViewModel &model,
                          platform::ObjectContext *masterData)
{
    // Set before the lookup so that the clearing number as read remains when there is no master
    // data or no matching bank. In that case only this and the reference change.
    model.setCreditorAgentID(code.iid.value_or(QString()));
    model.ocrReferenceNumber = code.number;
    const std::optional<qint32> clearing = integer(code.iid.value_or(QString()));
    if (!clearing || !masterData)
        return;
    const auto bank = fetchBankRecordWithPostAccount(*clearing, *masterData);
    // Two things can be missing: the result of the fetch, and the record inside it.
    if (!bank || !*bank)
        return;
    // Replaces the text read from the slip with the number in the bank's record, written without
    // leading zeros.
    model.setCreditorAgentID(QString::number((*bank)->value(u"bcNo"_s).toInt()));
    AddressViewModel *address = model.firstAddress();
    if (address) {
        address->setName(text(**bank, u"bank"_s));
        address->setPostalCode(text(**bank, u"zipCode"_s));
        address->setCity(text(**bank, u"place"_s));
    }
    // The payment goes to the bank's own postal account, while the slip's sixteen digits travel as
    // the reference. This is set even if the model has no first address.
    model.setFirstNumber(text(**bank, u"postAccountNumber"_s));
    if (address) {
        const StreetParser street(text(**bank, u"postalAddress"_s));
        address->setStreet(street.street());
        address->setBuildingNo(street.buildingNo().value_or(QString()));
    }
}

void applyPostalAccount(const Code &code, PaymentViewModel &model,
                        platform::ObjectContext *masterData)
{
    QStringList parts = code.number.split(u'-');
    for (QString &part : parts)
        part = part.trimmed();
    // Only a number of three groups with a numeric middle is rewritten; anything else goes to the
    // model as it stands, without a bank lookup.
    const std::optional<qint32> middle = parts.size() == 3 ? integer(parts[1]) : std::nullopt;
    if (!middle) {
        model.setFirstNumber(code.number);
        return;
    }
    // Going through the integer drops padding: 80-000162-8 becomes 80-162-8. The pattern below
    // then reads 80-[0]*162-8, so it finds the record whether or not its number is padded.
    const QString number = QString::number(*middle);
    model.setFirstNumber(parts[0] + u'-' + number + u'-' + parts[2]);
    if (!masterData)
        return;
    // The pattern is bound as a value, never spliced into the predicate, and its parts are
    // escaped although the recognised forms let only digits through.
    const QString pattern = QRegularExpression::escape(parts[0]) + u"-[0]*"_s +
                            QRegularExpression::escape(number) + u'-' +
                            QRegularExpression::escape(parts[2]);
    platform::FetchRequest request;
    request.entityName = u"BankRecord"_s;
    request.predicate = platform::Predicate::format(u"postAccountNumber matches[c] %@"_s, pattern);
    const auto banks = masterData->fetch(request);
    if (!banks || banks->isEmpty())
        return;
    if (AddressViewModel *address = model.firstAddress())
        applyBankAddress(*address, *banks->first());
}

void applySwissIBAN(const Code &code, PaymentViewModel &model, platform::ObjectContext *masterData)
{
    model.setFirstNumber(code.number);
    model.setCountryCode(code.number.left(2).toLower());
    // The bank goes into the second address here, unlike the red slips, which fill the first. The
    // result is ignored because the IBAN is usable without a known bank.
    if (AddressViewModel *address = model.secondAddress(); address && masterData)
        (void)fillBankAddressFromIBAN(code.number, *address, *masterData);
}

void applyInternationalIBAN(const Code &code, PaymentViewModel &model,
                            platform::ObjectContext *masterData)
{
    const QString country = code.number.left(2);
    model.setFirstNumber(code.number);
    model.setCountryCode(country.toLower());
    model.setCreditorCountryCode(country.toLower());
    // The currency changes only for a SEPA country; otherwise, or without master data, the one
    // already in the form stays.
    if (masterData && isSEPACountry(country, *masterData))
        model.setCurrencyCode(u"EUR"_s);
}

} // namespace

// Returns false and leaves the address untouched when the IBAN yields no numeric bank number or no
// record is found for it.
bool fillBankAddressFromIBAN(const QString &iban, AddressViewModel &address,
                             platform::ObjectContext &masterData)
{
    const std::optional<qint32> clearing = integer(iid(iban).value_or(QString()));
    if (!clearing)
        return false;
    const auto bank = fetchBankRecord(*clearing, masterData);
    if (!bank || !*bank)
        return false;
    applyBankAddress(address, **bank);
    return true;
}

void Code::apply(PaymentViewModel &model, platform::ObjectContext *masterData) const
{
    switch (kind) {
    case Kind::orange:
        // Account, currency and reference are overwritten even when the line lacks them, so values
        // from an earlier slip do not linger. The amount below is the exception.
        model.setFirstNumber(codeLine.recipientAccountID.value_or(QString()));
        model.setCurrencyCode(codeLine.currencyCode.value_or(QString()));
        // A slip without a printed amount leaves the amount to the payer: one already typed
        // stays rather than becoming nothing.
        if (codeLine.amount)
            model.setAmount(*codeLine.amount);
        model.setReferenceNumber(codeLine.referenceNumber.value_or(QString()));
        return;
    case Kind::red:
        // A red code with an iid came from a bank slip and its number is a reference; without one,
        // the number is the postal account itself.
        if (iid)
            applyRedWithClearing(*this, model, masterData);
        else
            applyPostalAccount(*this, model, masterData);
        return;
    case Kind::national:
    case Kind::qr:
        applySwissIBAN(*this, model, masterData);
        return;
    case Kind::international:
        applyInternationalIBAN(*this, model, masterData);
        return;
    }
}

// The context may be null: the overload taking one still fills in what the code itself holds.
void Code::apply(PaymentViewModel &model) const
{
    apply(model, masterDataViewContext());
}

Code Code::orange(const yorvel::CodeLine &codeLine)
{
    Code code;
    code.kind = Kind::orange;
    code.codeLine = codeLine;
    return code;
}

// `iid` decides how `number` is read later, so pass it only together with the sixteen digits of a
// bank slip.
Code Code::red(const std::optional<QString> &iid, const QString &number)
{
    Code code;
    code.kind = Kind::red;
    code.iid = iid;
    code.number = number;
    return code;
}

Code Code::national(const QString &iban)
{
    Code code;
    code.kind = Kind::national;
    code.number = iban;
    return code;
}

Code Code::qr(const QString &iban)
{
    Code code;
    code.kind = Kind::qr;
    code.number = iban;
    return code;
}

Code Code::international(const QString &iban)
{
    Code code;
    code.kind = Kind::international;
    code.number = iban;
    return code;
}

std::optional<Code> CodeLineParser::parse(const QString &text,
                                          const std::shared_ptr<const IBANFormatsProvider> &formats)
{
    // The patterns are static, so they are built once. Each spans the whole text and no text fits
    // two of them.
    static const QRegularExpression orange =
        platform::unicodeRegularExpression(u"^(\\d{13}|\\d{3})>(\\d{16}|\\d{27})\\+ ?\\d{9}>$"_s);
    // The first group cannot begin with a zero, so "80-162-8" matches but "01-162-8" goes on to
    // the IBAN attempt.
    static const QRegularExpression postalAccount =
        platform::unicodeRegularExpression(u"^(\\d{9}>|[1-9]\\d-\\d{1,6}-\\d)$"_s);
    // `redBankSlipCode` cuts the text by position and ignores these groups, so a change to the
    // pattern must be made to its offsets too.
    static const QRegularExpression redBankSlip = platform::unicodeRegularExpression(
        u"^(\\d{10})(\\d{16})(\\d)\\+ ?07(\\d{5})(\\d)(\\d)>$"_s);

    // A match is final: if the check digits or the formatter then refuse the text, the result is
    // nothing and no IBAN is tried.
    if (orange.match(text).hasMatch())
        return orangeCode(text);
    if (postalAccount.match(text).hasMatch())
        return postalAccountCode(text);
    if (redBankSlip.match(text).hasMatch())
        return redBankSlipCode(text);
    return ibanCode(text, formats);
}

std::optional<CodeLineParser::Code> CodeLineParser::parse(const QString &text)
{
    return parse(text, ExternalDataIBANFormatsProvider::shared());
}

// Sets exactly one member and leaves the others empty. A red code keeps its optional iid, so slip
// and postal account stay distinct on the way back.
OBJCCode::OBJCCode(const CodeLineParser::Code &code)
{
    switch (code.kind) {
    case Code::Kind::orange:
        orange = code.codeLine;
        break;
    case Code::Kind::red:
        red = OBJCRedCode{code.iid, code.number};
        break;
    case Code::Kind::national:
        national = code.number;
        break;
    case Code::Kind::qr:
        qr = code.number;
        break;
    case Code::Kind::international:
        international = code.number;
        break;
    }
}

// The order matters only if several members were set by hand, when the first one asked wins; with
// none set there is no code.
std::optional<CodeLineParser::Code> OBJCCode::code() const
{
    if (national)
        return Code::national(*national);
    if (red)
        return Code::red(red->iid, red->number);
    if (orange)
        return Code::orange(*orange);
    if (international)
        return Code::international(*international);
    if (qr)
        return Code::qr(*qr);
    return std::nullopt;
}

} // namespace tarnwick
