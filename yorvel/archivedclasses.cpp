#include "archivedclasses.h"

#include "accountid.h"
#include "bkrecord.h"
#include "bksequence.h"
#include "bkstringlist.h"
#include "clearingid.h"
#include "esraccountid.h"
#include "iban.h"
#include "postaccountid.h"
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
    // Every member holds the same classes until the record classes of each table join them.
    Q_UNUSED(member);
    KeyedClassTable classes;
    classes.addFoundationValues();
    addIdentifierClasses(classes);
    classes.add(u"BKRecord"_s, decodable<BKRecord>())
        .add(u"BKSequence"_s, decodable<BKSequence>())
        .add(u"BKStringList"_s, decodable<BKStringList>());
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
            });
    return classes;
}

} // namespace yorvel
