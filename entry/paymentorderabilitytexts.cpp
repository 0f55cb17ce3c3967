/*
 * Turns a refusal into one localized message for the user. The entry point picks a text by the
 * refusal's reason and returns it as it stands, fills its placeholders through the helpers above
 * it, or hands one value to a formatting function. Where a message names a field, the name is
 * built from the field's label and, if there is a party, that party's label. Nothing is kept
 * between calls, so each message depends on the refusal and the strings looked up at that moment.
 */
#include "paymentorderabilitytexts.h"

#include "regionname.h"

#include <resources/localizedstrings.h>
#include <rules/paymentvalidator.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Takes the key as a plain UTF-16 literal. fromUtf16 is given no length and reads up to the
// terminating zero, so a key must be zero-terminated.
QString orderabilityText(const char16_t *key)
{
    return LocalizedStrings::lookup(QString::fromUtf16(key));
}

// Used by orderabilityFieldName, which returns before calling this when the party is none; the
// empty text for none is therefore not put into a message there.
QString orderabilityPartyLabel(PaymentOrderability::Party party)
{
    using Party = PaymentOrderability::Party;
    switch (party) {
    case Party::none:
        return {};
    case Party::creditor:
        return orderabilityText(u"create_payments.left_title");
    case Party::bank:
        return orderabilityText(u"create_payments.international.identification.bank");
    case Party::ultimateCreditor:
        return orderabilityText(u"qr_bill.field.ultimate_creditor");
    case Party::debitAccountHolder:
        return orderabilityText(u"debit_account.address.title");
    }
    // Reached only by a value outside the listed parties. The switch has no default, so a compiler
    // that checks enum switches can point out a new party that lacks a label.
    return {};
}

// The field by the label the payment's form gives it.
QString orderabilityFieldLabel(PaymentOrderability::Field field)
{
    using Field = PaymentOrderability::Field;
    // Labels come from several groups of keys, so a changed string here may also alter other
    // places that use the same key. A field without a case gets an empty label, and a message
    // would then show nothing where the field belongs.
    switch (field) {
    case Field::name:
        return orderabilityText(u"debit_account.address.name");
    case Field::street:
        return orderabilityText(u"debit_account.address.address");
    case Field::buildingNumber:
        return orderabilityText(u"qr_bill.field.building_number");
    case Field::postalCode:
        return orderabilityText(u"master_data.payment_templates.table_header.postal_code");
    case Field::town:
        return orderabilityText(u"master_data.payment_templates.table_header.city");
    case Field::country:
        return orderabilityText(u"qr_bill.field.country");
    case Field::bic:
        return orderabilityText(u"create_payments.international.bic");
    case Field::clearingNumber:
        return orderabilityText(u"debit_account.info.clearing_id");
    case Field::creditorAccount:
        return orderabilityText(u"create_payments.account");
    case Field::message:
        return orderabilityText(u"create_payments.message");
    case Field::reference:
        return orderabilityText(u"create_payments.reference");
    case Field::currency:
        return orderabilityText(u"create_payments.qr.currency");
    case Field::paymentType:
        return orderabilityText(u"payment_details.metadata.payment_type");
    case Field::executionDate:
        return orderabilityText(u"payment_details.metadata.execution_date");
    case Field::endToEndID:
        return orderabilityText(u"payment_details.metadata.end_to_end_id");
    case Field::amount:
        return orderabilityText(u"payment_details.metadata.amount");
    case Field::debitAccount:
        return orderabilityText(u"payment_details.metadata.debit_account");
    }
    return {};
}

// Without a party the bare label is enough. With one, the localized pattern decides the order of
// the two names: for town and creditor, the creditor label replaces ${PARTY} and the town label
// replaces ${FIELD}, wherever the translation places them.
QString orderabilityFieldName(const PaymentOrderability::Refusal &refusal)
{
    const QString field = orderabilityFieldLabel(refusal.field);
    if (refusal.party == PaymentOrderability::Party::none)
        return field;
    return orderabilityText(u"payments.export.field_of_party")
        .replace(u"${PARTY}"_s, orderabilityPartyLabel(refusal.party))
        .replace(u"${FIELD}"_s, field);
}

