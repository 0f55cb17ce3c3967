#include <support/platform/windowsfixture.h>
#include "wizardfixture.h"

#include <support/rules/masterdatafixture.h>

#include <import/importreport.h>
#include <import/windows/convertwinaddress.h>
#include <import/windows/windowsaddresses.h>
#include <import/windows/windowsdatabase.h>
#include <import/windows/windowsdebitaccounts.h>
#include <import/windows/windowsdecrypter.h>
#include <import/windows/windowspayments.h>
#include <import/windows/windowstags.h>
#include <importwizard/windows/windowsimporter.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>
#include <rules/swisscitylineparser.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {
namespace {

using platform::ObjectContext;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::unique_ptr<WindowsDatabase> openPlain(QByteArray plain)
{
    return WindowsDatabase::open(plain);
}

std::unique_ptr<WindowsDatabase> windowsDatabase(const QStringList &more = {})
{
    return openPlain(plainDatabase(windowsStatements() + more));
}

/// The first row of a query, kept for reading.
std::unique_ptr<WindowsQuery> firstRow(WindowsDatabase &database, const QString &sql)
{
    auto query = database.prepare(sql);
    if (!query) {
        ADD_FAILURE() << query.error().message.toStdString();
        return nullptr;
    }
    auto row = (*query)->next();
    EXPECT_TRUE(row && *row);
    return std::move(*query);
}

class FakePostalCodes final : public CountryFromPostalCodeProvider {
public:
    std::optional<QString> countryCode(const QString &postalCode) const override
    {
        if (postalCode == u"9490"_s)
            return u"LI"_s;
        // Vienna's 1010 is Lausanne's here.
        if (postalCode == u"8001"_s || postalCode == u"8590"_s || postalCode == u"1010"_s ||
            postalCode == u"2501"_s)
            return u"CH"_s;
        return std::nullopt;
    }
};

/// Takes the IBANs that begin with "CH93" and no others.
class FakeIBANValidator final : public DebitAccountIBANValidator {
public:
    void validate(const QString &text, CheckFormat, Completion completion) const override
    {
        if (text.startsWith(u"CH93"_s))
            completion(Bank{u"Test Bank AG"_s, false});
        else
            completion(platform::Unexpected(Error{Error::Code::invalid, {}}));
    }
};

struct Document {
    Document()
    {
        auto opened = platform::PersistentStore::openInMemory(documentModel());
        store = *opened;
        context = std::move(*ObjectContext::create(store));
    }
    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<ObjectContext> context;
};

template<typename T>
QList<T *> all(ObjectContext &context)
{
    QList<T *> objects;
    auto fetched = context.fetch(T::fetchRequest());
    EXPECT_TRUE(fetched.has_value());
    if (fetched)
        for (platform::ManagedObject *object : std::as_const(*fetched))
            if (auto *typed = dynamic_cast<T *>(object))
                objects.append(typed);
    return objects;
}

// ---- Decryption

TEST(WindowsDecrypter, DerivationGivesThePublishedVectors)
{
    EXPECT_EQ(WindowsDecrypter::deriveKey("password", "salt", 4096, 20)->toHex(),
              "4b007901b765489abead49d926f721d065a429c1");
    EXPECT_EQ(
        WindowsDecrypter::deriveKey(QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16)
            ->toHex(),
        "56fa6aa75548099dcc37d7f03425e0c3");
    EXPECT_FALSE(WindowsDecrypter::deriveKey("password", "salt", 0, 20).has_value());
}

TEST(WindowsDecrypter, GivesThePlainDatabaseByteForByteFromThePasswordAsTyped)
{
    QTemporaryDir folder;
    const QByteArray plain = plainDatabase(windowsStatements());
    const QString path = folder.filePath(u"data.qzwin"_s);
    // "ü" enters the derivation as its UTF-8 bytes.
    writeFile(path, encryptWindowsFile(plain, "geheim\xC3\xBC"));

    WindowsDecrypter first;
    WindowsDecrypter second;
    ASSERT_TRUE(first.decrypt(path, u"geheimü"_s));
    ASSERT_TRUE(second.decrypt(path, u"geheimü"_s));
    EXPECT_EQ(first.takeResult(), plain);
    EXPECT_EQ(second.takeResult(), plain);
    EXPECT_TRUE(first.takeResult().isEmpty());
    // Nothing of the plain data reached the disk.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{u"data.qzwin"_s});
}

TEST(WindowsDecrypter, RefusesShortRaggedOversizedMissingAndWronglyKeyedFilesEachByItsReason)
{
    using Error = WindowsDecrypter::Error;
    QTemporaryDir folder;
    const QByteArray file = encryptWindowsFile(plainDatabase(windowsStatements()), "right");
    const struct {
        const char *name;
        QByteArray bytes;
        QString password;
        Error error;
    } cases[] = {
        {"salt only", file.left(32), u"right"_s, Error::truncated},
        {"one byte of data", file.left(33), u"right"_s, Error::truncated},
        {"ragged length", file.left(file.size() - 3), u"right"_s, Error::truncated},
        {"whole blocks cut off", file.left(file.size() - 16), u"right"_s, Error::notDecrypted},
        {"wrong password", file, u"wrong"_s, Error::notDecrypted},
        {"empty password", file, QString(), Error::notDecrypted},
    };
    for (const auto &item : cases) {
        const QString path = folder.filePath(QString::fromLatin1(item.name));
        writeFile(path, item.bytes);
        WindowsDecrypter decrypter;
        const auto decrypted = decrypter.decrypt(path, item.password);
        ASSERT_FALSE(decrypted) << item.name;
        EXPECT_EQ(decrypted.error(), item.error) << item.name;
        EXPECT_TRUE(decrypter.takeResult().isEmpty()) << item.name;
    }
    WindowsDecrypter decrypter;
    EXPECT_EQ(decrypter.decrypt(folder.filePath(u"missing"_s), u"right"_s).error(),
              Error::unreadable);

    // A sparse file: refused by its size before anything is read.
    const QString large = folder.filePath(u"large"_s);
    writeFile(large, file);
    ASSERT_TRUE(QFile::resize(large, WindowsDecrypter::maximumFileSize + 32 + 16));
    EXPECT_EQ(decrypter.decrypt(large, u"right"_s).error(), Error::tooLarge);
}

TEST(WindowsDecrypter, PurePaddingIsAnEmptyDatabaseWithoutClients)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"empty.qzwin"_s);
    writeFile(path, encryptWindowsFile(QByteArray(), "pw"));
    ASSERT_EQ(QFile(path).size(), 48);
    WindowsDecrypter decrypter;
    ASSERT_TRUE(decrypter.decrypt(path, u"pw"_s));
    QByteArray plain = decrypter.takeResult();
    EXPECT_TRUE(plain.isEmpty());
    auto database = WindowsDatabase::open(plain);
    ASSERT_TRUE(database);
    EXPECT_FALSE(database->prepare(u"SELECT MandatorId, Name FROM Mandator"_s).has_value());
}

