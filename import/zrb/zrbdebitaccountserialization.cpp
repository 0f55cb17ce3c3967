#include "zrbdebitaccountserialization.h"

#include "zrbconversion.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <rules/debitaccountviewmodel.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanvalidator.h>
#include <rules/masterdatacontext.h>
#include <rules/streetparser.h>
#include <yorvel/qzaccounttype.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

const QStringList &ZRBDebitAccountSerialization::keyNames()
{
    static const QStringList names = {u"konto"_s,    u"bc"_s,       u"ort"_s,
                                      u"PLZ"_s,      u"waehrung"_s, u"bezeichner"_s,
                                      u"adresse1"_s, u"adresse2"_s, u"adresse3"_s};
    return names;
}

ZRBDebitAccountSerialization::ZRBDebitAccountSerialization(platform::ObjectContext &context,
                                                           const DebitAccountValidator &validator)
    : m_context(context)
    , m_validator(validator)
{}

ZRBDebitAccountSerialization::Answer
ZRBDebitAccountSerialization::debitAccount(const CBFReader::Row &row, int recordNumber)
{
    DebitAccount *account = DebitAccount::create(m_context);
    account->setName(row.text(Keys::name));
    account->setEbankingBrowser(QString());
    account->setEbankingURL(QString());
    account->setAccountingDebitID(QString());

    OldVersionDebitData *oldData = OldVersionDebitData::create(m_context);
    oldData->setAccountID(row.text(Keys::number));
    oldData->setClearingID(row.text(Keys::bc));
    oldData->setRawFormat(qint32(yorvel::QZAccountType::bank));
    oldData->setExportTemplate(QString());
    account->setOldVersionData(oldData);

    if (const auto number = row.text(Keys::number)) {
        const IBANValidator validator({u"CH"_s, u"LI"_s},
                                      ExternalDataIBANFormatsProvider::shared());
        if (validator.isValid(*number))
            account->setNumber(*number);
    }
    if (const auto currency = row.text(Keys::currency))
        account->setCurrency(currency->toUpper());
    account->setIsDefault(recordNumber == 0);
    account->setStorageLocation(QString());
    account->setIsActive(true);
    account->setFileTemplate(account->name().value_or(QString()) +
                             u" ${YEAR}-${MONTH}-${DAY}.xml"_s);
    account->setRawFormat(qint32(DebitAccountFormat::iso));

    Address *address = account->address();
    if (!address) {
        address = Address::insertNew(m_context);
        account->setAddress(address);
    }
    // Kept whole: a text longer than the bank file takes is shown in the review and the form,
    // not cut without a word.
    address->setName(row.text(Keys::address1));
    address->setCity(row.text(Keys::city));
    QString streetLine = row.text(Keys::address2).value_or(QString());
    if (!streetLine.isEmpty())
        streetLine += u' ';
    streetLine += row.text(Keys::address3).value_or(QString());
    const StreetParser street(streetLine);
    address->setStreet(street.street());
    address->setBuildingNo(street.buildingNo());
    address->setPostalCode(row.text(Keys::zip));
    address->setCountryCode(countryForPostalCode(address->postalCode()));

    DebitAccountValidator::Errors errors;
    {
        DebitAccountViewModel model(account, &m_context);
        errors = m_validator.validate(model, DebitAccountValidator::all());
    }
    if (errors.empty())
        account->setIsDone(true);
    return {account, errors};
}

} // namespace tarnwick
