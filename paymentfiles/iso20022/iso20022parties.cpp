/*
 * Builds the XML of parties, postal addresses, identifications and accounts from the stored data.
 * A party draws on the address and identification writers and passes an address failure on
 * unchanged; the account writer stands alone and is used for the accounts of a payment block.
 * Stored text is sanitised before it is tested or measured, so the checks see what the file would
 * hold. The writers keep no state, and a failure drops the element begun so far, so a caller
 * receives either a finished element or an error.
 */
#include "iso20022parties.h"

#include <rules/iso20022rules.h>
#include <rules/paymentcheckvalues.h>
#include <rules/paymenttext.h>

#include <model/address.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = ISO20022SerializationError;

// The space goes in only between two filled parts: a street without a building number ends without
// a blank, and two empty parts stay empty, so that the caller can leave the line out.
QString joined(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + u' ' + second;
}

// Street, postal code and town are sanitised and then measured: a part longer than its limit is
// refused, not cut. A limit of zero is none.
std::optional<QString> fitted(const std::optional<QString> &text, qsizetype length)
{
    // An absent text is treated as an empty one, so an empty optional coming back means only "too
    // long".
    QString written = sanitizedPaymentText(text.value_or(QString()));
    if (length > 0 && characterCount(written) > length)
        return std::nullopt;
    return written;
}

} // namespace

platform::Expected<XMLElement, Error>
ISO20022Serialization::User::serialize(const Model &model) const
{
    const PaymentUser &party = model.information;
    // An empty "Nm" breaks the schema, so a name that sanitises to nothing counts as none.
    const QString name = sanitizedPaymentText(party.name.value_or(QString()));
    // An identification alone is enough: such a party is written without "Nm".
    if (name.isEmpty() && !party.identification)
        return platform::Unexpected(Error::notExistUserNameAndIdentification);
    // The limit applies to the sanitised name: 70 characters pass, 71 are refused rather than cut.
    if (characterCount(name) > 70)
        return platform::Unexpected(Error::addressTooLong);

    XMLElement element(model.key);
    if (!name.isEmpty())
        element.append(u"Nm"_s, name);
    if (party.address) {
        // The address is refused here if a street, postal code or town is absent, even though the
        // address writer could leave it out. `creditorOf` goes along so that a missing country can
        // still be found.
        auto address = PostalAddress().serialize(
            *party.address, party.structuredAddress, party.addressLimitations,
            PostalAddress::AbsentParts::refused, party.creditorOf);
        if (!address)
            return platform::Unexpected(address.error());
        element.append(std::move(*address));
    }
    if (party.identification)
        element.append(Identification().serialize(*party.identification));
    return element;
}

platform::Expected<XMLElement, Error>
ISO20022Serialization::PostalAddress::serialize(const Address &address, bool structured,
                                                const AddressLimitations &limitations) const
{
    return serialize(address, structured, limitations, AbsentParts::refused);
}