// ---- The opened database

TEST(WindowsDatabase, ProbeRefusesBytesThatAreNoDatabase)
{
    QByteArray garbage(4096, '\x17');
    EXPECT_FALSE(WindowsDatabase::open(garbage));
    // The caller's copy is wiped whatever the outcome.
    EXPECT_TRUE(garbage.isEmpty());
    QByteArray plain = plainDatabase(windowsStatements());
    EXPECT_TRUE(WindowsDatabase::open(plain));
    EXPECT_TRUE(plain.isEmpty());
}

TEST(WindowsDatabase, UnaccentedFoldsTextKeepsNullAndRefusesNumbers)
{
    auto database = openPlain(plainDatabase({}));
    ASSERT_TRUE(database);
    auto row = firstRow(*database, u"SELECT UNACCENTED('Zürich Café Ål', 0) AS folded, "
                                   "UNACCENTED(NULL, 0) AS empty"_s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(u"folded"_s), u"Zurich Cafe Al"_s);
    EXPECT_TRUE(row->isNull(u"empty"_s));
    auto number = database->prepare(u"SELECT UNACCENTED(5, 0)"_s);
    ASSERT_TRUE(number);
    auto failed = (*number)->next();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, u"Expected string parameter"_s);
}

TEST(WindowsDatabase, TableNamesConvertBothWaysExactly)
{
    QStringList names;
    for (WindowsTable table : allWindowsTables()) {
        names.append(windowsTableName(table));
        EXPECT_EQ(windowsTableFromName(windowsTableName(table)), table);
    }
    EXPECT_EQ(names,
              QStringList({u"Account"_s, u"Payment"_s, u"Mandator"_s, u"AccountPerMandator"_s}));
    EXPECT_FALSE(windowsTableFromName(u"account"_s).has_value());
}

// ---- Addresses

TEST(ConvertWinAddress, ColumnsFollowTheSchema)
{
    auto database = windowsDatabase();
    ASSERT_TRUE(database);
    EXPECT_EQ(addressColumns(*database, WindowsTable::account, WindowsAddressType::holder),
              u"HolderAddressType, HolderName, HolderStrtNm, HolderBldgNb, HolderPstCd, "
              "HolderTwnNm, HolderCtry, HolderAdrLine1, HolderAddr1, HolderAddr2, HolderAddr3, "
              "HolderAddr4"_s);
    EXPECT_EQ(addressColumns(*database, WindowsTable::payment, WindowsAddressType::bank),
              QString());
    EXPECT_TRUE(columnExists(u"BenTwnNm"_s, *database, WindowsTable::payment));
    EXPECT_FALSE(columnExists(u"BenAdrLine2"_s, *database, WindowsTable::payment));
    // A name that would end the quoted text is only a name.
    EXPECT_FALSE(columnExists(u"x' OR '1'='1"_s, *database, WindowsTable::payment));
}

struct AddressCase {
    const char *name;
    QString select;
    bool converted;
    QStringList fields; // name, street, buildingNo, postalCode, city, countryCode
    bool valid;
    QString stringValue;
};