// Replacing a placeholder that a text lacks changes nothing, so one helper serves messages that
// use different subsets of the four. A limit of 1000 appears as "1000", since QString::number adds
// no group separators. The detail goes in last, so anything in it that looks like another
// placeholder stays as it is.
QString orderabilityRefusalText(const char16_t *key, const PaymentOrderability::Refusal &refusal)
{
    return orderabilityText(key)
        .replace(u"${FIELD}"_s, orderabilityFieldName(refusal))
        .replace(u"${LIMIT}"_s, QString::number(refusal.limit))
        .replace(u"${WIDTH}"_s, QString::number(refusal.width))
        .replace(u"${VALUE}"_s, refusal.detail);
}

} // namespace

QString describePaymentOrderabilityRefusal(const PaymentOrderability::Refusal &refusal)
{
    using Reason = PaymentOrderability::Reason;
    // Every reason has its own case and there is no default. A new reason needs a case here, or
    // its message is empty.
    switch (refusal.reason) {
    case Reason::notAccepted:
        return orderabilityRefusalText(u"payments.export.reason.field_not_accepted", refusal);
    case Reason::tooLong:
        return orderabilityRefusalText(u"payments.export.reason.field_too_long", refusal);
    case Reason::tooManyLines:
        return orderabilityRefusalText(u"payments.export.reason.message_lines", refusal);
    case Reason::missing:
        return orderabilityRefusalText(u"payments.export.reason.field_missing", refusal);
    case Reason::notCountryCode:
        return orderabilityRefusalText(u"payments.export.reason.country_code", refusal);
    case Reason::accountNotInRecord:
        return orderabilityRefusalText(u"payments.export.reason.account_not_in_record", refusal);
    // This text is returned without substitution, so a placeholder in its translation would be
    // shown literally. The same holds for the other cases that call orderabilityText alone.
    case Reason::noRecord:
        return orderabilityText(u"payments.export.reason.no_record");
    case Reason::currencyNotInRecord:
        return orderabilityRefusalText(u"payments.export.reason.currency_not_in_record", refusal);
    case Reason::sepaNotInEuro:
        return orderabilityRefusalText(u"payments.export.reason.sepa_euro", refusal);
    // The detail decides between two messages: empty selects the one that names no region,
    // otherwise it is passed to regionName first. The shared helper would insert the raw detail
    // instead.
    case Reason::notInSEPA:
        if (refusal.detail.isEmpty())
            return orderabilityText(u"payments.export.reason.sepa_bank_country");
        return orderabilityText(u"payments.export.reason.not_sepa")
            .replace(u"${VALUE}"_s, regionName(refusal.detail));
    case Reason::endToEndIDTooLong:
        return orderabilityText(u"payments.export.reason.end_to_end_id");
    case Reason::referenceNotInDTA:
        return orderabilityText(u"payments.export.reason.qr_reference_dta");
    case Reason::dateInPast:
        return orderabilityText(u"create_payments.error.execution_date_in_past");
    case Reason::weekendDate:
        // The words the form uses for the same date.
        return LocalizedStrings::lookup(
            PaymentValidator::messageKey(PaymentValidator::Error::weekendDate));
    // The detail is the last part of a string key: a detail of "x" looks up "holiday.x". When it
    // is empty the name is left blank, which avoids a lookup of the incomplete key "holiday.".
    case Reason::bankHoliday:
        return LocalizedStrings::formatValue(
            u"payments_details.bank_holiday_warning"_s,
            refusal.detail.isEmpty() ? QString()
                                     : LocalizedStrings::lookup(u"holiday."_s + refusal.detail));
    // The limit is passed on as a number, leaving its wording to formatInt; the same goes for the
    // horizon below.
    case Reason::beyondAllowedDays:
        return LocalizedStrings::formatInt(u"payments_details.bank_allowed_days"_s, refusal.limit);
    case Reason::beyondHorizon:
        return LocalizedStrings::formatInt(u"payments_details.execution_date_horizon"_s,
                                           refusal.limit);
    }
    return {};
}

} // namespace tarnwick