platform::Expected<XMLElement, Error> ISO20022Serialization::PostalAddress::serialize(
    const Address &address, bool structured, const AddressLimitations &limitations,
    AbsentParts absentParts, const BasePayment *creditorOf) const
{
    // Only absence is tested. A street stored as an empty text passes and is later left out of the
    // element.
    if (absentParts == AbsentParts::refused &&
        (!address.street() || !address.postalCode() || !address.city()))
        return platform::Unexpected(Error::incorrectAddress);
    // The country has to be settled before the postal code, which is adapted to it below. A stored
    // code of blanks counts as missing, but a substitute is looked up only for a creditor; without
    // one, the address goes without "Ctry".
    QString stored = address.countryCode().value_or(QString());
    if (creditorOf && stored.trimmed().isEmpty())
        stored = creditorCountryAsSaved(*creditorOf).value_or(QString());
    // "Ctry" takes two capitals and nothing else; any other code would make the file invalid.
    // A region stored under a code of its own goes as its country.
    const QString country = fileCountryCode(stored);
    if (!country.isEmpty() && !isISO20022CountryCode(country))
        return platform::Unexpected(Error::incorrectAddress);
    const std::optional<QString> street = fitted(address.street(), limitations.address);
    // The postal code is measured after its adaptation to the country, so the limit applies to the
    // form that is written.
    const std::optional<QString> postalCode =
        fitted(iso20022PostalCode(address.postalCode(), country), limitations.postalCode);
    const std::optional<QString> city = fitted(address.city(), limitations.city);
    const std::optional<QString> buildingNumber =
        fitted(address.buildingNo(), limitations.buildingNumber);
    // An empty part is a value here and passes; only one over its limit has none.
    if (!street || !postalCode || !city || !buildingNumber)
        return platform::Unexpected(Error::addressTooLong);

    XMLElement element(u"PstlAdr"_s);
    // The schema refuses empty elements of this kind, so a part without text gets none at all.
    const auto appendIfAny = [&element](const QString &name, const QString &text) {
        if (!text.isEmpty())
            element.append(name, text);
    };
    // The schema fixes the order of the children: "Ctry" follows the town in the structured form
    // but precedes the address lines in the other. Changing the order of these calls makes the
    // file invalid.
    if (structured) {
        appendIfAny(u"StrtNm"_s, *street);
        appendIfAny(u"BldgNb"_s, *buildingNumber);
        appendIfAny(u"PstCd"_s, *postalCode);
        appendIfAny(u"TwnNm"_s, *city);
        appendIfAny(u"Ctry"_s, country.toUpper());
    } else {
        appendIfAny(u"Ctry"_s, country.toUpper());
        // An address line takes 70 characters.
        const QString first = joined(*street, *buildingNumber);
        const QString second = joined(*postalCode, *city);
        // Parts within their own limits can still be too long together: a street of 66 characters,
        // the space and a building number of 4 make 71.
        if (characterCount(first) > 70 || characterCount(second) > 70)
            return platform::Unexpected(Error::addressTooLong);
        // With neither street nor building number, the line of postal code and town becomes the
        // only "AdrLine".
        appendIfAny(u"AdrLine"_s, first);
        appendIfAny(u"AdrLine"_s, second);
    }
    return element;
}

XMLElement ISO20022Serialization::Identification::serialize(
    const IdentificationInformation &identification) const
{
    using Kind = IdentificationInformation::Kind;
    const bool isCompany =
        identification.kind == Kind::companyBIC || identification.kind == Kind::companyOther;
    XMLElement element(u"Id"_s);
    // `append` hands back the child inside `element`, so what is added to `holder` below lands in
    // the finished tree.
    XMLElement &holder = element.append(XMLElement(isCompany ? u"OrgId"_s : u"PrvtId"_s));
    // `value(0)` gives an empty text for an empty list, where `at(0)` would be out of range. A BIC
    // or date of birth uses this first text and ignores further ones.
    const QString first = sanitizedPaymentText(identification.texts.value(0));
    switch (identification.kind) {
    case Kind::companyBIC:
        holder.append(u"BICOrBEI"_s, first);
        break;
    case Kind::privateDateOfBirth:
        holder.append(XMLElement(u"DtAndPlcOfBirth"_s)).append(u"BirthDt"_s, first);
        break;
    case Kind::companyOther:
    case Kind::privateOther:
        // Each text gets an "Othr" of its own, in list order, so one party can carry several
        // identifications.
        for (const QString &text : identification.texts)
            holder.append(XMLElement(u"Othr"_s)).append(u"Id"_s, sanitizedPaymentText(text));
        break;
    }
    return element;
}

XMLElement ISO20022Serialization::AccountIdentification::serialize(
    const AccountIdentificationInformation &account) const
{
    XMLElement element(u"Id"_s);
    QString text = sanitizedPaymentText(account.account);
    switch (account.kind) {
    case AccountIdentificationInformation::Kind::iban:
        // IBANs are often stored in groups for reading, while the file takes them unbroken and in
        // capitals: "ch12 3456" becomes "CH123456". The other kind of account keeps its spaces and
        // case, as they may belong to it.
        text.remove(u' ');
        element.append(u"IBAN"_s, text.toUpper());
        break;
    case AccountIdentificationInformation::Kind::other:
        element.append(XMLElement(u"Othr"_s)).append(u"Id"_s, text);
        break;
    }
    return element;
}

} // namespace tarnwick