TEST(ConvertWinAddress, ConvertsBothStyles)
{
    auto database = openPlain(plainDatabase({}));
    ASSERT_TRUE(database);
    const FakePostalCodes postalCodes;
    const QString structured = u"SELECT 1 AS BenAddressType, "_s;
    const QString free = u"SELECT 0 AS BenAddressType, "_s;
    const AddressCase cases[] = {
        {"structured Swiss",
         structured + u"'Muster AG' AS BenName, 'Bahnhofstrasse' AS BenStrtNm, 12 AS BenBldgNb, "
                      "'8001' AS BenPstCd, 'Zürich' AS BenTwnNm, NULL AS BenCtry"_s,
         true,
         {u"Muster AG"_s, u"Bahnhofstrasse"_s, u"12"_s, u"8001"_s, u"Zürich"_s, u"CH"_s},
         true,
         u"Muster AG, Bahnhofstrasse 12, 8001 Zürich"_s},
        {"Swiss without postal code",
         structured + u"'Muster AG' AS BenName, 'Zürich' AS BenTwnNm"_s,
         true,
         {u"Muster AG"_s, {}, {}, {}, u"Zürich"_s, u"CH"_s},
         false,
         u"Muster AG, Zürich"_s},
        {"German without postal code",
         structured + u"'Muster AG' AS BenName, 'Berlin' AS BenTwnNm, 'DE' AS BenCtry"_s,
         true,
         {u"Muster AG"_s, {}, {}, {}, u"Berlin"_s, u"DE"_s},
         true,
         u"Muster AG, Berlin, DE"_s},
        {"lower-case ch without postal code",
         structured + u"'Muster AG' AS BenName, 'Bern' AS BenTwnNm, 'ch' AS BenCtry"_s,
         true,
         {u"Muster AG"_s, {}, {}, {}, u"Bern"_s, u"ch"_s},
         false,
         u"Muster AG, Bern, ch"_s},
        {"no town",
         structured + u"'Muster AG' AS BenName, '8001' AS BenPstCd"_s,
         true,
         {u"Muster AG"_s, {}, {}, u"8001"_s, {}, u"CH"_s},
         false,
         u"Muster AG, 8001"_s},
        {"postal code stored as a real number",
         structured + u"'Muster AG' AS BenName, 8001.0 AS BenPstCd, 'Zürich' AS BenTwnNm"_s,
         true,
         {u"Muster AG"_s, {}, {}, u"8001"_s, u"Zürich"_s, u"CH"_s},
         true,
         u"Muster AG, 8001 Zürich"_s},
        {"postal code stored as an integer",
         structured + u"'Muster AG' AS BenName, 8001 AS BenPstCd, 'Zürich' AS BenTwnNm"_s,
         true,
         {u"Muster AG"_s, {}, {}, u"8001"_s, u"Zürich"_s, u"CH"_s},
         true,
         u"Muster AG, 8001 Zürich"_s},
        {"structured and empty",
         structured + u"NULL AS BenName, '' AS BenTwnNm"_s,
         false,
         {},
         false,
         {}},
        {"free lines",
         free + u"'Muster AG' AS BenAddr1, 'Bahnhofstrasse 1' AS BenAddr2, '8001 Zürich' AS "
                "BenAddr3"_s,
         true,
         {u"Muster AG"_s, u"Bahnhofstrasse"_s, u"1"_s, u"8001"_s, u"Zürich"_s, u"CH"_s},
         false,
         u"Muster AG, Bahnhofstrasse 1, 8001 Zürich"_s},
        {"name and country",
         free + u"'Muster AG' AS BenAddr1, 'Schweiz' AS BenAddr2"_s,
         true,
         {u"Muster AG"_s, {}, {}, {}, {}, u"CH"_s},
         false,
         u"Muster AG, Schweiz"_s},
        {"German town line",
         free + u"'Muster GmbH' AS BenAddr1, 'Hauptstrasse 5' AS BenAddr2, '10115 Berlin' AS "
                "BenAddr3, 'Deutschland' AS BenAddr4"_s,
         true,
         {u"Muster GmbH"_s, u"Hauptstrasse"_s, u"5"_s, {}, u"10115 Berlin"_s, u"DE"_s},
         false,
         u"Muster GmbH, Hauptstrasse 5, 10115 Berlin, Deutschland"_s},
        // A country line naming another country keeps it; the town line still splits.
        {"Swiss town line before a foreign country",
         free + u"'Muster AG' AS BenAddr1, '9490 Vaduz' AS BenAddr2, 'Deutschland' AS "
                "BenAddr3"_s,
         true,
         {u"Muster AG"_s, {}, {}, u"9490"_s, u"Vaduz"_s, u"DE"_s},
         false,
         u"Muster AG, 9490 Vaduz, Deutschland"_s},
        {"Vaduz",
         free + u"'Muster AG' AS BenAddr1, 'Städtle 1' AS BenAddr2, '9490 Vaduz' AS BenAddr3"_s,
         true,
         {u"Muster AG"_s, u"Städtle"_s, u"1"_s, u"9490"_s, u"Vaduz"_s, u"LI"_s},
         false,
         u"Muster AG, Städtle 1, 9490 Vaduz"_s},
        {"Wien",
         free + u"'Muster GmbH' AS BenAddr1, 'Ring 1' AS BenAddr2, '1010 Wien' AS BenAddr3, "
                "'Österreich' AS BenAddr4"_s,
         true,
         {u"Muster GmbH"_s, u"Ring"_s, u"1"_s, u"1010"_s, u"Wien"_s, u"AT"_s},
         false,
         u"Muster GmbH, Ring 1, 1010 Wien, Österreich"_s},
        // Town names that hold the letters of a country's name are towns.
        {"Romanshorn",
         free + u"'Muster AG' AS BenAddr1, 'Seestrasse 3' AS BenAddr2, '8590 Romanshorn' AS "
                "BenAddr3"_s,
         true,
         {u"Muster AG"_s, u"Seestrasse"_s, u"3"_s, u"8590"_s, u"Romanshorn"_s, u"CH"_s},
         false,
         u"Muster AG, Seestrasse 3, 8590 Romanshorn"_s},
        {"Oberuzwil",
         free + u"'Muster AG' AS BenAddr1, 'Dorf 2' AS BenAddr2, '9242 Oberuzwil' AS BenAddr3"_s,
         true,
         {u"Muster AG"_s, u"Dorf"_s, u"2"_s, u"9242"_s, u"Oberuzwil"_s, u"CH"_s},
         false,
         u"Muster AG, Dorf 2, 9242 Oberuzwil"_s},
        {"Genève",
         free + u"'Muster SA' AS BenAddr1, 'Rue du Rhône 1' AS BenAddr2, '1204 Genève' AS "
                "BenAddr3, 'Suisse' AS BenAddr4"_s,
         true,
         {u"Muster SA"_s, u"Rue du Rhône"_s, u"1"_s, u"1204"_s, u"Genève"_s, u"CH"_s},
         false,
         u"Muster SA, Rue du Rhône 1, 1204 Genève, Suisse"_s},
        {"blank lines between",
         free + u"'Muster AG' AS BenAddr1, '  ' AS BenAddr2, NULL AS BenAddr3, ' 8001 Zürich ' "
                "AS BenAddr4"_s,
         true,
         {u"Muster AG"_s, {}, {}, u"8001"_s, u"Zürich"_s, u"CH"_s},
         false,
         u"Muster AG, 8001 Zürich"_s},
        {"free and empty", free + u"'' AS BenAddr1"_s, false, {}, false, {}},
    };
    for (const AddressCase &item : cases) {
        auto row = firstRow(*database, item.select);
        ASSERT_TRUE(row) << item.name;
        const auto address =
            ConvertWinAddress::fromRow(*row, WindowsAddressType::ben, &postalCodes);
        ASSERT_EQ(address.has_value(), item.converted) << item.name;
        if (!address)
            continue;
        EXPECT_EQ(QStringList({address->name, address->street, address->buildingNo,
                               address->postalCode, address->city, address->countryCode}),
                  item.fields)
            << item.name;
        EXPECT_EQ(address->isValid, item.valid) << item.name;
        EXPECT_EQ(address->stringValue(), item.stringValue) << item.name;
    }
}

