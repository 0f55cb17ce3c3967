/*
 * Turns a payment's failed checks, and the trouble with its execution date, into localized
 * sentences that name the party and the field at fault. Control starts in `failures`, which reads
 * the payment through one `PaymentViewModel`, works out which parties the validator's "first" and
 * "second" address and number stand for, and then translates the stored failures one by one. A
 * file refusal is judged again to obtain its separate refusals. The texts pass through one filter
 * that drops empty and repeated ones, so different checks may report the same fault. The date
 * warnings are built apart from that, as a cause followed by the next possible day.
 */
#include "csvpaymentreasons.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/accountnumbervalidator.h>
#include <rules/bankpaymentrules.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanformatter.h>
#include <rules/iid.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = PaymentValidator::Error;

// The parties and fields the import has labels for. `PaymentOrderability` has enums of its own
// with more values, and `missingText` maps between the two.
enum class Party { creditor, bank, ultimateDebtor };
enum class Field { name, city, postalCode, account, bic, country };

QString text(const char16_t *key)
{
    return LocalizedStrings::lookup(QString::fromUtf16(key));
}

QString partyLabel(Party party)
{
    switch (party) {
    case Party::creditor:
        return text(u"import_csv.party.creditor");
    case Party::bank:
        return text(u"import_csv.party.bank");
    case Party::ultimateDebtor:
        return text(u"import_csv.party.ultimate_debtor");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new party gets no label.
    return {};
}

QString fieldLabel(Field field)
{
    switch (field) {
    case Field::name:
        return text(u"import_csv.field.name");
    case Field::city:
        return text(u"import_csv.field.city");
    case Field::postalCode:
        return text(u"import_csv.field.postal_code");
    case Field::account:
        return text(u"import_csv.field.account");
    case Field::bic:
        return text(u"import_csv.field.bic");
    case Field::country:
        return text(u"import_csv.field.country");
    }
    return {};
}

QString missing(Party party, Field field)
{
    // The party goes in before the field, an order the translated pattern relies on.
    return LocalizedStrings::formatTwoValues(u"import_csv.reason.missing"_s, partyLabel(party),
                                             fieldLabel(field));
}

QString invalid(Party party, Field field, const QString &why)
{
    return LocalizedStrings::format(u"import_csv.reason.invalid"_s,
                                    {FormatArgument{partyLabel(party)},
                                     FormatArgument{fieldLabel(field)}, FormatArgument{why}});
}

bool isSlip(PaymentViewType type)
{
    return type == PaymentViewType::orange || type == PaymentViewType::red;
}

// Whose address and account the form shows first: on a slip paid through a bank, the bank's.
Party firstParty(const Payment &payment, PaymentViewType type)
{
    // Only the presence of the agent's address counts, not its content: an empty address object
    // still makes the bank the first party, and its blank name is then reported as the bank's.
    return isSlip(type) && payment.creditorAgentAddress() ? Party::bank : Party::creditor;
}

// Must agree with what the view model returns as second address and second number for the type. On
// a slip without a bank's address both parties are the creditor, so the two addresses can yield
// the same text, which `failures` keeps once.
Party secondParty(PaymentViewType type)
{
    switch (type) {
    case PaymentViewType::orange:
    case PaymentViewType::red:
        return Party::creditor;
    case PaymentViewType::qr:
        return Party::ultimateDebtor;
    case PaymentViewType::national:
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
        return Party::bank;
    }
    return Party::bank;
}

// Which check an IBAN failed, in the words of the account editor; none when its form is right.
std::optional<QString> ibanFault(const QString &number, const QStringList &countries)
{
    // The caller's list sets the countries: CH and LI for payments at home, an empty list for
    // payments abroad.
    const std::optional<LocalizedMessage> message =
        IBANFormatter(countries, ExternalDataIBANFormatsProvider::shared()).error(number);
    if (!message)
        return std::nullopt;
    return message->text();
}

// Call this only for a result known to be a failure: whatever is not `invalid` gets the text about
// the account's form, even a result that reports no fault.
QString postalAccountFault(AccountNumberValidator::Result result, PaymentViewType type)
{
    using Result = AccountNumberValidator::Result;
    if (result == Result::invalid)
        return text(u"import_csv.reason.postal_check_digit");
    return type == PaymentViewType::orange ? text(u"import_csv.reason.orange_account_form")
                                           : text(u"create_payments.error.red.account_not_post");
}

// The creditor's account (or, on a slip through a bank, the bank's): the check it failed.
QString firstAccountText(const PaymentViewModel &model, Party party, Error error)
{
    const QString number = model.firstNumber();
    // Tested before the type's own check, so a blank number is told as missing whichever of the
    // three first-number errors the validator raised.
    if (number.trimmed().isEmpty())
        return missing(party, Field::account);
    std::optional<QString> why;
    switch (model.type()) {
    case PaymentViewType::orange:
        // The orange slip's check takes the currency as well as the number; the red slip's check
        // takes the number alone.
        why = postalAccountFault(
            AccountNumberValidator::checkOrangeSlipAccount(number, model.currencyCode()),
            model.type());
        break;
    case PaymentViewType::red:
        why = postalAccountFault(AccountNumberValidator::checkRedSlipAccount(number), model.type());
        break;
    case PaymentViewType::national:
    case PaymentViewType::qr:
        why = ibanFault(number, {u"CH"_s, u"LI"_s});
        break;
    case PaymentViewType::international:
    case PaymentViewType::internationalCash:
        why = ibanFault(number, {});
        break;
    }
    // `why` is still empty when the IBAN's form is right and the validator refused it for
    // something else; its own message for the error then gives the reason.
    return invalid(party, Field::account,
                   why.value_or(LocalizedStrings::lookup(PaymentValidator::messageKey(error))));
}

// The final beneficiary's IBAN on a red slip paid through a bank: its form, else its bank.
QString secondAccountText(const PaymentViewModel &model, Party party)
{
    // The form is tested first because the clearing number is read out of the IBAN: only a
    // well-formed number gets as far as the text about an unknown bank. If none can be read, the
    // text is formatted with an empty one.
    const QString number = model.secondNumber();
    if (std::optional<QString> why = ibanFault(number, {u"CH"_s, u"LI"_s}))
        return invalid(party, Field::account, *why);
    const QString clearing = iid(number).value_or(QString());
    return invalid(
        party, Field::account,
        LocalizedStrings::formatValue(u"debit_account.error.unknown_clearing_number"_s, clearing));
}

// A field the payment file needs and the payment lacks, for the parties and fields the
// import names itself.
std::optional<QString> missingText(const PaymentOrderability::Refusal &refusal)
{
    using RefusalParty = PaymentOrderability::Party;
    using RefusalField = PaymentOrderability::Field;
    // Refusals for any other reason are left to the caller, which has other words for them.
    if (refusal.reason != PaymentOrderability::Reason::missing)
        return std::nullopt;
    std::optional<Party> party;
    switch (refusal.party) {
    case RefusalParty::creditor:
        party = Party::creditor;
        break;
    case RefusalParty::bank:
        party = Party::bank;
        break;
    // These parties have no label here. The party stays unset and the function returns none, even
    // if the field is known.
    case RefusalParty::none:
    case RefusalParty::ultimateCreditor:
    case RefusalParty::debitAccountHolder:
        break;
    }
    std::optional<Field> field;
    switch (refusal.field) {
    case RefusalField::name:
        field = Field::name;
        break;
    case RefusalField::town:
        field = Field::city;
        break;
    case RefusalField::postalCode:
        field = Field::postalCode;
        break;
    case RefusalField::creditorAccount:
        field = Field::account;
        break;
    case RefusalField::bic:
        field = Field::bic;
        break;
    case RefusalField::country:
        field = Field::country;
        break;
    default:
        break;
    }
    // Both halves are needed for the sentence. A missing name of the creditor passes; a missing
    // name of the debit account's holder gives none, and the caller falls back to its description
    // of the refusal.
    if (!party || !field)
        return std::nullopt;
    return missing(*party, *field);
}

QString nameText(const AddressViewModel *address, Party party)
{
    // An absent address counts like a blank name. A name that is there and still failed the check
    // is reported as one that cannot be written.
    if (!address || address->name().trimmed().isEmpty())
        return missing(party, Field::name);
    return LocalizedStrings::formatValue(u"import_csv.reason.unwritable_name"_s, partyLabel(party));
}

} // namespace

