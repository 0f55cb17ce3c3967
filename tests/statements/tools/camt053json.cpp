/*
 * Converts the reader's result for a bank statement document into a QJsonObject tree that leaves
 * out almost everything without a value. Control runs from camt053Json through a set of json
 * overloads, from statements to entries, transactions, and their parties, agents and remittance
 * data. The put overloads decide what is written: an empty text, object or array, or a disengaged
 * optional, adds no key. Since child objects are finished before they are handed to put, a branch
 * with no values at all disappears as a whole. The few direct insert calls mark keys that skip
 * this filter. No state is shared between functions.
 */
#include "camt053json.h"

#include <QJsonArray>

#include <type_traits>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

// A null and an empty QString both count as empty, so an element that was present without text and
// one that was absent give the same JSON.
void put(QJsonObject &object, const QString &key, const QString &text)
{
    if (!text.isEmpty())
        object.insert(key, text);
}

// The value goes in as it stands at the call, so a nested object must be complete first; keys
// added to it afterwards would not show up in the parent. An amount with neither number nor
// currency arrives here as {} and its key is left out.
void put(QJsonObject &object, const QString &key, const QJsonObject &value)
{
    if (!value.isEmpty())
        object.insert(key, value);
}

// Only the number of elements counts: an array such as [{}] is not empty and is written.
void put(QJsonObject &object, const QString &key, const QJsonArray &value)
{
    if (!value.isEmpty())
        object.insert(key, value);
}

// The optional must be tested before it is dereferenced; a disengaged one has no value for
// rawValue to translate.
void put(QJsonObject &object, const QString &key, std::optional<CreditDebitType> type)
{
    if (type)
        object.insert(key, rawValue(*type));
}

// The filter looks only at whether the optional is engaged. Milliseconds are always printed, so a
// time of 12:30:00 comes out ending in 12:30:00.000, and expected values have to carry those three
// digits.
void put(QJsonObject &object, const QString &key, const std::optional<QDateTime> &date)
{
    if (date)
        object.insert(key, date->toString(Qt::ISODateWithMs));
}

// Each item yields exactly one element, even when convert returns {}. Three items with an empty
// second one give [a, {}, c], so positions in the JSON match positions in the list, and the result
// is empty only for an empty list.
template<typename T, typename Convert>
QJsonArray array(const QList<T> &items, Convert convert)
{
    QJsonArray result;
    for (const T &item : items)
        result.append(convert(item));
    return result;
}

// Single lines are not filtered the way put filters a text: the list "a", "" becomes ["a", ""].
// The key vanishes only if the list has no lines at all.
QJsonArray texts(const QList<QString> &lines)
{
    return array(lines, [](const QString &line) { return QJsonValue(line); });
}

// The number is written as text, since put has no overload for numbers. Going through a double
// would lose the notation: "10.50" has to stay "10.50" and not turn into 10.5.
QJsonObject json(const Camt053Amount &amount)
{
    QJsonObject object;
    put(object, u"numberString"_s, amount.numberString);
    put(object, u"currency"_s, amount.currency);
    return object;
}

// Neither field excludes the other here. If both are filled, both are written; if neither is, the
// result is {} and a caller using put drops the key.
QJsonObject json(const Camt053CodeOrProprietary &code)
{
    QJsonObject object;
    put(object, u"code"_s, code.code);
    put(object, u"proprietary"_s, code.proprietary);
    return object;
}

QJsonObject json(const Camt053PostalAddress &address)
{
    QJsonObject object;
    put(object, u"type"_s, address.type);
    put(object, u"departament"_s, address.departament);
    put(object, u"subDepartament"_s, address.subDepartament);
    put(object, u"street"_s, address.street);
    put(object, u"buildingNumber"_s, address.buildingNumber);
    put(object, u"postalCode"_s, address.postalCode);
    put(object, u"town"_s, address.town);
    put(object, u"countrySubdivision"_s, address.countrySubdivision);
    put(object, u"country"_s, address.country);
    put(object, u"addressLines"_s, texts(address.addressLines));
    // The details are a record of their own but are written into the same flat object as the
    // fields above. Their keys must therefore differ from those already used, because insert
    // replaces the value of an existing key.
    const Camt053AddressDetails &details = address.details;
    put(object, u"careOf"_s, details.careOf);
    put(object, u"buildingName"_s, details.buildingName);
    put(object, u"floor"_s, details.floor);
    put(object, u"unitNumber"_s, details.unitNumber);
    put(object, u"postBox"_s, details.postBox);
    put(object, u"room"_s, details.room);
    put(object, u"townLocationName"_s, details.townLocationName);
    put(object, u"districtName"_s, details.districtName);
    return object;
}