TEST(ConvertWinAddress, RegionNamesInFourLanguages)
{
    const auto &names = countryNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.size() % 4, 0);
    const qsizetype pass = names.size() / 4;
    auto nameOf = [&](int language, const QString &code) {
        for (qsizetype index = language * pass; index < (language + 1) * pass; ++index)
            if (names[index].first == code)
                return names[index].second;
        return QString();
    };
    EXPECT_EQ(nameOf(0, u"CH"_s), u"switzerland"_s);
    EXPECT_EQ(nameOf(1, u"CH"_s), u"schweiz"_s);
    EXPECT_EQ(nameOf(2, u"CH"_s), u"svizzera"_s);
    EXPECT_EQ(nameOf(3, u"CH"_s), u"suisse"_s);
}

TEST(WindowsAddresses, ReadsTheClientsAddressesWithTheLastOneWinning)
{
    auto database = windowsDatabase();
    ASSERT_TRUE(database);
    const FakePostalCodes postalCodes;
    auto read = WindowsAddresses(*database, 1, &postalCodes).read();
    ASSERT_TRUE(read) << read.error().message.toStdString();
    QStringList keys = read->keys();
    keys.sort();
    // Not the other client's account A3 nor its payments, not the account without identifier.
    EXPECT_EQ(keys, QStringList({u"Muster AG, Bahnhofstrasse 12, 8000 Zürich"_s,
                                 u"Muster AG, Seeweg 3, 8000 Zürich"_s,
                                 u"Muster Strom, Werkstrasse 1, 2501 Biel"_s,
                                 u"Vermieter AG, Hauptstrasse 5, 2501 Biel"_s}));
    EXPECT_TRUE(read->value(u"Vermieter AG, Hauptstrasse 5, 2501 Biel"_s).isValid);
    EXPECT_FALSE(read->value(u"Muster AG, Seeweg 3, 8000 Zürich"_s).isValid);

    auto none = WindowsAddresses(*database, 99, &postalCodes).read();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(WindowsAddresses, BeneficiaryWinsOverHolderAndBank)
{
    const QString columns = u"AddressType, %1Name, %1PstCd, %1TwnNm"_s;
    auto database = openPlain(plainDatabase({
        u"CREATE TABLE Account (AccountId, Holder"_s + columns.arg(u"Holder"_s) + u")"_s,
        u"INSERT INTO Account VALUES ('A', 1, 'Same', '8000', 'Zürich')"_s,
        u"CREATE TABLE AccountPerMandator (AccountId, MandatorId)"_s,
        u"INSERT INTO AccountPerMandator VALUES ('A', 1), ('A', 1)"_s,
        u"CREATE TABLE Payment (MandatorId, BenAddressType, BenAddr1, BenAddr2, Bank"_s +
            columns.arg(u"Bank"_s) + u")"_s,
        u"INSERT INTO Payment VALUES (1, 0, 'Same', '8000 Zürich', 1, 'Same', '8000', "
        "'Zürich')"_s,
    }));
    ASSERT_TRUE(database);
    auto read = WindowsAddresses(*database, 1, nullptr).read();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1);
    // The holder and the bank are structured and valid; the beneficiary's free lines win.
    EXPECT_FALSE(read->begin()->isValid);
}