// True for a QR-IBAN on any payment type but the QR bill. `failures` uses it to tell the account
// as the fault and to silence what follows from it about the bank.
bool CSVPaymentReasons::isQRIBANOutsideQRBill(const Payment &payment)
{
    if (payment.rawViewType() == rawValue(PaymentViewType::qr))
        return false;
    const QString account = payment.creditorAccountID().value_or(QString());
    // The shape is tested first, so that `isQRIBAN` is asked only about text that looks like an
    // IBAN; an absent account becomes an empty string here.
    return BankPaymentRules::looksLikeIBAN(account) && BankPaymentRules::isQRIBAN(account);
}

// The texts come in the order found, each once. A payment outside a context cannot be modelled and
// gives an empty list, the same result as a payment without failures, so the caller has to pass
// one that is in a context.
QStringList CSVPaymentReasons::failures(Payment &payment, const RefusalDescription &describeRefusal)
{
    platform::ObjectContext *context = payment.context();
    if (!context)
        return {};
    const PaymentViewModel model(PaymentViewModel::Value::forPayment(&payment), *context);
    const PaymentViewType type = model.type();
    const Party first = firstParty(payment, type);
    const Party second = secondParty(type);
    // A QR-IBAN's bank number names no bank of the bank master: the bank's address it lacks
    // is no fault of the line, the account is.
    const bool qrIBAN = isQRIBANOutsideQRBill(payment);

    QStringList texts;
    // Texts are compared as finished sentences, so two checks that word a fault alike count as
    // one. A description that comes back empty adds no blank entry.
    const auto add = [&texts](const QString &reason) {
        if (!reason.isEmpty() && !texts.contains(reason))
            texts.append(reason);
    };
    // Added ahead of the loop: the bank reasons skipped below depend on this one having been told.
    if (qrIBAN)
        add(LocalizedStrings::formatValue(u"import_csv.reason.qr_iban"_s,
                                          partyLabel(Party::creditor)));
    // The import keeps a creditor's country the line leaves out only where the line shows it.
    if (const Address *creditor = payment.creditorAddress();
        creditor && creditor->countryCode().value_or(QString()).trimmed().isEmpty())
        add(missing(Party::creditor, Field::country));
    for (const Error error : PaymentValidator::storedFailures(payment)) {
        // On a slip the second party is the creditor, whose faults must still be told with a
        // QR-IBAN; only the bank's are skipped.
        const bool aboutBank = second == Party::bank;
        switch (error) {
        case Error::firstAddressName:
            add(nameText(model.firstAddress(), first));
            break;
        case Error::firstAddressCity:
            add(missing(first, Field::city));
            break;
        case Error::firstAddressZIP:
            add(missing(first, Field::postalCode));
            break;
        case Error::secondAddressName:
            if (!(qrIBAN && aboutBank))
                add(nameText(model.secondAddress(), second));
            break;
        case Error::secondAddressCity:
            if (!(qrIBAN && aboutBank))
                add(missing(second, Field::city));
            break;
        case Error::secondAddressZIP:
            if (!(qrIBAN && aboutBank))
                add(missing(second, Field::postalCode));
            break;
        // The three errors share one path because `firstAccountText` looks at the number again and
        // finds the precise cause itself.
        case Error::firstNumberInvalid:
        case Error::firstNumberEmpty:
        case Error::firstNumberNotPost:
            add(firstAccountText(model, first, error));
            break;
        case Error::secondNumberEmpty:
            add(missing(second, Field::account));
            break;
        case Error::secondNumberInvalid:
            add(secondAccountText(model, second));
            break;
        case Error::emptyDate:
            add(text(u"import_csv.reason.no_date"));
            break;
        // May repeat the text added before the loop for a blank country; `add` then drops it.
        case Error::creditorCountry:
            add(missing(Party::creditor, Field::country));
            break;
        case Error::bankCountry:
            add(missing(Party::bank, Field::country));
            break;
        case Error::bic:
            add(invalid(Party::bank, Field::bic,
                        LocalizedStrings::lookup(PaymentValidator::messageKey(error))));
            break;
        case Error::clearingNumber:
            // A national bank number that has not its system's form is told with that form.
            if (const std::optional<QString> form = PaymentValidator::clearingCodeMessage(model))
                add(*form);
            else
                add(LocalizedStrings::lookup(PaymentValidator::messageKey(error)));
            break;
        // The validator reports one error for the whole file check, however many refusals lie
        // behind it. Judging the payment again yields them singly, and each becomes a sentence.
        case Error::fileRefusal: {
            const PaymentOrderability verdict =
                PaymentOrderability::judge(payment, ExternalDataIBANFormatsProvider::shared());
            for (const PaymentOrderability::Refusal &refusal : verdict.refusals()) {
                if (qrIBAN && refusal.party == PaymentOrderability::Party::bank)
                    continue;
                // A missing field in the words the checks above use, so that it is told once.
                if (const std::optional<QString> said = missingText(refusal))
                    add(*said);
                else if (describeRefusal)
                    add(describeRefusal(refusal));
                else
                    add(LocalizedStrings::lookup(PaymentValidator::messageKey(error)));
            }
            break;
        }
        // Errors that need no party or field named are told in the validator's own message.
        default:
            add(LocalizedStrings::lookup(PaymentValidator::messageKey(error)));
            break;
        }
    }
    return texts;
}

