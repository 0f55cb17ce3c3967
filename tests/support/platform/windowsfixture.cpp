/*
 * Builds the pieces of a Windows data file for tests: SQL statements, the SQLite database they
 * produce as bytes, and the encrypted form of such bytes. The steps are meant to be chained, with
 * the statements run in memory, the database serialized and the result encrypted under a password
 * and salt. They share no state, so a test can add or change statements before the first step, or
 * stop at the plain bytes.
 */
#include "windowsfixture.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

QByteArray plainDatabase(const QStringList &statements)
{
    sqlite3 *database = nullptr;
    sqlite3_open(":memory:", &database);
    for (const QString &statement : statements) {
        char *message = nullptr;
        // A failing statement marks the test as failed but the rest still run, so one run reports
        // every bad statement. The message stays null on success, which sqlite3_free accepts.
        if (sqlite3_exec(database, statement.toUtf8().constData(), nullptr, nullptr, &message) !=
            SQLITE_OK)
            ADD_FAILURE() << statement.toStdString() << ": " << message;
        sqlite3_free(message);
    }
    sqlite3_int64 size = 0;
    // Serializing gives the bytes the database would have as a file on disk. The buffer belongs to
    // the caller, so it is copied before it is freed.
    unsigned char *bytes = sqlite3_serialize(database, "main", &size, 0);
    const QByteArray result(reinterpret_cast<const char *>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    sqlite3_close(database);
    return result;
}

QByteArray encryptWindowsFile(const QByteArray &plain, const QByteArray &password,
                              const QByteArray &salt)
{
    // One derivation yields both secrets: the first 32 bytes are the AES-256 key and the last 16
    // the initialization vector. The same password and salt therefore give the same output for the
    // same data, and a reader has to use the same iteration count, hash and split.
    unsigned char material[48];
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                      reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                      50000, EVP_sha1(), 48, material);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, material, material + 32);
    // CBC padding adds 1 to 16 bytes, a full block when the length is already a multiple of 16:
    // 4096 plain bytes become 4112. Sixteen spare bytes are thus enough for any input.
    QByteArray cipher(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()),
                      int(plain.size()));
    // The final call writes the padded last block directly behind what the update wrote, and the
    // two lengths together give the true size for the truncation.
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(cipher.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    cipher.truncate(written + last);
    // The salt goes in front unencrypted because the key cannot be derived without it. Its length
    // is not stored, so a reader has to know it.
    return salt + cipher;
}