TEST(WindowsTags, NamesAreUniqueWithinTheImport)
{
    auto database = windowsDatabase();
    ASSERT_TRUE(database);
    Document document;
    auto tags = WindowsTags(*database, 1).read(*document.context);
    ASSERT_TRUE(tags);
    QStringList names;
    for (const QString &category : {u"C1"_s, u"C2"_s, u"C3"_s})
        names.append(tags->value(category)->stringValue().value_or(QString()));
    EXPECT_EQ(names, QStringList({u"Miete"_s, u"Miete-1"_s, u"Miete-2"_s}));
    // With "Papier" of the second type; another type, another client, no main category: not
    // read.
    EXPECT_EQ(tags->size(), 4);
}

// ---- Debit accounts

TEST(WindowsDebitAccounts, MakesTheChosenClientsAccounts)
{
    auto database = windowsDatabase();
    ASSERT_TRUE(database);
    Document document;
    const DebitAccountValidator validator(std::make_shared<FakeIBANValidator>());
    auto read = WindowsDebitAccounts(*database, 1, {}).read(*document.context, validator);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2);
    const auto &[first, firstErrors] = read->at(0);
    const auto &[second, secondErrors] = read->at(1);
    EXPECT_EQ(first->number(), u"CH9300762011623852957"_s);
    EXPECT_TRUE(first->isDefault());
    EXPECT_FALSE(second->isDefault());
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->rawFormat(), 1);
    EXPECT_EQ(first->accountingDebitID(), u"1020"_s);
    EXPECT_EQ(first->oldVersionData()->accountID(), u"CH9300762011623852957"_s);
    EXPECT_EQ(first->oldVersionData()->clearingID(), u"762"_s);
    EXPECT_EQ(first->fileTemplate(), u"Hauptkonto ${YEAR}-${MONTH}-${DAY}.txt"_s);
    EXPECT_EQ(second->fileTemplate(), u"Tarnwick ${YEAR}-${MONTH}-${DAY}.txt"_s);
    EXPECT_EQ(first->isDone(), firstErrors.empty());
    EXPECT_TRUE(secondErrors.contains(DebitAccountValidator::Error::invalidIBAN));
    EXPECT_FALSE(second->isDone());

    Document other;
    auto none = WindowsDebitAccounts(*database, 99, {}).read(*other.context, validator);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(WindowsDebitAccounts, TakesTheAddressMadeForItsHolder)
{
    auto database = windowsDatabase();
    ASSERT_TRUE(database);
    Document document;
    Address *holder = Address::insertNew(*document.context);
    holder->setName(u"Muster AG"_s);
    ASSERT_TRUE(document.context->save());
    const QHash<QString, platform::ObjectId> addresses = {
        {u"Muster AG, Bahnhofstrasse 12, 8000 Zürich"_s, holder->objectId()}};
    const DebitAccountValidator validator(std::make_shared<FakeIBANValidator>());
    auto read = WindowsDebitAccounts(*database, 1, addresses).read(*document.context, validator);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->at(0).first->address(), holder);
    EXPECT_NE(read->at(1).first->address(), holder);
}

// ---- Payments

struct PaymentsRead {
    Document document;
    QHash<QString, Payment *> byBookingAmount;
    QList<Payment *> payments;
    ImportReport report;
};

void readPayments(PaymentsRead &result, const QStringList &kept, const QStringList &more = {})
{
    auto database = windowsDatabase(more);
    ASSERT_TRUE(database);
    ObjectContext &context = *result.document.context;
    const DebitAccountValidator validator(std::make_shared<FakeIBANValidator>());
    auto accounts = WindowsDebitAccounts(*database, 1, {}).read(context, validator);
    ASSERT_TRUE(accounts);
    auto tags = WindowsTags(*database, 1).read(context);
    ASSERT_TRUE(tags);
    WindowsPayments payments(*database, 1, {});
    payments.setReport(&result.report);
    auto read = payments.read(kept, *tags, context);
    ASSERT_TRUE(read) << read.error().message.toStdString();
    result.payments = all<Payment>(context);
}

TEST(WindowsPayments, ReadsOnlyTheClientsPaymentsOnTheKeptAccounts)
{
    PaymentsRead read;
    readPayments(read, {u"CH9300762011623852957"_s, u"CH5604835012345678009"_s});
    // Client 2's payment on the shared account A2 and on A3 stay out.
    ASSERT_EQ(read.payments.size(), 4);

    PaymentsRead onlyFirst;
    readPayments(onlyFirst, {u"CH9300762011623852957"_s});
    EXPECT_EQ(onlyFirst.payments.size(), 3);
    // The client's payment on the account left out is named, with its reason.
    const QString notKept = LocalizedStrings::lookup(u"load_old.report.reason.account_not_kept"_s);
    const auto leftOut = [&](const ImportReport &report) {
        QList<ImportReport::Entry> found;
        for (const ImportReport::Entry &entry : report.entries())
            if (entry.outcome == ImportReport::Outcome::leftOut && entry.reason == notKept)
                found.append(entry);
        return found;
    };
    ASSERT_EQ(leftOut(onlyFirst.report).size(), 1);
    EXPECT_EQ(leftOut(onlyFirst.report).first().kind, ImportReport::Kind::payment);
    EXPECT_FALSE(leftOut(onlyFirst.report).first().record.isEmpty());
    EXPECT_TRUE(leftOut(read.report).isEmpty());

    PaymentsRead none;
    readPayments(none, {});
    EXPECT_TRUE(none.payments.isEmpty());
    EXPECT_EQ(leftOut(none.report).size(), 4);
}