QString CSVPaymentReasons::dayText(const QDateTime &date)
{
    static const auto pattern = u"EEE, dd.MM.yyyy"_s;
    const auto formatter = DateFormatter::withPattern(pattern);
    // Without a formatter for the pattern the day is still shown, in the plain dotted form and
    // without its weekday.
    if (!formatter)
        return dottedDateFormatter().string(date);
    return formatter->string(date);
}

// Joins two sentences, why the day is refused and which day comes next. `next` is the caller's
// finding; nothing here computes or checks it.
QString CSVPaymentReasons::executionDateWarning(const PaymentOrderability::Refusal &refusal,
                                                const QDateTime &date,
                                                const std::optional<QDateTime> &next)
{
    using Reason = PaymentOrderability::Reason;
    const QString day = dayText(date);
    QString warning;
    switch (refusal.reason) {
    case Reason::dateInPast:
        warning = LocalizedStrings::formatValue(u"import_csv.date.past"_s, day);
        break;
    case Reason::weekendDate:
        warning = LocalizedStrings::formatValue(u"import_csv.date.weekend"_s, day);
        break;
    case Reason::bankHoliday: {
        // The detail is the last part of a text key. It is tested for emptiness first so that the
        // bare prefix "holiday." is never looked up; without a name the general holiday text is
        // used.
        const QString name = refusal.detail.isEmpty()
                                 ? QString()
                                 : LocalizedStrings::lookup(u"holiday."_s + refusal.detail);
        warning =
            name.isEmpty()
                ? LocalizedStrings::formatValue(u"import_csv.date.holiday"_s, day)
                : LocalizedStrings::formatTwoValues(u"import_csv.date.named_holiday"_s, day, name);
        break;
    }
    case Reason::beyondAllowedDays:
        warning =
            LocalizedStrings::format(u"import_csv.date.beyond"_s,
                                     {FormatArgument{day}, FormatArgument{qint64(refusal.limit)}});
        break;
    default:
        warning = LocalizedStrings::formatValue(u"import_csv.date.refused"_s, day);
        break;
    }
    if (next)
        return warning + u' ' +
               LocalizedStrings::formatValue(u"import_csv.date.next"_s, dayText(*next));
    // Has to follow the test of `next`: a day too far ahead still gets a next day if there is one,
    // but without one the warning ends after the limit, with no sentence that no day was found.
    if (refusal.reason == Reason::beyondAllowedDays)
        return warning;
    return warning + u' ' + text(u"import_csv.date.no_next");
}

// Used where no refusal is at hand. The second sentence is chosen as in `executionDateWarning`,
// except that a missing `next` is told in all cases.
QString CSVPaymentReasons::lateExecutionDateWarning(const QDateTime &date,
                                                    const std::optional<QDateTime> &next)
{
    const QString warning = LocalizedStrings::formatValue(u"import_csv.date.late"_s, dayText(date));
    if (next)
        return warning + u' ' +
               LocalizedStrings::formatValue(u"import_csv.date.next"_s, dayText(*next));
    return warning + u' ' + text(u"import_csv.date.no_next");
}

} // namespace tarnwick
