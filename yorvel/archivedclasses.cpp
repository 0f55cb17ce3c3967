#include "archivedclasses.h"

#include "accountid.h"
#include "address.h"
#include "bkrecord.h"
#include "bksequence.h"
#include "bkstringlist.h"
#include "clearingid.h"
#include "debitaccount.h"
#include "dtapayments.h"
#include "esraccountid.h"
#include "ezagpayments.h"
#include "iban.h"
#include "payinstruction.h"
#include "postaccountid.h"
#include "recipientkinds.h"
#include "referencenumber.h"
#include "swissiban.h"

#include <platform/keyedarchive/keyeddecoder.h>
#include <platform/keyedarchive/keyedencoder.h>

#include <memory>

using namespace Qt::StringLiterals;
using tarnwick::platform::KeyedClassTable;
using tarnwick::platform::KeyedDecoder;
using tarnwick::platform::KeyedEncoder;

namespace yorvel {

namespace {

template<typename T>
KeyedClassTable::Factory accountIdFactory()
{
    return [](KeyedDecoder &decoder) -> std::any {
        std::shared_ptr<AccountId> account = std::make_shared<T>();
        account->setString(decoder.decodeString(u"String").value_or(QString()));
        return account;
    };
}

QStringList accountIdSuperclasses(const QString &className)
{
    if (className == u"IBAN" || className == u"PostAccountId")
        return {u"AccountId"_s};
    if (className == u"SwissIBAN")
        return {u"IBAN"_s, u"AccountId"_s};
    if (className == u"ESRAccountId")
        return {u"PostAccountId"_s, u"AccountId"_s};
    return {};
}

template<typename T>
KeyedClassTable::Factory decodable()
{
    return [](KeyedDecoder &decoder) -> std::any {
        auto object = std::make_shared<T>();
        object->decode(decoder);
        return object;
    };
}

/// A record of class T, handed to its table as a record.
template<typename T>
KeyedClassTable::Factory record()
{
    return [](KeyedDecoder &decoder) -> std::any {
        std::shared_ptr<BKRecord> object = std::make_shared<T>();
        object->decode(decoder);
        return object;
    };
}

void addDebitAccountClasses(KeyedClassTable &classes)
{
    classes.add(u"DebitAccount"_s, record<DebitAccount>());
}

void addRecipientClasses(KeyedClassTable &classes)
{
    classes.add(u"Recipient"_s, record<Recipient>())
        .add(u"ESRRecipient"_s, record<ESRRecipient>())
        .add(u"ESRecipient"_s, record<ESRecipient>())
        .add(u"EZAG32Recipient"_s, record<EZAG32Recipient>())
        .add(u"EZAG34Recipient"_s, record<EZAG34Recipient>())
        .add(u"CashRecipient"_s, record<CashRecipient>())
        .add(u"ClearingRecipient"_s, record<ClearingRecipient>())
        .add(u"BankInternationalRecipient"_s, record<BankInternationalRecipient>())
        .add(u"IPIRecipient"_s, record<IPIRecipient>());
}

void addPaymentClasses(KeyedClassTable &classes)
{
    classes.add(u"EZAG22Payment"_s, record<EZAG22Payment>())
        .add(u"EZAG24Payment"_s, record<EZAG24Payment>())
        .add(u"EZAG27Payment"_s, record<EZAG27Payment>())
        .add(u"EZAG28Payment"_s, record<EZAG28Payment>())
        .add(u"EZAG32Payment"_s, record<EZAG32Payment>())
        .add(u"EZAG34Payment"_s, record<EZAG34Payment>())
        .add(u"EZAG37Payment"_s, record<EZAG37Payment>())
        .add(u"EZAGIPIPayment"_s, record<EZAGIPIPayment>())
        .add(u"EZAG97TotalRecord"_s, record<EZAG97TotalRecord>())
        .add(u"DTA826Payment"_s, record<DTA826Payment>())
        .add(u"DTA827Payment"_s, record<DTA827Payment>())
        .add(u"DTA827PzPayment"_s, record<DTA827PzPayment>())
        .add(u"DTA827BzPayment"_s, record<DTA827BzPayment>())
        .add(u"DTA830Payment"_s, record<DTA830Payment>())
        .add(u"DTA836Payment"_s, record<DTA836Payment>())
        .add(u"DTA890TotalRecord"_s, record<DTA890TotalRecord>());
}

void addPayInstructionClasses(KeyedClassTable &classes)
{
    classes.add(u"PayInstruction"_s, record<PayInstruction>());
}

} // namespace

void addIdentifierClasses(KeyedClassTable &classes)
{
    classes.add(u"AccountId"_s, accountIdFactory<AccountId>())
        .add(u"IBAN"_s, accountIdFactory<IBAN>())
        .add(u"SwissIBAN"_s, accountIdFactory<SwissIBAN>())
        .add(u"PostAccountId"_s, accountIdFactory<PostAccountId>())
        .add(u"ESRAccountId"_s, accountIdFactory<ESRAccountId>())
        .add(u"ClearingId"_s,
             [](KeyedDecoder &decoder) -> std::any {
                 ClearingId clearing;
                 clearing.setString(decoder.decodeString(u"String").value_or(QString()));
                 return clearing;
             })
        .add(u"ReferenceNumber"_s, [](KeyedDecoder &decoder) -> std::any {
            // The flag first: the value is normalised by the flag it finds.
            ReferenceNumber reference;
            reference.setShortAccountId(decoder.decodeBool(u"ShortAccountId"));
            reference.setStringValue(decoder.decodeString(u"String").value_or(QString()));
            return reference;
        });

    classes
        .addWriter<std::shared_ptr<AccountId>>([](const std::shared_ptr<AccountId> &account,
                                                  KeyedEncoder &encoder) {
            encoder.setClassName(account->className(), accountIdSuperclasses(account->className()));
            encoder.encodeObject(u"String", account->string());
        })
        .addWriter<ClearingId>([](const ClearingId &clearing, KeyedEncoder &encoder) {
            encoder.setClassName(u"ClearingId"_s);
            encoder.encodeObject(u"String", clearing.string());
        })
        .addWriter<ReferenceNumber>([](const ReferenceNumber &reference, KeyedEncoder &encoder) {
            encoder.setClassName(u"ReferenceNumber"_s);
            encoder.encodeBool(u"ShortAccountId", reference.shortAccountId());
            encoder.encodeObject(u"String", reference.stringValue());
        });
}

KeyedClassTable packageMemberClasses(const QString &member)
{
    // Each member allows only the record classes of its own table, besides the values that
    // records hold.
    KeyedClassTable classes;
    classes.addFoundationValues();
    addIdentifierClasses(classes);
    classes.add(u"BKRecord"_s, decodable<BKRecord>())
        .add(u"BKSequence"_s, decodable<BKSequence>())
        .add(u"BKStringList"_s, decodable<BKStringList>())
        .add(u"Address"_s, [](KeyedDecoder &decoder) -> std::any {
            Address address;
            address.decode(decoder);
            return address;
        });
    if (member == u"debitAccounts.data")
        addDebitAccountClasses(classes);
    else if (member == u"recipients.data")
        addRecipientClasses(classes);
    else if (member == u"payments.data")
        addPaymentClasses(classes);
    else if (member == u"payInstructions.data")
        addPayInstructionClasses(classes);
    classes
        .addWriter<std::shared_ptr<BKRecord>>(
            [](const std::shared_ptr<BKRecord> &record, KeyedEncoder &encoder) {
                encoder.setClassName(record->className(), record->superclassNames());
                record->encode(encoder);
            })
        .addWriter<std::shared_ptr<BKSequence>>(
            [](const std::shared_ptr<BKSequence> &sequence, KeyedEncoder &encoder) {
                encoder.setClassName(u"BKSequence"_s);
                sequence->encode(encoder);
            })
        .addWriter<std::shared_ptr<BKStringList>>(
            [](const std::shared_ptr<BKStringList> &list, KeyedEncoder &encoder) {
                encoder.setClassName(u"BKStringList"_s);
                list->encode(encoder);
            })
        .addWriter<Address>([](const Address &address, KeyedEncoder &encoder) {
            encoder.setClassName(u"Address"_s);
            address.encode(encoder);
        });
    return classes;
}

} // namespace yorvel