// Serves the organisation's and the person's lists alike. An identification without any value
// still takes its place in the array as {}, which keeps the count of entries visible.
QJsonArray json(const QList<Camt053GenericIdentification> &identifications)
{
    return array(identifications, [](const Camt053GenericIdentification &identification) {
        QJsonObject object;
        put(object, u"id"_s, identification.id);
        put(object, u"schemeName"_s, json(identification.schemeName));
        put(object, u"issuer"_s, identification.issuer);
        return object;
    });
}

QJsonObject json(const Camt053PartyIdentification &id)
{
    QJsonObject organisation;
    put(organisation, u"anyBIC"_s, id.organisation.anyBIC);
    put(organisation, u"lei"_s, id.organisation.lei);
    put(organisation, u"others"_s, json(id.organisation.others));
    const Camt053DateAndPlaceOfBirth &birth = id.person.dateAndPlaceOfBirth;
    // Built from the inside out: birthObject, then person, then the outer object. With no birth
    // data and no other identifications, birthObject is {}, so person stays {} and the key
    // "person" is never written.
    QJsonObject birthObject;
    put(birthObject, u"birthDate"_s, birth.birthDate);
    put(birthObject, u"provinceOfBirth"_s, birth.provinceOfBirth);
    put(birthObject, u"cityOfBirth"_s, birth.cityOfBirth);
    put(birthObject, u"countryOfBirth"_s, birth.countryOfBirth);
    QJsonObject person;
    put(person, u"dateAndPlaceOfBirth"_s, birthObject);
    put(person, u"others"_s, json(id.person.others));
    QJsonObject object;
    put(object, u"organisation"_s, organisation);
    put(object, u"person"_s, person);
    return object;
}

QJsonObject json(const Camt053ContactDetails &contact)
{
    QJsonObject object;
    put(object, u"namePrefix"_s, contact.namePrefix);
    put(object, u"name"_s, contact.name);
    put(object, u"phoneNumber"_s, contact.phoneNumber);
    put(object, u"mobileNumber"_s, contact.mobileNumber);
    put(object, u"faxNumber"_s, contact.faxNumber);
    put(object, u"emailAddress"_s, contact.emailAddress);
    put(object, u"other"_s, contact.other);
    return object;
}

// Has to stand above partyJson, which calls it for the bank. Inside a template, an unqualified
// call finds functions declared before the template, plus those in the namespaces of the
// argument's type; a definition further down in this namespace is not enough by itself.
QJsonObject json(const Camt053PartyAgent &agent);

// Works for each record type that offers name, address, id, countryOfResidence and contactDetails,
// with the address, id and contact details reached through get(). One body keeps the JSON of all
// party kinds in the same shape.
template<typename Party>
QJsonObject partyJson(const Party &party)
{
    QJsonObject object;
    put(object, u"name"_s, party.name);
    put(object, u"address"_s, json(party.address.get()));
    put(object, u"id"_s, json(party.id.get()));
    put(object, u"countryOfResidence"_s, party.countryOfResidence);
    put(object, u"contactDetails"_s, json(party.contactDetails.get()));
    // For any other Party type this branch is discarded without being instantiated, so such a type
    // need not have a bank member. The comparison is exact: a class derived from Camt053Party
    // would not get the key.
    if constexpr (std::is_same_v<Party, Camt053Party>)
        put(object, u"bank"_s, json(party.bank.get()));
    return object;
}