TEST(WindowsPayments, KeepsEveryLineAndWordOfTheMessageAndTheWholeAddress)
{
    const QString longWord(40, u'L');
    const QString longName = u"Genossenschaft für gemeinnützigen Wohnungsbau und "_s
                             u"Quartierentwicklung der Region Nordwestschweiz"_s;
    const QStringList changed = {
        u"UPDATE Payment SET Message = 'eins' || char(10) || 'zwei' || char(10) || 'drei' || "
        "char(10) || 'vier "_s +
        longWord + u"' || char(10) || 'fünf', BenName = '"_s + longName +
        u"' WHERE PaymentId = 1"_s};
    PaymentsRead read;
    readPayments(read, {u"CH9300762011623852957"_s}, changed);
    Payment *red = nullptr;
    for (Payment *payment : read.payments)
        if (payment->accountingText() == u"Miete Mai"_s)
            red = payment;
    ASSERT_NE(red, nullptr);
    // A red payment on an ISO 20022 account: lines of 34.
    EXPECT_EQ(red->message(), u"eins\nzwei\ndrei\nvier\n"_s + longWord.left(34) + u"\n"_s +
                                  longWord.mid(34) + u"\nfünf"_s);

    // The recipient's address comes over whole, to the review of addresses.
    auto database = windowsDatabase(changed);
    ASSERT_TRUE(database);
    const FakePostalCodes postalCodes;
    auto addresses = WindowsAddresses(*database, 1, &postalCodes).read();
    ASSERT_TRUE(addresses);
    QStringList names;
    for (const QString &key : addresses->keys())
        if (key.startsWith(longName))
            names.append(key);
    EXPECT_EQ(names.size(), 1) << addresses->keys().join(u" | "_s).toStdString();
}

