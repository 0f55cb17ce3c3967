/*
 * Prepares master data, a document and a pinned clock for tests of the payment rules, and supplies
 * view models filled for each payment type. The master data lies in a shared file store and is
 * saved before its context is published, so that other connections find the rows. Document objects
 * stay unsaved in their own context. The sample values of makeComplete() are matched to the rows
 * inserted here; change the two together.
 */
#include "paymentrulesfixture.h"

#include "ibanformats.h"
#include "postalplaces.h"

#include <model/address.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/masterdatamodel.h>
#include <platform/clock.h>
#include <rules/masterdatacontext.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

QList<std::pair<QString, QString>> ibanFormats()
{
    QList<std::pair<QString, QString>> formats;
    const QString folder = testDataFolder();
    QFile file(QDir(folder).filePath(u"iban/iban.dat"_s));
    // The folder is checked first, because an empty one would turn the path into "iban/iban.dat"
    // relative to the working directory.
    if (!folder.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(u"^([A-Z]{2}) .*bban=\"([^\"]*)\""_s);
        while (!file.atEnd()) {
            const auto match = line.match(QString::fromUtf8(file.readLine()));
            if (match.hasMatch())
                formats.append(
                    {match.captured(1), match.captured(1) + u"2!n"_s + match.captured(2)});
        }
    }
    if (formats.isEmpty()) {
        const auto common = MapIBANFormats::common();
        for (const QString &country : {u"CH"_s, u"LI"_s, u"DE"_s, u"GB"_s})
            formats.append({country, *common->format(country)});
        // AT and FR are not in common() but are SEPA countries of this fixture, so the built-in
        // list needs formats for them. AT comes to 2+2+5+11 = 20 characters.
        formats.append({u"AT"_s, u"AT2!n5!n11!n"_s});
        formats.append({u"FR"_s, u"FR2!n5!n5!n11!c2!n"_s});
    }
    return formats;
}

} // namespace

PaymentRulesFixture::PaymentRulesFixture()
{
    platform::Clock::pinNow(pinnedNow());
    // The store file lies in this folder. m_folder is the first member and so is destroyed last,
    // after the fixture has let go of its stores.
    EXPECT_TRUE(m_folder.isValid());
    auto master =
        platform::PersistentStore::open(m_folder.filePath(u"masterdata.sqlite"_s),
                                        masterDataModel(), platform::PersistentStore::Kind::Shared);
    EXPECT_TRUE(master.has_value());
    m_masterStore = *master;
    auto masterContext = platform::ObjectContext::create(m_masterStore);
    EXPECT_TRUE(masterContext.has_value());
    m_masterContext = std::move(*masterContext);

    for (const auto &[country, format] : ibanFormats()) {
        // Monaco is kept out: a SEPA country whose format the master data lacks.
        if (country == u"MC"_s)
            continue;
        platform::ManagedObject *row = m_masterContext->insertObject(u"IBANFormat"_s);
        row->setValue(u"countryCode"_s, country);
        row->setValue(u"format"_s, format);
    }
    // An IBAN such as CH9300762011623852957 carries its bank number after the check digits:
    // "00762", which is bank 762 here.
    for (const auto &[number, name] :
         {std::pair(762, u"Test Bank AG"_s), std::pair(9000, u"PostFinance AG"_s)}) {
        platform::ManagedObject *row = m_masterContext->insertObject(u"BankRecord"_s);
        row->setValue(u"bcNo"_s, number);
        row->setValue(u"branchID"_s, 0);
        row->setValue(u"bank"_s, name);
    }
    for (const QString &country : {u"de"_s, u"AT"_s, u"Fr"_s, u"mC"_s}) {
        platform::ManagedObject *row = m_masterContext->insertObject(u"SEPACountry"_s);
        row->setValue(u"iban"_s, country);
    }
    // The places of the postal directory the tests' addresses name; 1010 is also Vienna's.
    insertPostalPlaces(*m_masterContext);
    // One BIC has 11 characters in upper case, the other 8 in lower case without a branch part, so
    // that comparisons meet both lengths and cases.
    for (const QString &bic : {u"COBADEFFXXX"_s, u"deutdeff"_s}) {
        platform::ManagedObject *row = m_masterContext->insertObject(u"SEPABank"_s);
        row->setValue(u"bic"_s, bic);
    }
    EXPECT_TRUE(m_masterContext->save().has_value());
    setMasterDataViewContext(m_masterContext.get());

    auto document = platform::PersistentStore::openInMemory(documentModel());
    EXPECT_TRUE(document.has_value());
    m_documentStore = *document;
    auto documentContext = platform::ObjectContext::create(m_documentStore);
    EXPECT_TRUE(documentContext.has_value());
    m_documentContext = std::move(*documentContext);
}