// The tables declare no foreign keys, so rows may point at nothing: category C6 names main
// category M9, which has no row, and one account has a NULL id. Account A2 is linked to both
// clients. The category name 'Miete' occurs four times: C1 and C3 under the same main category, C4
// under one of another type, and C5 under one of client 2. Changing an id here means changing each
// row that refers to it.
QStringList windowsStatements()
{
    // Each %1 is replaced by the prefix, but the first column has none: the CREATE statements end
    // in the bare prefix just before this text, so "Holder" joins "AddressType INTEGER" to form
    // HolderAddressType. Columns without a type keep values as they were inserted, so an amount
    // given as '100.00' stays text while 1250.5 stays a number.
    const QString address = u"AddressType INTEGER, %1Name, %1StrtNm, %1BldgNb, %1PstCd, %1TwnNm, "
                            "%1Ctry, %1AdrLine1, %1Addr1, %1Addr2, %1Addr3, %1Addr4"_s;
    // The order matters, as each table has to exist before its rows are inserted. Rows with
    // address type 1 fill the name, street, number, postcode and town columns as far as they are
    // known, and rows with type 0 use the Addr1 to Addr3 lines instead. Payment 1 has blanks
    // around its recipient's account while payments 3 and 6 have none, so the three accounts are
    // equal only after trimming. Account A3 is inserted before A1, so row order does not follow
    // the ids.
    return {
        u"CREATE TABLE Mandator (MandatorId INTEGER, Name TEXT)"_s,
        u"INSERT INTO Mandator VALUES (1, 'Muster AG'), (2, 'Other GmbH')"_s,
        u"CREATE TABLE AccountPerMandator (AccountId TEXT, MandatorId INTEGER)"_s,
        u"INSERT INTO AccountPerMandator VALUES ('A1', 1), ('A2', 1), ('A2', 2), ('A3', 2), "
        "(NULL, 1)"_s,
        u"CREATE TABLE Account (AccountId TEXT, FibuAccountNo, Currency, Description, Number, "
        "BC, Holder"_s +
            address.arg(u"Holder"_s) + u")"_s,
        u"INSERT INTO Account (AccountId, FibuAccountNo, Currency, Description, Number, BC, "
        "HolderAddressType, HolderName, HolderStrtNm, HolderBldgNb, HolderPstCd, HolderTwnNm) "
        "VALUES ('A3', '3000', 'CHF', 'Fremd', 'CH3908704016075473007', '8704', 1, 'Other "
        "GmbH', 'Weg', '1', '2501', 'Biel')"_s,
        u"INSERT INTO Account (AccountId, FibuAccountNo, Currency, Description, Number, BC, "
        "HolderAddressType, HolderName, HolderStrtNm, HolderBldgNb, HolderPstCd, HolderTwnNm) "
        "VALUES ('A1', '1020', 'CHF', 'Hauptkonto', 'CH9300762011623852957', '762', 1, "
        "'Muster AG', 'Bahnhofstrasse', '12', '8000', 'Zürich')"_s,
        u"INSERT INTO Account (AccountId, Currency, Number, BC, HolderAddressType, HolderAddr1, "
        "HolderAddr2, HolderAddr3) VALUES ('A2', 'EUR', 'CH5604835012345678009', '4835', 0, "
        "'Muster AG', 'Seeweg 3', '8000 Zürich')"_s,
        u"INSERT INTO Account (AccountId, Number, HolderAddressType, HolderName) VALUES (NULL, "
        "'CH00', 1, 'Niemand')"_s,
        u"CREATE TABLE Payment (PaymentId, BookingText, Amount, Currency, BankInstruction, "
        "Message, Flag, PaymentType, ComReference, DueDate, Archived, AccountId, BenAccount, "
        "BankAccount, BankBC, BankBIC, CategoryId, MandatorId, Ben"_s +
            address.arg(u"Ben"_s) + u")"_s,
        // Client 1: a red payment on A1 to a structured address, archived, salary, flag 56.
        u"INSERT INTO Payment (PaymentId, BookingText, Amount, Currency, Message, Flag, "
        "PaymentType, DueDate, Archived, AccountId, BenAccount, CategoryId, MandatorId, "
        "BenAddressType, BenName, BenStrtNm, BenBldgNb, BenPstCd, BenTwnNm) VALUES (1, "
        "'Miete Mai', 1250.5, 'CHF', 'Miete Mai', 57, 1, '2024-05-01 00:00:00', "
        "'2024-05-02 10:00:00', 'A1', ' 01-000162-8 ', 'C1', 1, 1, 'Vermieter AG', "
        "'Hauptstrasse', '5', '2501', 'Biel')"_s,
        // Client 1: a QR payment on A2 in "eUr" with a text amount to a free-line address,
        // NULL flag, no due date, not archived.
        u"INSERT INTO Payment (PaymentId, Amount, Currency, PaymentType, AccountId, BenAccount, "
        "CategoryId, MandatorId, BenAddressType, BenAddr1, BenAddr2, BenAddr3) VALUES (2, "
        "'100.00', 'eUr', 18, 'A2', 'CH4431999123000889012', 'C3', 1, 0, 'Muster Strom', "
        "'Werkstrasse 1', '2501 Biel')"_s,
        // Client 1: the same recipient again, NULL payment type: the orange form.
        u"INSERT INTO Payment (PaymentId, Amount, Currency, AccountId, BenAccount, MandatorId, "
        "BenAddressType, BenName, BenStrtNm, BenBldgNb, BenPstCd, BenTwnNm) VALUES (3, 20, "
        "'CHF', 'A1', '01-000162-8', 1, 1, 'Vermieter AG', 'Hauptstrasse', '5', '2501', "
        "'Biel')"_s,
        // Client 1: the red payment's recipient again.
        u"INSERT INTO Payment (PaymentId, Amount, Currency, PaymentType, AccountId, BenAccount, "
        "MandatorId, BenAddressType, BenName, BenStrtNm, BenBldgNb, BenPstCd, BenTwnNm) VALUES "
        "(6, 30, 'CHF', 1, 'A1', '01-000162-8', 1, 1, 'Vermieter AG', 'Hauptstrasse', '5', "
        "'2501', 'Biel')"_s,
        // Client 2 on the shared account A2, and on its own A3.
        u"INSERT INTO Payment (PaymentId, Amount, Currency, PaymentType, AccountId, MandatorId, "
        "BenAddressType, BenName, BenPstCd, BenTwnNm) VALUES (4, 7, 'CHF', 5, 'A2', 2, 1, "
        "'Fremder Empfänger', '8000', 'Zürich'), (5, 8, 'CHF', 5, 'A3', 2, 1, 'Dritter', "
        "'8000', 'Zürich')"_s,
        u"CREATE TABLE MainCategory (MainCategoryId, Type, Name, MandatorId)"_s,
        u"INSERT INTO MainCategory VALUES ('M1', 2, 'Wohnen', 1), ('M2', 4, 'Büro', 1), "
        "('M3', 3, 'Andere Art', 1), ('M4', 2, 'Fremd', 2)"_s,
        u"CREATE TABLE Category (CategoryId, Name, MainCategoryId)"_s,
        u"INSERT INTO Category VALUES ('C1', 'Miete', 'M1'), ('C2', 'Miete-1', 'M1'), "
        "('C3', 'Miete', 'M1'), ('C4', 'Miete', 'M3'), ('C5', 'Miete', 'M4'), "
        "('C6', 'Ohne', 'M9'), ('C7', 'Papier', 'M2')"_s,
    };
}

} // namespace tarnwick::test