TEST(WindowsPayments, ConvertsColumnsFlagsTypesAndTags)
{
    PaymentsRead read;
    readPayments(read, {u"CH9300762011623852957"_s, u"CH5604835012345678009"_s});
    Payment *red = nullptr;
    Payment *orange = nullptr;
    Payment *qr = nullptr;
    for (Payment *payment : std::as_const(read.payments)) {
        if (payment->accountingText() == u"Miete Mai"_s)
            red = payment;
        else if (payment->rawViewType() == 0)
            orange = payment;
        else if (payment->rawViewType() == 5)
            qr = payment;
    }
    ASSERT_TRUE(red && orange && qr);

    EXPECT_EQ(red->amount(), *platform::Decimal::fromString(u"1250.5"_s));
    EXPECT_EQ(red->accountingText(), u"Miete Mai"_s);
    EXPECT_TRUE(red->isSalaryPayment());
    EXPECT_EQ(red->rawChargeBearer(), 2);
    EXPECT_EQ(red->rawType(), 21);
    EXPECT_EQ(red->executionDate(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_TRUE(red->inArchive());
    EXPECT_TRUE(red->isActive());
    EXPECT_EQ(red->debitAccount()->number(), u"CH9300762011623852957"_s);
    ASSERT_EQ(red->tags().size(), 1);
    EXPECT_EQ(red->tags().first()->stringValue(), u"Miete"_s);

    // A NULL type is the orange form; a NULL flag sets nothing.
    EXPECT_EQ(orange->rawType(), 1);
    EXPECT_FALSE(orange->isSalaryPayment());
    EXPECT_FALSE(orange->inArchive());
    EXPECT_FALSE(orange->executionDate().has_value());
    EXPECT_FALSE(orange->creditorAccountID().value_or(QString()).isEmpty());

    // Text amounts are no amounts; "eUr" is a euro payment; the QR bill's debtor is a copy.
    EXPECT_FALSE(qr->amount().has_value());
    EXPECT_EQ(qr->rawType(), 3);
    EXPECT_EQ(qr->creditorAccountID(), u"CH4431999123000889012"_s);
    ASSERT_TRUE(qr->ultimateDebtorAddress());
    EXPECT_NE(qr->ultimateDebtorAddress(), qr->debitAccount()->address());
    EXPECT_EQ(qr->tags().first()->stringValue(), u"Miete-2"_s);
}

TEST(WindowsPayments, SavesOneTemplatePerRecipient)
{
    PaymentsRead read;
    readPayments(read, {u"CH9300762011623852957"_s, u"CH5604835012345678009"_s});
    // Two red payments to one recipient, an orange one and a QR bill: three templates.
    EXPECT_EQ(all<PaymentTemplate>(*read.document.context).size(), 3);
}

TEST(WindowsPayments, AccountNumbersAreMatchedLiterally)
{
    const QString paymentTable =
        u"CREATE TABLE Payment (PaymentId, BookingText, Amount, Currency, BankInstruction, "
        "Message, Flag, PaymentType, ComReference, DueDate, Archived, AccountId, BenAccount, "
        "BankAccount, BankBC, BankBIC, CategoryId, MandatorId)"_s;
    auto database = openPlain(plainDatabase({
        u"CREATE TABLE Account (AccountId, Number)"_s,
        u"INSERT INTO Account VALUES ('X%', 'CH_1'), ('XY', 'CHA1'), ('Q''', 'CH''2')"_s,
        paymentTable,
        u"INSERT INTO Payment (AccountId, Currency, MandatorId) VALUES ('X%', 'CHF', 1), "
        "('XY', 'EUR', 1), ('Q''', 'USD', 1), ('XZ', 'GBP', 1)"_s,
    }));
    ASSERT_TRUE(database);
    EXPECT_EQ(WindowsPayments::likePattern(u"a\\b%c_d"_s), u"a\\\\b\\%c\\_d"_s);
    for (const QString &number : {u"CH_1"_s, u"CH'2"_s}) {
        Document document;
        DebitAccount *account = DebitAccount::create(*document.context);
        OldVersionDebitData *old = OldVersionDebitData::create(*document.context);
        old->setAccountID(number);
        account->setOldVersionData(old);
        WindowsPayments payments(*database, 1, {});
        auto map = payments.accountMap({number}, *document.context);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->size(), 1) << number.toStdString();
        ASSERT_TRUE(payments.read({number}, {}, *document.context)) << number.toStdString();
        const QList<Payment *> read = all<Payment>(*document.context);
        ASSERT_EQ(read.size(), 1) << number.toStdString();
        EXPECT_EQ(read.first()->currency(), number == u"CH_1"_s ? u"CHF"_s : u"USD"_s);
    }
}

// ---- The whole import

class FakeScreens final : public WindowsImportScreens {
public:
    void chooseClient(const QList<Client> &clients,
                      std::function<void(qint64 client)> chosen) override
    {
        shownClients = clients;
        if (answerClient)
            chosen(*answerClient);
    }
    void reviewAddresses(const QList<DoubtfulAddress> &addresses,
                         std::function<void()> finished) override
    {
        doubtful = addresses;
        finished();
    }
    void reviewAccounts(const QList<Account> &accounts,
                        std::function<void(const QList<Account> &kept)> continued) override
    {
        reviewed = accounts;
        continued(accounts);
    }

    std::optional<qint64> answerClient = 1;
    std::optional<QList<Client>> shownClients;
    QList<DoubtfulAddress> doubtful;
    QList<Account> reviewed;
};

/// TMPDIR names an empty folder for the test's length.
class PrivateTemporaryFolder {
public:
    PrivateTemporaryFolder()
        : m_previous(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(m_folder.path()));
    }
    ~PrivateTemporaryFolder() { qputenv("TMPDIR", m_previous); }
    QStringList entries() const
    {
        return QDir(m_folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previous;
};

struct WindowsImport {
    explicit WindowsImport(const QStringList &statements, const QString &password = u"pw"_s)
    {
        writeFile(oldPath, encryptWindowsFile(plainDatabase(statements), "pw"));
        importer = std::make_shared<WindowsImporter>(
            Importer::Files{QUrl::fromLocalFile(oldPath), QUrl::fromLocalFile(newPath)}, password,
            screens);
        importer->setEnvironment(wizard.recorder.environment());
        importer->setIBANValidator(std::make_shared<FakeIBANValidator>());
    }

    QTemporaryDir folder;
    QString oldPath = folder.filePath(u"data.qzwin"_s);
    QString newPath = folder.filePath(u"Neu.tarnwick2"_s);
    MasterDataFixture masterData;
    std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
    Wizard wizard;
    std::shared_ptr<WindowsImporter> importer;
};

QStringList singleClient()
{
    QStringList statements = windowsStatements();
    statements.append(u"DELETE FROM Mandator WHERE MandatorId = 2"_s);
    return statements;
}

TEST(WindowsImporter, WritesTheClientsDataIntoTheNewDocument)
{
    WindowsImport run(singleClient());
    const PrivateTemporaryFolder temporary;
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(run.wizard.recorder.waitFor([&] { return !run.wizard.recorder.events.isEmpty(); }));
    EXPECT_EQ(run.wizard.recorder.events,
              QStringList({u"open "_s + run.newPath + u" shown"_s, u"report"_s, u"close"_s}));
    // The amount stored as text is named as changed.
    EXPECT_EQ(run.wizard.recorder.reported,
              (QList<ImportReport::Entry>{
                  {ImportReport::Kind::payment, ImportReport::Outcome::changed,
                   u"Muster Strom, 100.00 eUr"_s,
                   LocalizedStrings::lookup(u"load_old.report.reason.amount_unreadable"_s)}}));
    // One client: no choice.
    EXPECT_FALSE(run.screens->shownClients.has_value());
    EXPECT_EQ(run.screens->doubtful.size(), 2);
    EXPECT_EQ(run.screens->reviewed.size(), 2);
    EXPECT_EQ(run.importer->validAccounts(),
              QStringList({u"CH9300762011623852957"_s, u"CH5604835012345678009"_s}));

    auto store = platform::PersistentStore::open(run.newPath, documentModel());
    ASSERT_TRUE(store);
    auto context = std::move(*ObjectContext::create(*store));
    EXPECT_EQ(all<DebitAccount>(*context).size(), 2);
    EXPECT_EQ(all<Payment>(*context).size(), 4);
    EXPECT_EQ(all<Tag>(*context).size(), 4);
    EXPECT_TRUE(all<OldVersionDebitData>(*context).isEmpty());
    // Only checked payments are done: those without amount or date are not.
    QList<bool> done;
    for (Payment *payment : all<Payment>(*context)) {
        EXPECT_EQ(payment->isDone(),
                  payment->amount().has_value() && payment->executionDate().has_value());
        done.append(payment->isDone());
    }
    EXPECT_EQ(done.count(true), 1);
    // The decrypted data never touched the temporary folder.
    EXPECT_EQ(temporary.entries(), QStringList());
}

TEST(WindowsImporter, AllValidAddressesSkipTheReview)
{
    QStringList statements = singleClient();
    statements.append(u"UPDATE Account SET HolderAddressType = 1, HolderName = 'Muster AG', "
                      "HolderPstCd = '8000', HolderTwnNm = 'Zürich' WHERE AccountId = 'A2'"_s);
    statements.append(u"DELETE FROM Payment WHERE PaymentId = 2"_s);
    WindowsImport run(statements);
    run.screens->doubtful.append(WindowsImportScreens::DoubtfulAddress{});
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(run.wizard.recorder.waitFor([&] { return !run.wizard.recorder.events.isEmpty(); }));
    // The review was never asked, so what the test put there is still there.
    EXPECT_EQ(run.screens->doubtful.size(), 1);
}

TEST(WindowsImporter, SeveralClientsAreChosenFrom)
{
    WindowsImport run(windowsStatements());
    run.screens->answerClient = 2;
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(run.wizard.recorder.waitFor([&] { return !run.wizard.recorder.events.isEmpty(); }));
    ASSERT_TRUE(run.screens->shownClients.has_value());
    ASSERT_EQ(run.screens->shownClients->size(), 2);
    EXPECT_EQ(run.screens->shownClients->at(1).name, u"Other GmbH"_s);
    EXPECT_EQ(run.importer->clientID(), 2);
    EXPECT_EQ(run.importer->validAccounts(),
              QStringList({u"CH3908704016075473007"_s, u"CH5604835012345678009"_s}));
}

TEST(WindowsImporter, WrongPasswordAlertsAndReturnsToTheFileScreen)
{
    WindowsImport run(windowsStatements(), u"falsch"_s);
    const PrivateTemporaryFolder temporary;
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(run.wizard.recorder.waitFor([&] { return !run.wizard.recorder.events.isEmpty(); }));
    EXPECT_EQ(run.wizard.recorder.events,
              QStringList{u"alert "_s + LocalizedStrings::loadOldConvertWinErrorOpenFileTitle()});
    EXPECT_EQ(run.wizard.recorder.alerts.first().informativeText,
              LocalizedStrings::loadOldConvertWinErrorOpenFileMessage());
    run.wizard.settle();
    EXPECT_EQ(run.wizard.navigation->controllers().size(), 1);
    EXPECT_FALSE(QFile::exists(run.newPath));
    EXPECT_EQ(temporary.entries(), QStringList());
}

TEST(WindowsImporter, ACutOffFileSaysSoInsteadOfAskingForThePassword)
{
    WindowsImport run(windowsStatements());
    QFile file(run.oldPath);
    ASSERT_TRUE(file.resize(file.size() - 5));
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(run.wizard.recorder.waitFor([&] { return !run.wizard.recorder.events.isEmpty(); }));
    ASSERT_EQ(run.wizard.recorder.alerts.size(), 1);
    EXPECT_EQ(run.wizard.recorder.alerts.first().informativeText,
              LocalizedStrings::loadOldConvertWinErrorTruncatedMessage());
    EXPECT_FALSE(QFile::exists(run.newPath));
}

TEST(WindowsImporter, EmptyDatabaseFailsAtTheClientQuery)
{
    WindowsImport run({});
    writeFile(run.oldPath, encryptWindowsFile(QByteArray(), "pw"));
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(run.wizard.recorder.waitFor([&] { return !run.wizard.recorder.events.isEmpty(); }));
    ASSERT_EQ(run.wizard.recorder.events.size(), 1);
    EXPECT_TRUE(run.wizard.recorder.events.first().startsWith(u"alert "_s));
    EXPECT_NE(run.wizard.recorder.events.first(),
              u"alert "_s + LocalizedStrings::loadOldConvertWinErrorOpenFileTitle());
}

TEST(WindowsImporter, ReleasedMidwayLeavesNothingBehind)
{
    const PrivateTemporaryFolder temporary;
    {
        WindowsImport run(windowsStatements());
        run.screens->answerClient.reset();
        run.wizard.router->setImporter(run.importer);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.screens->shownClients.has_value(); }, 30'000));
        run.importer.reset();
        run.wizard.router->setImporter(nullptr);
    }
    EXPECT_EQ(temporary.entries(), QStringList());
}

TEST(WindowsImporter, FailedCategoryReadStillWritesTheDocumentThenSaysSo)
{
    QStringList statements = singleClient();
    statements.append(u"DROP TABLE Category"_s);
    WindowsImport run(statements);
    run.wizard.router->setImporter(run.importer);
    ASSERT_TRUE(
        run.wizard.recorder.waitFor([&] { return run.wizard.recorder.events.size() >= 4; }));
    EXPECT_EQ(run.wizard.recorder.events,
              QStringList({u"open "_s + run.newPath + u" shown"_s, u"report"_s, u"close"_s,
                           u"alert no such table: Category"_s}));
    auto store = platform::PersistentStore::open(run.newPath, documentModel());
    ASSERT_TRUE(store);
    auto context = std::move(*ObjectContext::create(*store));
    EXPECT_EQ(all<Payment>(*context).size(), 4);
    EXPECT_TRUE(all<Tag>(*context).isEmpty());
}

TEST(WindowsRouter, NamesItsWindowsAndChecksTheChosenFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"data.qzwin"_s);
    writeFile(path, "x");
    NavigationViewController navigation;
    const WindowsRouter router(&navigation);
    EXPECT_EQ(router.windowPrefix(), LocalizedStrings::loadOldWindowTitleWin());
    EXPECT_FALSE(WindowsRouter::validateOldFile(QUrl::fromLocalFile(path)).has_value());
    EXPECT_EQ(WindowsRouter::validateOldFile(QUrl::fromLocalFile(folder.filePath(u"none"_s))),
              LocalizedStrings::loadOldConvertErrorWinFileNotExist());
}

} // namespace
} // namespace tarnwick::test