// For a wrapped party this overload is the more specialised one and is chosen over the general
// template. Unwrapping first matters for the bank as well: the type check there must see the inner
// Party, not Camt053Rare<Party>.
template<typename Party>
QJsonObject partyJson(const Camt053Rare<Party> &party)
{
    return partyJson(party.get());
}

QJsonObject json(const Camt053Identification &id)
{
    QJsonObject object;
    put(object, u"iban"_s, id.iban);
    put(object, u"other"_s, id.other);
    return object;
}

QJsonObject json(const Camt053RelatedParties &parties)
{
    QJsonObject object;
    // Only the address of the initiating party is written, and its fields sit directly under this
    // key without an "address" level in between.
    put(object, u"initiatingParty"_s, json(parties.initiatingParty->address));
    put(object, u"debtor"_s, partyJson(parties.debtor));
    put(object, u"debtorAccount"_s, json(parties.debtorAccount->id));
    put(object, u"ultimateDebtor"_s, partyJson(parties.ultimateDebtor));
    put(object, u"creditor"_s, partyJson(parties.creditor));
    // The account's name joins the keys of its identification, giving for example {"iban": ...,
    // "name": ...}. It must be added before the object goes into the parent; an account known by
    // name alone is still shown.
    QJsonObject creditorAccount = json(parties.creditorAccount->id);
    put(creditorAccount, u"name"_s, parties.creditorAccount->name);
    put(object, u"creditorAccount"_s, creditorAccount);
    put(object, u"ultimateCreditor"_s, partyJson(parties.ultimateCreditor));
    QJsonObject proprietary;
    put(proprietary, u"type"_s, parties.proprietary->type);
    put(proprietary, u"party"_s, partyJson(parties.proprietary->party));
    put(object, u"proprietary"_s, proprietary);
    return object;
}

QJsonObject json(const Camt053PartyAgent &agent)
{
    // The institutionID level is skipped in the output: bicfi and clearingSystemID appear directly
    // in the agent's object.
    const Camt053FinancialInstitutionID &institution = agent.institutionID;
    QJsonObject clearing;
    put(clearing, u"name"_s, institution.clearingSystemID.name);
    put(clearing, u"address"_s, json(institution.clearingSystemID.address));
    put(clearing, u"other"_s, institution.clearingSystemID.other);
    put(clearing, u"clearingSystem"_s, json(institution.clearingSystemID.clearingSystem));
    put(clearing, u"memberID"_s, institution.clearingSystemID.memberID);
    QJsonObject object;
    put(object, u"bicfi"_s, institution.bicfi);
    put(object, u"clearingSystemID"_s, clearing);
    return object;
}

// The key belongs to the slot, not to the order of the filled agents. If only the second
// intermediary has data, the result holds intermediaryAgent2 alone and nothing moves up to
// intermediaryAgent.
QJsonObject json(const Camt053RelatedAgents &agents)
{
    QJsonObject object;
    put(object, u"debtorAgent"_s, json(agents.debtorAgent));
    put(object, u"creditorAgent"_s, json(agents.creditorAgent));
    put(object, u"intermediaryAgent"_s, json(agents.intermediaryAgent));
    put(object, u"intermediaryAgent2"_s, json(agents.intermediaryAgent2));
    put(object, u"intermediaryAgent3"_s, json(agents.intermediaryAgent3));
    return object;
}

// Amount and rate are filtered separately, so an amount without any rate data gives just
// {"amount": {...}}.
QJsonObject json(const Camt053ExchangeAmount &amount)
{
    QJsonObject rate;
    put(rate, u"sourceCurrency"_s, amount.exchangeRate.sourceCurrency);
    put(rate, u"targetCurrency"_s, amount.exchangeRate.targetCurrency);
    put(rate, u"rate"_s, amount.exchangeRate.rate);
    QJsonObject object;
    put(object, u"amount"_s, json(amount.amount));
    put(object, u"exchangeRate"_s, rate);
    return object;
}

QJsonObject json(const Camt053AmountDetails &details)
{
    QJsonObject object;
    put(object, u"instructedAmouont"_s, json(details.instructedAmouont));
    put(object, u"transactionAmount"_s, json(details.transactionAmount));
    put(object, u"counterValueAmount"_s, json(details.counterValueAmount));
    return object;
}

