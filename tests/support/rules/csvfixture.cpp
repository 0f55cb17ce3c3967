#include "csvfixture.h"

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/masterdatamodel.h>

#include <QDir>
#include <QFile>

#include <tuple>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

std::unique_ptr<platform::ObjectContext> contextOf(std::shared_ptr<platform::PersistentStore> store)
{
    auto context = platform::ObjectContext::create(std::move(store));
    Q_ASSERT(context);
    return std::move(*context);
}

std::shared_ptr<platform::PersistentStore>
inMemory(std::shared_ptr<const platform::ManagedObjectModel> model)
{
    auto store = platform::PersistentStore::openInMemory(std::move(model));
    Q_ASSERT(store);
    return *store;
}

} // namespace

CSVFixture::CSVFixture()
    : m_importStore(inMemory(documentModel()))
    , m_documentStore(inMemory(documentModel()))
    , m_masterData(inMemory(masterDataModel()))
    , m_importContext(contextOf(m_importStore))
    , m_documentContext(contextOf(m_documentStore))
    , m_masterDataContext(contextOf(m_masterData))
{
    // Clearing number 762 of the IBAN the lines use, and 8390 without a postal address.
    platform::ManagedObject *bank = m_masterDataContext->insertObject(u"BankRecord"_s);
    bank->setValue(u"bcNo"_s, 762);
    bank->setValue(u"branchID"_s, 0);
    bank->setValue(u"bank"_s, u"Test Bank AG"_s);
    bank->setValue(u"postalAddress"_s, u"Bahnhofstrasse 12a"_s);
    bank->setValue(u"zipCode"_s, u"9490"_s);
    bank->setValue(u"place"_s, u"Vaduz"_s);
    platform::ManagedObject *other = m_masterDataContext->insertObject(u"BankRecord"_s);
    other->setValue(u"bcNo"_s, 8390);
    other->setValue(u"branchID"_s, 0);
    other->setValue(u"bank"_s, u"Alternative Bank"_s);
    other->setValue(u"place"_s, u"Olten"_s);
    other->setValue(u"countryCode"_s, u"CH"_s);
    for (const auto &[code, town, country] :
         {std::tuple(u"9490"_s, u"Vaduz"_s, u"LI"_s), std::tuple(u"8000"_s, u"Zürich"_s, u"CH"_s),
          std::tuple(u"8001"_s, u"Zürich"_s, u"CH"_s), std::tuple(u"3000"_s, u"Bern"_s, u"CH"_s)}) {
        platform::ManagedObject *postalCode = m_masterDataContext->insertObject(u"PostalCode"_s);
        postalCode->setValue(u"code"_s, code);
        postalCode->setValue(u"townShortName"_s, town);
        postalCode->setValue(u"townLongName"_s, town);
        postalCode->setValue(u"countryCode"_s, country);
    }
    const auto saved = m_masterDataContext->save();
    Q_ASSERT(saved);
}

CSVFixture::~CSVFixture() = default;

namespace {

// The files name the holder as the one who orders: an account without one is refused.
Address *holder(platform::ObjectContext &context)
{
    Address *made = Address::insertNew(context);
    made->setName(u"Muster AG"_s);
    return made;
}

} // namespace

DebitAccount *CSVFixture::addImportAccount(const QString &number, qint32 rawFormat)
{
    DebitAccount *account = DebitAccount::create(*m_importContext);
    account->setNumber(number);
    account->setAddress(holder(*m_importContext));
    account->setRawFormat(rawFormat);
    account->setIsDone(true);
    account->setIsActive(true);
    const auto saved = m_importContext->save();
    Q_ASSERT(saved);
    return account;
}

DebitAccount *CSVFixture::addDocumentAccount(const QString &number, bool done, qint32 rawFormat)
{
    DebitAccount *account = DebitAccount::create(*m_documentContext);
    if (!number.isEmpty())
        account->setNumber(number);
    account->setAddress(holder(*m_documentContext));
    account->setRawFormat(rawFormat);
    account->setName(u"Account "_s + number);
    account->setIsDone(done);
    const auto saved = m_documentContext->save();
    Q_ASSERT(saved);
    return account;
}

QString CSVFixture::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = QDir(m_folder.path()).filePath(name);
    QFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    Q_ASSERT(opened);
    file.write(bytes);
    return path;
}

QList<Payment *> CSVFixture::importPayments() const
{
    QList<Payment *> payments;
    const auto fetched = m_importContext->fetch(Payment::fetchRequest());
    if (fetched) {
        for (platform::ManagedObject *object : *fetched)
            payments.append(dynamic_cast<Payment *>(object));
    }
    return payments;
}

QStringList paymentFields(const QMap<int, QString> &changes)
{
    QStringList fields(28);
    fields[0] = u"3"_s;
    fields[1] = debitNumber;
    fields[2] = u"120.50"_s;
    fields[3] = u"CHF"_s;
    fields[4] = u"15.01.2027"_s;
    fields[5] = u"CH9300762011623852957"_s;
    fields[15] = u"Hans Muster"_s;
    fields[16] = u"Seestrasse 4"_s;
    fields[17] = u"8000"_s;
    fields[18] = u"Zürich"_s;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        fields[it.key()] = it.value();
    return fields;
}

QString paymentLine(const QMap<int, QString> &changes, QChar delimiter)
{
    return paymentFields(changes).join(delimiter);
}

} // namespace tarnwick::test
