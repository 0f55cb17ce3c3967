/*
 * Writes store files for tests by filling an object context and saving it, and reads such files
 * back as raw bytes. A caller's fill function runs between the creation of the context and the
 * save, so whatever it inserts reaches the file through that one save. The small document is built
 * this way, with its payment linked to an account, a tag and an address of the same context.
 */
#include "migrationstores.h"

#include <platform/decimal.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

// A failed assertion ends this function only and the calling test runs on, so a test that needs
// the file has to check for a fatal failure itself.
void writeStore(const QString &path, std::shared_ptr<const platform::ManagedObjectModel> model,
                const std::function<void(platform::ObjectContext &context)> &fill)
{
    auto store = platform::PersistentStore::open(path, std::move(model));
    ASSERT_TRUE(store.has_value()) << qPrintable(store.error().detail);
    auto context = platform::ObjectContext::create(*store);
    ASSERT_TRUE(context.has_value());
    fill(**context);
    const auto saved = (*context)->save();
    ASSERT_TRUE(saved.has_value()) << qPrintable(saved.error().detail);
}

// A null string leaves its attribute unset, while an empty string that is not null is still
// written.
platform::ManagedObject *insertAddress(platform::ObjectContext &context, const QString &name,
                                       const QString &postalCode, const QString &city)
{
    platform::ManagedObject *address = context.insertObject(u"Address"_s);
    if (!name.isNull())
        address->setValue(u"name"_s, name);
    if (!postalCode.isNull())
        address->setValue(u"postalCode"_s, postalCode);
    if (!city.isNull())
        address->setValue(u"city"_s, city);
    return address;
}

// No time zone is given, so this is ten o'clock local time: the same clock reading on every
// machine, but not the same instant.
QDateTime smallDocumentDate()
{
    return QDateTime(QDate(2025, 3, 3), QTime(10, 0));
}

void writeSmallDocument(const QString &path,
                        std::shared_ptr<const platform::ManagedObjectModel> model)
{
    writeStore(path, std::move(model), [](platform::ObjectContext &context) {
        platform::ManagedObject *account = context.insertObject(u"DebitAccount"_s);
        account->setValue(u"name"_s, u"Main"_s);
        account->setValue(u"number"_s, u"CH9300762011623852957"_s);
        platform::ManagedObject *tag = context.insertObject(u"Tag"_s);
        tag->setValue(u"stringValue"_s, u"rent"_s);
        platform::ManagedObject *payment = context.insertObject(u"Payment"_s);
        payment->setValue(u"amount"_s,
                          QVariant::fromValue(*platform::Decimal::fromString(u"12.50")));
        payment->setValue(u"currency"_s, u"CHF"_s);
        payment->setValue(u"rawType"_s, 3);
        payment->setValue(u"executionDate"_s, smallDocumentDate());
        payment->setObject(u"creditorAddress"_s,
                           insertAddress(context, u"Muster AG"_s, u"3000"_s, u"Bern"_s));
        payment->setObject(u"debitAccount"_s, account);
        payment->addObject(u"tags"_s, tag);
    });
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tarnwick::test