// A value deep inside keeps its parents alive. If only the family's subcode is set, to "X", the
// result is {"domain": {"family": {"subcode": "X"}}}, with no code keys and no proprietary object.
QJsonObject json(const Camt053BankTransactionCode &code)
{
    const Camt053Domain &domain = code.domain;
    QJsonObject family;
    put(family, u"code"_s, domain.family.code);
    put(family, u"subcode"_s, domain.family.subcode);
    QJsonObject domainObject;
    put(domainObject, u"code"_s, domain.code);
    put(domainObject, u"family"_s, family);
    QJsonObject proprietary;
    put(proprietary, u"code"_s, code.proprietary.code);
    put(proprietary, u"issuer"_s, code.proprietary.issuer);
    QJsonObject object;
    put(object, u"domain"_s, domainObject);
    put(object, u"proprietary"_s, proprietary);
    return object;
}

QJsonObject json(const Camt053Tax &tax)
{
    QJsonObject object;
    put(object, u"id"_s, tax.id);
    put(object, u"rate"_s, tax.rate);
    put(object, u"amount"_s, json(tax.amount));
    return object;
}

QJsonObject json(const Camt053Charges &charges)
{
    QJsonObject object;
    put(object, u"totalChargesAndTaxAmount"_s, charges.totalChargesAndTaxAmount);
    // Records are never merged or dropped, so the array has as many elements as there are charge
    // records, in the same order.
    put(object, u"records"_s, array(charges.records, [](const Camt053ChargesRecord &record) {
            QJsonObject item;
            put(item, u"amount"_s, json(record.amount));
            put(item, u"creditDebitType"_s, record.creditDebitType);
            put(item, u"chargeIncludedIndicator"_s, record.chargeIncludedIndicator);
            put(item, u"bearer"_s, record.bearer);
            put(item, u"tax"_s, json(record.tax));
            return item;
        }));
    return object;
}

QJsonArray json(const QList<Camt053TypedAmount> &amounts)
{
    return array(amounts, [](const Camt053TypedAmount &amount) {
        QJsonObject object;
        put(object, u"type"_s, json(amount.type));
        put(object, u"amount"_s, json(amount.amount));
        return object;
    });
}

QJsonObject json(const Camt053ReferredDocumentAmount &amount)
{
    QJsonObject object;
    put(object, u"duePayable"_s, json(amount.duePayable));
    put(object, u"discountsApplied"_s, json(amount.discountsApplied));
    put(object, u"creditNote"_s, json(amount.creditNote));
    put(object, u"taxes"_s, json(amount.taxes));
    // Adjustments need a conversion of their own because they carry an indicator, a reason and a
    // text besides the amount, unlike the typed amount lists around them.
    put(object, u"adjustments"_s,
        array(amount.adjustments, [](const Camt053DocumentAdjustment &adjustment) {
            QJsonObject item;
            put(item, u"amount"_s, json(adjustment.amount));
            put(item, u"creditDebitIndicator"_s, adjustment.creditDebitIndicator);
            put(item, u"reason"_s, adjustment.reason);
            put(item, u"addInfo"_s, adjustment.addInfo);
            return item;
        }));
    put(object, u"remitted"_s, json(amount.remitted));
    put(object, u"amountsAndTypes"_s, json(amount.amountsAndTypes));
    return object;
}

QJsonObject json(const Camt053RefDocInfo &info)
{
    QJsonObject document;
    // Takes the code out of the type record, so its keys stand directly under "type" without a
    // further "code" object around them.
    put(document, u"type"_s, json(info.type.code));
    put(document, u"number"_s, info.number);
    put(document, u"date"_s, info.date);
    put(document, u"dateType"_s, json(info.dateType));
    put(document, u"typedDate"_s, info.typedDate);
    put(document, u"issuer"_s, info.issuer);
    return document;
}