PaymentRulesFixture::~PaymentRulesFixture()
{
    // Withdrawn before the context it points to is destroyed. The clock is released last, so the
    // contexts still end under the pinned time.
    setMasterDataViewContext(nullptr);
    m_documentContext.reset();
    m_masterContext.reset();
    platform::Clock::pinNow(std::nullopt);
}

QDateTime PaymentRulesFixture::pinnedNow()
{
    // 14:00 plus 25 * 60 = 1500 seconds gives 14:25.
    return june(11, 14).addSecs(25 * 60);
}

QDateTime PaymentRulesFixture::june(int day, int hour)
{
    return QDateTime(QDate(2025, 6, day), QTime(hour, 0));
}

platform::ManagedObject *PaymentRulesFixture::insert(const QString &entity,
                                                     const QVariantMap &values)
{
    platform::ManagedObject *row = m_masterContext->insertObject(entity);
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        row->setValue(value.key(), value.value());
    // Saves the whole context, so changes a test has pending on other master-data rows are written
    // too.
    EXPECT_TRUE(m_masterContext->save().has_value());
    return row;
}

DebitAccount *PaymentRulesFixture::account()
{
    // Made on the first call and returned again by each later one, including whatever a test has
    // changed on it in between.
    if (!m_account) {
        m_account = m_documentContext->insert<DebitAccount>(u"DebitAccount"_s);
        m_account->setName(u"Main"_s);
        m_account->setNumber(u"CH9300762011623852957"_s);
        // The files name the holder as the one who orders.
        Address *holder = Address::insertNew(*m_documentContext);
        holder->setName(u"Muster AG"_s);
        m_account->setAddress(holder);
    }
    return m_account;
}

Payment *PaymentRulesFixture::payment(const std::optional<QDateTime> &date)
{
    Payment *made = Payment::insertNew(*m_documentContext);
    // Without a date the payment is left undated, which is a case of its own for the rules.
    made->setExecutionDate(date);
    return made;
}

void fillAddress(AddressViewModel *address, const QString &name, const QString &postalCode,
                 const QString &city, const QString &street)
{
    // All four texts are overwritten, so leaving out the street replaces an earlier one with an
    // empty text. The address must not be null.
    address->setName(name);
    address->setPostalCode(postalCode);
    address->setCity(city);
    address->setStreet(street);
}

// Sets the fields common to the types first, then those of the given type. It clears nothing
// itself, so a model used before may keep values that do not belong to the new type.
void makeComplete(PaymentViewModel &model, PaymentViewType type, DebitAccount *account)
{
    model.setType(type);
    model.setDebitAccount(account);
    model.setAmount(platform::Decimal(250));
    model.setCurrencyCode(u"CHF"_s);
    // 12 June at 10:00, the day after the pinned now, so the date lies in the future only while
    // the clock is pinned.
    model.setExecutionDate(PaymentRulesFixture::june(12));
    fillAddress(model.firstAddress(), u"Muster AG"_s, u"8000"_s, u"Zürich"_s);
    // There is no default branch, so compilers that check enum switches can report a new payment
    // type that lacks sample values here.
    switch (type) {
    case PaymentViewType::orange:
        model.setFirstNumber(u"01-162-8"_s);
        model.setReferenceNumber(u"21 00000 00003 13947 14300 09017"_s);
        break;
    case PaymentViewType::red:
        model.setFirstNumber(u"01-162-8"_s);
        model.setSecondNumber(u"CH9300762011623852957"_s);
        fillAddress(model.secondAddress(), u"Anna Beispiel"_s, u"3000"_s, u"Bern"_s);
        break;
    case PaymentViewType::national:
        // The same IBAN as in the red case, but grouped by spaces, so the number also has to be
        // accepted in its printed form.
        model.setFirstNumber(u"CH93 0076 2011 6238 5295 7"_s);
        fillAddress(model.secondAddress(), u"Test Bank AG"_s, u"8001"_s, u"Zürich"_s);
        break;
    case PaymentViewType::international:
        // Replaces the CHF set above. The IBAN, the country DE and the BIC all have matching rows
        // in the fixture's master data.
        model.setCurrencyCode(u"EUR"_s);
        model.setFirstNumber(u"DE89370400440532013000"_s);
        model.setIsCreditorAgentIDIsBIC(true);
        model.setCreditorAgentID(u"COBADEFFXXX"_s);
        model.setCreditorCountryCode(u"CH"_s);
        break;
    case PaymentViewType::internationalCash:
        // A fixed word stands in the place of an account number for this type.
        model.setFirstNumber(u"Cash"_s);
        break;
    case PaymentViewType::qr:
        model.setFirstNumber(u"CH9300762011623852957"_s);
        // An RF creditor reference, where the orange case uses a purely numeric one of 27 digits.
        model.setReferenceNumber(u"RF18539007547034"_s);
        break;
    }
}

} // namespace tarnwick::test