/// The items of a list after the first, which its record's own field shows.
template<typename T, typename Convert>
QJsonArray moreThanFirst(const QList<T> &items, Convert convert)
{
    // The size test is needed because sliced(1) requires at least one item; on an empty list the
    // position would be out of range. Lists of zero or one item give [], which put then drops,
    // while [a, b, c] gives [b, c].
    return array(items.size() > 1 ? items.sliced(1) : QList<T>(), convert);
}

QJsonObject json(const Camt053Structured &structured)
{
    QJsonObject creditor;
    put(creditor, u"type"_s, json(structured.creditor.type.code));
    put(creditor, u"issuer"_s, structured.creditor.issuer);
    put(creditor, u"reference"_s, structured.creditor.reference);
    QJsonObject structuredObject;
    put(structuredObject, u"docInfo"_s, json(structured.docInfo));
    // With one document this key is absent; with three it holds the second and third. The lambda
    // is needed because json names a set of overloads, from which the template could not deduce
    // the type of Convert.
    put(structuredObject, u"moreDocuments"_s,
        moreThanFirst(structured.documents,
                      [](const Camt053RefDocInfo &info) { return json(info); }));
    put(structuredObject, u"amount"_s, json(structured.amount));
    put(structuredObject, u"creditor"_s, creditor);
    put(structuredObject, u"invoicer"_s, partyJson(structured.invoicer.get()));
    put(structuredObject, u"invoicee"_s, partyJson(structured.invoicee.get()));
    put(structuredObject, u"addInfo"_s, structured.addInfo);
    put(structuredObject, u"moreAddInfo"_s,
        moreThanFirst(structured.addInfoLines,
                      [](const QString &line) { return QJsonValue(line); }));
    return structuredObject;
}

QJsonObject json(const Camt053RemittanceInformation &remittance)
{
    QJsonObject object;
    put(object, u"structured"_s, json(remittance.structured));
    // Each further block goes through the same overload as the first, so it has the same shape,
    // including moreDocuments and moreAddInfo of its own.
    put(object, u"moreStructured"_s,
        moreThanFirst(remittance.structuredBlocks,
                      [](const Camt053Structured &block) { return json(block); }));
    put(object, u"unstructured"_s, texts(remittance.unstructured));
    return object;
}

// The code of the reason and the address of the originator are lifted one level, directly under
// "reason" and "originator". addInfo is an array of lines here, so even a single line comes out as
// ["..."].
QJsonObject json(const Camt053ReturnInfo &info)
{
    QJsonObject object;
    put(object, u"originalBankTransactionCode"_s, json(info.originalBankTransactionCode));
    put(object, u"reason"_s, json(info.reason.code));
    put(object, u"originator"_s, json(info.originator.address));
    put(object, u"addInfo"_s, texts(info.addInfo));
    return object;
}

QJsonObject json(const Camt053References &references)
{
    QJsonObject object;
    put(object, u"messageID"_s, references.messageID);
    put(object, u"accountServiceReference"_s, references.accountServiceReference);
    put(object, u"paymentInformationID"_s, references.paymentInformationID);
    put(object, u"instructionID"_s, references.instructionID);
    put(object, u"endToEndID"_s, references.endToEndID);
    put(object, u"transactionID"_s, references.transactionID);
    put(object, u"mandateID"_s, references.mandateID);
    put(object, u"clearingSystemReference"_s, references.clearingSystemReference);
    put(object, u"uetr"_s, references.uetr);
    // A list of type and reference pairs rather than an object keyed by type, so two references of
    // the same type both survive.
    put(object, u"proprietary"_s,
        array(references.proprietary, [](const Camt053ProprietaryReference &reference) {
            QJsonObject item;
            put(item, u"type"_s, reference.type);
            put(item, u"reference"_s, reference.reference);
            return item;
        }));
    return object;
}

QJsonObject json(const Camt053RelatedPrice &price)
{
    // The deal price is collected on its own first, so a price with only proprietary entries shows
    // no dealPrice key.
    QJsonObject deal;
    put(deal, u"yielded"_s, price.dealPrice.yielded);
    put(deal, u"valueType"_s, price.dealPrice.valueType);
    put(deal, u"rate"_s, price.dealPrice.rate);
    put(deal, u"amount"_s, json(price.dealPrice.amount));
    QJsonObject object;
    put(object, u"dealPrice"_s, deal);
    put(object, u"proprietary"_s,
        array(price.proprietary, [](const Camt053ProprietaryPrice &proprietary) {
            QJsonObject item;
            put(item, u"type"_s, proprietary.type);
            put(item, u"price"_s, json(proprietary.price));
            return item;
        }));
    return object;
}

QJsonObject json(const Camt053TransactionDetails &transaction)
{
    // Purpose and related dates are read through -> without a test for absence, so this relies on
    // the access giving a readable record even if the document had none. Its fields are then empty
    // and put leaves out the key.
    QJsonObject purpose;
    put(purpose, u"code"_s, transaction.purpose->code);
    put(purpose, u"proprietary"_s, transaction.purpose->proprietary);
    QJsonObject dates;
    put(dates, u"acceptanceDateTime"_s, transaction.relatedDates->acceptanceDateTime);
    put(dates, u"interbankDate"_s, transaction.relatedDates->interbankDate);

    QJsonObject object;
    put(object, u"references"_s, json(transaction.references));
    put(object, u"amount"_s, json(transaction.amount));
    put(object, u"creditDebitType"_s, transaction.creditDebitType);
    put(object, u"amountDetails"_s, json(transaction.amountDetails));
    put(object, u"bankTransactionCode"_s, json(transaction.bankTransactionCode));
    put(object, u"charges"_s, json(transaction.charges));
    put(object, u"relatedParties"_s, json(transaction.relatedParties));
    put(object, u"relatedAgents"_s, json(transaction.relatedAgents));
    put(object, u"purpose"_s, purpose);
    put(object, u"remittanceInfo"_s, json(transaction.remittanceInfo));
    put(object, u"relatedDates"_s, dates);
    put(object, u"relatedPrice"_s, json(transaction.relatedPrice));
    put(object, u"returnInfo"_s, json(transaction.returnInfo));
    put(object, u"addInfo"_s, transaction.addInfo);
    return object;
}

QJsonObject json(const Camt053Entity &entry)
{
    QJsonObject indicator;
    put(indicator, u"messageNameID"_s, entry.addInfoIndicator->messageNameID);
    put(indicator, u"messageID"_s, entry.addInfoIndicator->messageID);
    QJsonObject object;
    put(object, u"reference"_s, entry.reference);
    put(object, u"amount"_s, json(entry.amount));
    put(object, u"creditDebitIndicator"_s, entry.creditDebitIndicator);
    // The flag bypasses put, which has no overload for a bool. It is written only as true; a flag
    // that tests false leaves no key, in line with how empty fields are treated.
    if (entry.reversalIndicator)
        object.insert(u"reversalIndicator"_s, true);
    put(object, u"status"_s, json(entry.status));
    put(object, u"bookingDate"_s, entry.bookingDate);
    put(object, u"valueDate"_s, entry.valueDate);
    put(object, u"accountServiceReference"_s, entry.accountServiceReference);
    put(object, u"bankTransactionCode"_s, json(entry.bankTransactionCode));
    put(object, u"addInfoIndicator"_s, indicator);
    put(object, u"amountDetails"_s, json(entry.amountDetails.get()));
    put(object, u"charges"_s, json(entry.charges));
    put(object, u"details"_s, array(entry.details, [](const Camt053EntryDetails &details) {
            const Camt053BatchDetails &batch = details.batch;
            QJsonObject batchObject;
            put(batchObject, u"messageID"_s, batch.messageID);
            put(batchObject, u"paymentID"_s, batch.paymentID);
            put(batchObject, u"numberOfTransactions"_s, batch.numberOfTransactions);
            put(batchObject, u"totalAmount"_s, batch.totalAmount);
            put(batchObject, u"creditDebitIndicator"_s, batch.creditDebitIndicator);
            // The batch may be dropped, but transactions is inserted directly and so is present in
            // every item. A details block with no content at all reads {"transactions": []}.
            QJsonObject item;
            put(item, u"batch"_s, batchObject);
            // Every transaction, which includes the first one (`transactionDetails()`).
            item.insert(u"transactions"_s,
                        array(details.transactions,
                              [](const Camt053TransactionDetails &t) { return json(t); }));
            return item;
        }));
    put(object, u"addInfo"_s, entry.addInfo);
    return object;
}

QJsonObject json(const Camt053Statement &statement)
{
    // Owner, account and period are filled completely before the statement's object takes them
    // over, and each one vanishes if none of its fields has a value.
    QJsonObject owner;
    put(owner, u"name"_s, statement.account.owner->name);
    put(owner, u"address"_s, json(statement.account.owner->address));
    QJsonObject account;
    put(account, u"id"_s, json(statement.account.id));
    put(account, u"currency"_s, statement.account.currency);
    put(account, u"owner"_s, owner);
    put(account, u"servicer"_s, json(*statement.account.servicer));
    QJsonObject period;
    put(period, u"from"_s, statement.period->from);
    put(period, u"to"_s, statement.period->to);
    QJsonObject object;
    put(object, u"id"_s, statement.id);
    put(object, u"creationDateTime"_s, statement.creationDateTime);
    put(object, u"electronicSequenceNumber"_s, statement.electronicSequenceNumber);
    put(object, u"legalSequenceNumber"_s, statement.legalSequenceNumber);
    put(object, u"period"_s, period);
    put(object, u"account"_s, account);
    // Inserted directly, as are the entities below, so both keys exist in every statement. A
    // statement without balances shows "balances": [], which tells a comparison that the list was
    // empty rather than omitted.
    object.insert(u"balances"_s, array(statement.balances, [](const Camt053Balance &balance) {
                      QJsonObject item;
                      put(item, u"typeCode"_s, json(balance.typeCode));
                      put(item, u"amount"_s, json(balance.amount));
                      put(item, u"type"_s, balance.type);
                      put(item, u"date"_s, balance.date);
                      return item;
                  }));
    object.insert(u"entities"_s, array(statement.entities,
                                       [](const Camt053Entity &entry) { return json(entry); }));
    return object;
}

// The names are part of the JSON and are spelled out by hand, so renaming an enumerator does not
// change the output by itself. Without a default label, compilers that check switches over enums
// can warn when a new code has no case.
QString codeName(Camt053Reader::Error::Code code)
{
    using Code = Camt053Reader::Error::Code;
    switch (code) {
    case Code::unreadable:
        return u"unreadable"_s;
    case Code::malformedXML:
        return u"malformedXML"_s;
    case Code::truncated:
        return u"truncated"_s;
    case Code::invalidEncoding:
        return u"invalidEncoding"_s;
    case Code::noStatementMessage:
        return u"noStatementMessage"_s;
    case Code::unsupportedVersion:
        return u"unsupportedVersion"_s;
    case Code::documentTypeDeclaration:
        return u"documentTypeDeclaration"_s;
    case Code::limitExceeded:
        return u"limitExceeded"_s;
    case Code::unexpectedElement:
        return u"unexpectedElement"_s;
    }
    // Reached only for a value that matches no case. The null string it returns is still inserted
    // by camt053Json, where it shows up as "code": "".
    return {};
}

} // namespace

QJsonObject camt053Json(const Camt053Reader::Result &result)
{
    QJsonObject object;
    // Written whether or not there was an error, so whatever statements the result holds appear
    // next to the error. With none, the key is still there as [].
    object.insert(u"statements"_s,
                  array(result.statement.statements,
                        [](const Camt053Statement &statement) { return json(statement); }));
    // The key "error" exists exactly when the result carries an error. Its four fields go in with
    // insert, so all of them are present even if the message is empty.
    if (result.error) {
        QJsonObject error;
        error.insert(u"code"_s, codeName(result.error->code));
        error.insert(u"line"_s, result.error->line);
        error.insert(u"column"_s, result.error->column);
        error.insert(u"message"_s, result.error->message);
        object.insert(u"error"_s, error);
    }
    return object;
}

} // namespace tarnwick::test
