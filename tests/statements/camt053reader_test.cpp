#include <statements/camt053reader.h>
#include <statements/camt053statements.h>
#include <statements/xmldeserializer.h>
#include <statements/xmlstreamparser.h>

#include <support/testenvironment.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Code = Camt053Reader::Error::Code;

QString fixture(const QString &name)
{
    return test::fixturesFolder() + u"/statements/"_s + name;
}

QString sample(const QString &name)
{
    const QString folder = test::testDataFolder();
    return folder.isEmpty() ? QString() : folder + u"/camt053/"_s + name;
}

#define SKIP_WITHOUT_SAMPLES()                                                                     \
    if (test::testDataFolder().isEmpty())                                                          \
    GTEST_SKIP() << "the shared sample statements are absent"

Camt053Reader::Result readFile(const QString &path)
{
    QFile file(path);
    return Camt053Reader::read(file);
}

Camt053Reader::Result readBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    return Camt053Reader::read(buffer);
}

QDateTime utcDay(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

const QByteArray statementHeadForBatch =
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt><Stmt>"
    "<Acct><Id><IBAN>CH9300762011623852957</IBAN></Id></Acct>";

/// The exit code of xmllint checking `file` against a schema, or -1 when xmllint is missing.
int schemaCheck(const QString &schema, const QString &file)
{
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    if (xmllint.isEmpty())
        return -1;
    QProcess process;
    process.start(xmllint, {u"--noout"_s, u"--schema"_s, schema, file});
    process.waitForFinished(60000);
    return process.exitCode();
}

TEST(Camt053Reader, ReadsAWholeStatementFile)
{
    const auto result = readFile(fixture(u"whole-statement.xml"_s));
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    const QList<Camt053Statement> &statements = result.statement.statements;
    ASSERT_EQ(statements.size(), 2);

    const Camt053Statement &first = statements[0];
    EXPECT_EQ(first.account.id.iban, u"CH9300762011623852957"_s);
    EXPECT_EQ(first.account.currency, u"CHF"_s);
    EXPECT_EQ(first.account.owner->name, u"Muster AG"_s);
    EXPECT_EQ(first.account.owner->address.town, u"Zürich"_s);
    const QList<Camt053Balance> balances{{{u"2397.2"_s, u"CHF"_s},
                                          CreditDebitType::credit,
                                          {u"OPBD"_s, QString()},
                                          utcDay(2024, 3, 4)},
                                         {{u"2700"_s, u"CHF"_s},
                                          CreditDebitType::credit,
                                          {u"CLBD"_s, QString()},
                                          utcDay(2024, 3, 5)}};
    EXPECT_EQ(first.balances, balances);
    ASSERT_EQ(first.entities.size(), 2);

    const Camt053Entity &credit = first.entities[0];
    EXPECT_EQ(credit.reference, u"1"_s);
    EXPECT_EQ(credit.creditDebitIndicator, CreditDebitType::credit);
    EXPECT_EQ(credit.amount, (Camt053Amount{u"500.00"_s, u"CHF"_s}));
    EXPECT_EQ(credit.bookingDate, utcDay(2024, 3, 5));
    EXPECT_EQ(credit.accountServiceReference, u"TW-REF-0001"_s);
    ASSERT_EQ(credit.details.size(), 1);
    EXPECT_EQ(credit.details[0].batch->numberOfTransactions, u"1"_s);
    const Camt053TransactionDetails &incoming = credit.details[0].transactionDetails();
    EXPECT_EQ(incoming.relatedParties->debtor->name, u"Peter Käufer"_s);
    EXPECT_EQ(incoming.relatedParties->debtor->address->addressLines,
              (QList<QString>{u"Rue du Lac 3"_s, u"1003 Lausanne"_s}));
    EXPECT_EQ(incoming.relatedParties->debtorAccount->id.iban, u"CH5604835012345678009"_s);
    EXPECT_EQ(incoming.relatedAgents->debtorAgent->institutionID.bicfi, u"CRESCHZZ80A"_s);
    EXPECT_EQ(incoming.remittanceInfo->structured->creditor.type.code.proprietary, u"QRR"_s);
    EXPECT_EQ(incoming.remittanceInfo->structured->creditor.reference,
              u"210000000003139471430009017"_s);
    EXPECT_EQ(incoming.relatedDates->acceptanceDateTime, u"2024-03-05T09:15:00"_s);

    const Camt053Entity &debit = first.entities[1];
    EXPECT_EQ(debit.creditDebitIndicator, CreditDebitType::debit);
    EXPECT_EQ(debit.bookingDate, QDateTime(QDate(2024, 3, 6), QTime(0, 0), QTimeZone(3600)));
    EXPECT_EQ(debit.valueDate, utcDay(2024, 3, 6));
    const Camt053TransactionDetails &returned = debit.details[0].transactionDetails();
    EXPECT_EQ(returned.amountDetails->instructedAmouont.amount,
              (Camt053Amount{u"200.00"_s, u"EUR"_s}));
    EXPECT_EQ(returned.amountDetails->instructedAmouont.exchangeRate.rate, u"0.951"_s);
    EXPECT_EQ(returned.charges->records.size(), 2);
    EXPECT_EQ(returned.relatedParties->creditorAccount->name, u"Lieferant Konto"_s);
    EXPECT_EQ(returned.relatedAgents->creditorAgent->institutionID.bicfi, u"COBADEFFXXX"_s);
    EXPECT_EQ(returned.purpose->code, u"SUPP"_s);
    EXPECT_EQ(returned.remittanceInfo->unstructured,
              (QList<QString>{u"Rechnung 2024-017"_s, u"Retoure"_s}));
    EXPECT_EQ(returned.returnInfo->reason.code, (Camt053CodeOrProprietary{u"AC04"_s, QString()}));
    EXPECT_EQ(returned.returnInfo->addInfo, QList<QString>{u"Account closed"_s});
    EXPECT_EQ(returned.addInfo, u"Returned by the creditor bank"_s);

    EXPECT_EQ(statements[1].account.id.other, u"12-345678-9"_s);
    EXPECT_EQ(statements[1].account.currency, u"EUR"_s);
    EXPECT_EQ(statements[1].entities.size(), 1);
}

TEST(Camt053Reader, StatementFixturesMeetTheSchema)
{
    SKIP_WITHOUT_SAMPLES();
    // The fixture of the newer editions is written in camt.053.001.13 and checked in .12 too,
    // the same document in that edition's namespace.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile newer(fixture(u"newer-edition.xml"_s));
    ASSERT_TRUE(newer.open(QIODevice::ReadOnly));
    QFile edition12(folder.filePath(u"newer-edition-12.xml"_s));
    ASSERT_TRUE(edition12.open(QIODevice::WriteOnly));
    edition12.write(newer.readAll().replace("camt.053.001.13", "camt.053.001.12"));
    edition12.close();
    const struct {
        QString file;
        const char *schema;
    } cases[] = {
        {fixture(u"whole-statement.xml"_s), "04"},
        {fixture(u"iso-structures.xml"_s), "04"},
        {fixture(u"newer-edition.xml"_s), "13"},
        {edition12.fileName(), "12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const int exitCode = schemaCheck(test::testDataFolder() + u"/xsd/camt.053.001."_s +
                                             QLatin1StringView(c.schema) + u".xsd"_s,
                                         c.file);
        if (exitCode < 0)
            GTEST_SKIP() << "xmllint is not installed";
        EXPECT_EQ(exitCode, 0);
    }
}

TEST(Camt053Reader, TakesEveryValueFromItsOwnElement)
{
    const auto result = readFile(fixture(u"iso-structures.xml"_s));
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    ASSERT_EQ(result.statement.statements.size(), 1);
    const Camt053Statement &statement = result.statement.statements[0];
    ASSERT_EQ(statement.balances.size(), 1);
    ASSERT_EQ(statement.entities.size(), 2);
    const Camt053Entity &pending = statement.entities[0];
    ASSERT_EQ(pending.details.size(), 1);
    const Camt053TransactionDetails &transaction = pending.details[0].transactionDetails();
    const Camt053Party &debtor = transaction.relatedParties->debtor;
    const Camt053ClearingSystemID &clearing =
        transaction.relatedAgents->debtorAgent->institutionID.clearingSystemID;
    const Camt053ReferredDocumentAmount &amounts = transaction.remittanceInfo->structured->amount;
    const auto text = [](const Camt053Amount &amount) {
        return amount.currency + u' ' + amount.numberString;
    };
    const struct {
        const char *what;
        QString value;
        QString expected;
    } cases[] = {
        // Where the same name stands deeper, the deeper element is not the value's.
        {"balance beside a credit line", text(statement.balances[0].amount), u"CHF 100.00"_s},
        {"entry without its own servicer reference", pending.accountServiceReference, {}},
        {"transaction's own servicer reference", transaction.references->accountServiceReference,
         u"TW-TX-REF-1"_s},
        {"party without a name", debtor.name, {}},
        {"the name of its contact", debtor.contactDetails->name, u"Erika Beispiel"_s},
        {"proprietary party after a debtor's scheme name",
         transaction.relatedParties->proprietary->type, u"Beneficiary"_s},
        {"the debtor's scheme name", debtor.id->organisation.others.value(0).schemeName.proprietary,
         u"UID"_s},
        // Structures the bank sends, each from its own element.
        {"party identification", debtor.id->organisation.others.value(0).id, u"CHE-109.322.551"_s},
        {"contact's e-mail", debtor.contactDetails->emailAddress, u"erika@example.ch"_s},
        {"clearing system", clearing.clearingSystem.code, u"CHBCC"_s},
        {"clearing member", clearing.memberID, u"00230"_s},
        {"agent's name beside its member identification", clearing.name, u"UBS Switzerland AG"_s},
        {"agent's other identification", clearing.other, u"UBS-1"_s},
        {"due amount", text(amounts.duePayable), u"CHF 100.00"_s},
        {"discount", text(amounts.discountsApplied.value(0).amount), u"CHF 2.00"_s},
        {"tax", text(amounts.taxes.value(0).amount), u"CHF 7.49"_s},
        {"remitted amount", text(amounts.remitted), u"CHF 98.00"_s},
        {"referred document's issuer", transaction.remittanceInfo->structured->docInfo.issuer,
         u"Stiftung Beispiel"_s},
        {"charge's tax", text(transaction.charges->records.value(0).tax.amount), u"CHF 0.16"_s},
        {"deal price", text(transaction.relatedPrice->dealPrice.amount), u"CHF 98.00"_s},
        {"original bank transaction code",
         transaction.returnInfo->originalBankTransactionCode.domain.family.code, u"ICDT"_s},
        // Values no reader took before.
        {"entry status", pending.status->code, u"PDNG"_s},
        {"entry's bank transaction code", pending.bankTransactionCode->domain.family.subcode,
         u"ESCT"_s},
        {"entry's proprietary code", pending.bankTransactionCode->proprietary.code, u"Z26"_s},
        {"its issuer", pending.bankTransactionCode->proprietary.issuer, u"TW Bank"_s},
        {"transaction's proprietary code", transaction.bankTransactionCode->proprietary.code,
         u"Z26-1"_s},
        {"code of an entry without details",
         statement.entities[1].bankTransactionCode->proprietary.code, u"Z44"_s},
        {"statement id", statement.id, u"TW-ISO-STMT-1"_s},
        {"electronic sequence number", statement.electronicSequenceNumber, u"42"_s},
        {"legal sequence number", statement.legalSequenceNumber, u"7"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    EXPECT_EQ(statement.creationDateTime,
              QDateTime(QDate(2024, 4, 2), QTime(7, 0), QTimeZone(7200)));
    EXPECT_EQ(statement.balances[0].date,
              QDateTime(QDate(2024, 4, 1), QTime(23, 59, 59), QTimeZone(7200)));
}

TEST(Camt053Reader, IsLenientWithABankFile)
{
    const auto result = readFile(fixture(u"lenient-statement.xml"_s));
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    ASSERT_EQ(result.statement.statements.size(), 1);
    const Camt053Statement &statement = result.statement.statements[0];
    EXPECT_EQ(statement.account.id.iban, u"CH8809000000505005006"_s);
    ASSERT_EQ(statement.entities.size(), 1);
    const Camt053Entity &entry = statement.entities[0];
    EXPECT_EQ(entry.bookingDate, utcDay(2011, 7, 25));
    EXPECT_FALSE(entry.valueDate.has_value());
    EXPECT_EQ(entry.amount.numberString, u"3.50"_s);
    EXPECT_EQ(entry.details[0].transactionDetails().relatedAgents->debtorAgent->institutionID.bicfi,
              u"POFICHBEXXX"_s);
}

TEST(Camt053Reader, SaysWhatItCouldNotReadAndKeepsWhatItRead)
{
    const QByteArray head =
        "<Document><BkToCstmrStmt>\n<Stmt><Acct><Id><IBAN>CH1</IBAN></Id></Acct>"
        "<Ntry><NtryRef>1</NtryRef></Ntry>";
    const auto iso = [](const char *message) {
        return "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:" + QByteArray(message) +
               "'><BkToCstmrStmt><Stmt/></BkToCstmrStmt></Document>";
    };
    const struct {
        const char *name;
        QByteArray xml;
        Code code;
        qint64 line;
        qsizetype statements;
        const char *says;
    } cases[] = {
        {"empty document", "", Code::malformedXML, 1, 0, "empty"},
        {"not XML", "statement", Code::malformedXML, 1, 0, "not well-formed"},
        {"cut off after a statement",
         "<Document><BkToCstmrStmt>\n<Stmt><Acct><Id><IBAN>CH1</IBAN></Id></Acct></Stmt>\n"
         "<Stmt><Acct><Id><IBAN>CH2</IBAN></Id></Acct>",
         Code::truncated, 3, 2, "cut off"},
        {"cut off inside a tag", head + "<Ntry><Amt Ccy=\"CH", Code::truncated, 2, 1, "cut off"},
        {"mismatched tag", head + "\n</Acct>", Code::malformedXML, 3, 1, "line 3"},
        {"Latin-1 without a declaration", head + "\n<Ntry><NtryRef>M\xfcller</NtryRef>",
         Code::invalidEncoding, 3, 1, "declares no other encoding"},
        {"Latin-1 declared as UTF-8",
         "<?xml version='1.0' encoding='UTF-8'?>\n" + head + "<Ntry><NtryRef>\xe9t",
         Code::invalidEncoding, 3, 1, "encoding the document declares"},
        {"another document", "<Document><CstmrCdtTrfInitn/></Document>", Code::noStatementMessage,
         0, 0, "\"Document\""},
        {"another message", iso("camt.054.001.04"), Code::noStatementMessage, 1, 0,
         "camt.054.001.04"},
        {"another namespace", "<c:Document xmlns:c='urn:x'><c:BkToCstmrStmt/></c:Document>",
         Code::noStatementMessage, 1, 0, "\"urn:x\""},
        {"the first version", iso("camt.053.001.01"), Code::unsupportedVersion, 1, 0,
         "camt.053.001.01"},
        {"a version after the last one read", iso("camt.053.001.14"), Code::unsupportedVersion, 1,
         0, "camt.053.001.02 to camt.053.001.13"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBytes(c.xml);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code, c.code);
        EXPECT_EQ(result.error->line, c.line);
        EXPECT_TRUE(result.error->message.contains(QString::fromUtf8(c.says)))
            << result.error->message.toStdString();
        ASSERT_EQ(result.statement.statements.size(), c.statements);
        // The statement the read stopped in is kept with what closed in it.
        if (c.statements > 0 && c.xml.startsWith(head)) {
            EXPECT_EQ(result.statement.statements.last().entities.size(), 1);
        }
    }
    for (const char *version : {"camt.053.001.02", "camt.053.001.08", "camt.053.001.13"}) {
        SCOPED_TRACE(version);
        const auto result = readBytes(iso(version));
        EXPECT_FALSE(result.error.has_value()) << result.error->message.toStdString();
        EXPECT_EQ(result.statement.statements.size(), 1);
    }
}

/// Reads `whole` cut after each of its bytes up to its last ">" and expects each cut to be
/// reported as cut short, with where.
void expectCutShortWherever(const QByteArray &whole)
{
    const qsizetype end = whole.lastIndexOf('>');
    int insideCharacter = 0;
    for (qsizetype size = 1; size <= end; ++size) {
        const QByteArray cut = whole.first(size);
        SCOPED_TRACE(cut.right(40).toStdString());
        const auto result = readBytes(cut);
        ASSERT_TRUE(result.error.has_value());
        ASSERT_EQ(result.error->code, Code::truncated) << result.error->message.toStdString();
        EXPECT_GE(result.error->line, 1);
        EXPECT_LE(result.error->line, cut.count('\n') + 1);
        EXPECT_GE(result.error->column, 1);
        EXPECT_TRUE(result.error->message.contains(
            u"line %1, column %2"_s.arg(result.error->line).arg(result.error->column)));
        if ((uchar(whole[size]) & 0xC0) == 0x80)
            ++insideCharacter;
    }
    EXPECT_GE(insideCharacter, 1);
}

TEST(Camt053Reader, ReportsAFileCutAnywhereAsCutShort)
{
    // Cut after every byte before the document's last ">": in the declaration, a comment, a
    // tag, a name, an attribute value, a text, a CDATA section and inside its multi-byte
    // characters ("Zürich", "Käufer").
    for (const QString &name : {u"whole-statement.xml"_s, u"newer-edition.xml"_s}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(fixture(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        expectCutShortWherever(file.readAll());
    }
}

TEST(Camt053Reader, ReadsANamespaceWithAPrefix)
{
    QFile file(fixture(u"whole-statement.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray plain = file.readAll();
    // Every element in the statement's namespace through the prefix "c", and one element of
    // another namespace that must not be taken for the statement's own.
    QByteArray prefixed = plain;
    prefixed.replace("</", "\x01").replace("<", "<c:").replace("\x01", "</c:");
    prefixed.replace("<c:?xml", "<?xml")
        .replace("xmlns=", "xmlns:c=")
        .replace("<c:Ntry>", "<c:Ntry><o:NtryRef xmlns:o='urn:other'>not this</o:NtryRef>");
    ASSERT_NE(prefixed.indexOf("<c:BkToCstmrStmt>"), -1);
    const auto expected = readBytes(plain);
    ASSERT_FALSE(expected.error.has_value());
    const auto result = readBytes(prefixed);
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    EXPECT_EQ(result.statement, expected.statement);
}

TEST(Camt053Reader, ResolvesNamespacesElementByElement)
{
    const QByteArray ns = "urn:iso:std:iso:20022:tech:xsd:camt.053.001.08";
    const auto message = [&ns](const QByteArray &entries) {
        return "<Document xmlns='" + ns + "'><BkToCstmrStmt><GrpHdr><MsgId>M</MsgId></GrpHdr>" +
               "<Stmt><Id>S</Id>" + entries + "</Stmt></BkToCstmrStmt></Document>";
    };
    const QByteArray plain = "<Ntry><NtryRef>1</NtryRef><Amt Ccy='CHF'>5.20</Amt><NtryDtls>"
                             "<TxDtls><Refs><EndToEndId>E1</EndToEndId></Refs></TxDtls>"
                             "</NtryDtls></Ntry>";
    const auto expected = readBytes(message(plain));
    ASSERT_FALSE(expected.error.has_value());
    ASSERT_EQ(expected.statement.statements.value(0).entities.size(), 1);
    const struct {
        const char *name;
        QByteArray entry;
    } cases[] = {
        {"prefix declared on the entry",
         "<k:Ntry xmlns:k='" + ns +
             "'><k:NtryRef>1</k:NtryRef><k:Amt Ccy='CHF'>5.20</k:Amt><k:NtryDtls><k:TxDtls>"
             "<k:Refs><k:EndToEndId>E1</k:EndToEndId></k:Refs></k:TxDtls></k:NtryDtls></k:Ntry>"},
        {"prefix declared on a transaction",
         "<Ntry><NtryRef>1</NtryRef><Amt Ccy='CHF'>5.20</Amt><NtryDtls><t:TxDtls xmlns:t='" + ns +
             "'><t:Refs><EndToEndId>E1</EndToEndId></t:Refs></t:TxDtls></NtryDtls></Ntry>"},
        {"default namespace declared again",
         "<Ntry xmlns='" + ns +
             "'><NtryRef>1</NtryRef><Amt Ccy='CHF'>5.20</Amt><NtryDtls><TxDtls><Refs>"
             "<EndToEndId>E1</EndToEndId></Refs></TxDtls></NtryDtls></Ntry>"},
        {"prefix declared and never used", "<Ntry xmlns:unused='urn:other'>" + plain.mid(6)},
        {"one prefix bound again to another namespace further out",
         "<x:Ntry xmlns:x='" + ns +
             "'><x:NtryRef>1</x:NtryRef><x:Amt Ccy='CHF'>5.20</x:Amt><x:NtryDtls><x:TxDtls>"
             "<x:Refs><x:EndToEndId>E1</x:EndToEndId><x:Prtry xmlns:x='urn:other'/></x:Refs>"
             "</x:TxDtls></x:NtryDtls></x:Ntry>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBytes(message(c.entry));
        ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
        EXPECT_EQ(result.statement, expected.statement);
    }
}

TEST(Camt053Reader, StopsAtAnElementThatStandsWhereEntriesAreAndIsNoneOfThem)
{
    const QByteArray head = "<Document xmlns='urn:iso:std:iso:20022:tech:xsd:camt.053.001.08'>"
                            "<BkToCstmrStmt><Stmt>\n<Ntry><NtryRef>1</NtryRef></Ntry>\n";
    const QByteArray tail = "<Ntry><NtryRef>3</NtryRef></Ntry></Stmt></BkToCstmrStmt></Document>";
    const struct {
        const char *name;
        QByteArray element;
        const char *says;
    } cases[] = {
        {"an entry in another namespace",
         "<k:Ntry xmlns:k='urn:iso:std:iso:20022:tech:xsd:camt.052.001.08'/>",
         "\"Ntry\" of the namespace \"urn:iso:std:iso:20022:tech:xsd:camt.052.001.08\""},
        {"an entry in no namespace", "<Ntry xmlns=''/>", "\"Ntry\" in no namespace"},
        {"a misspelt entry", "<Entry/>", "\"Entry\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBytes(head + c.element + tail);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code, Code::unexpectedElement);
        EXPECT_EQ(result.error->line, 3);
        EXPECT_EQ(result.error->column, 1);
        EXPECT_TRUE(result.error->message.contains(QString::fromUtf8(c.says)))
            << result.error->message.toStdString();
        // What came before is kept.
        ASSERT_EQ(result.statement.statements.size(), 1);
        EXPECT_EQ(result.statement.statements[0].entities.size(), 1);
    }
    // Below an entry, an element the reader does not know is passed over as before.
    const auto lenient = readBytes(head + "<Ntry><Xtnsn/><NtryRef>2</NtryRef></Ntry>" + tail);
    ASSERT_FALSE(lenient.error.has_value()) << lenient.error->message.toStdString();
    EXPECT_EQ(lenient.statement.statements.value(0).entities.size(), 3);
}

TEST(Camt053Reader, ReportsAnUnreadableDevice)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto missing = readFile(folder.filePath(u"missing.xml"_s));
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_EQ(missing.error->code, Code::unreadable);
    EXPECT_FALSE(missing.error->message.isEmpty());

    QFile writeOnly(folder.filePath(u"out.xml"_s));
    ASSERT_TRUE(writeOnly.open(QIODevice::WriteOnly));
    const auto result = Camt053Reader::read(writeOnly);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, Code::unreadable);
}

TEST(Camt053Reader, RefusesADocumentTypeDeclarationBeforeExpandingIt)
{
    // The expansion would take gigabytes; the refusal comes before the first declaration.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [\n"
                      "<!ENTITY a \"" +
                      QByteArray(4000, 'a') + "\">\n]>\n<Document><BkToCstmrStmt><Stmt><Ntry>";
    for (int index = 0; index < 200'000; ++index)
        bomb += "<NtryRef>&a;</NtryRef>";
    bomb += "</Ntry></Stmt></BkToCstmrStmt></Document>";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray external = "<!DOCTYPE Document [<!ENTITY x SYSTEM \"file://" +
                                QFile::encodeName(folder.filePath(u"secret.txt"_s)) +
                                "\">]><Document><BkToCstmrStmt><Stmt><Ntry><NtryRef>a&x;b"
                                "</NtryRef></Ntry></Stmt></BkToCstmrStmt></Document>";
    const QByteArray plain = "<!DOCTYPE Document><Document><BkToCstmrStmt/></Document>";

    for (const QByteArray &xml : {bomb, external, plain}) {
        SCOPED_TRACE(xml.left(40).toStdString());
        const auto result = readBytes(xml);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code, Code::documentTypeDeclaration);
        EXPECT_TRUE(result.error->message.contains(u"DOCTYPE"_s));
        EXPECT_TRUE(result.statement.statements.isEmpty());
    }
    EXPECT_EQ(readBytes(bomb).error->line, 2);
}

TEST(Camt053Reader, RefusesTextsAndMarkupPastTheirLimits)
{
    const qsizetype longest = XMLDeserializer<>::maximumTextLength;
    const auto statementWith = [](const QByteArray &inside) {
        return "<Document><BkToCstmrStmt><Stmt><Acct><Id><IBAN>CH1</IBAN></Id></Acct>"
               "<Ntry><NtryRef>1</NtryRef></Ntry><Ntry>" +
               inside + "</Ntry></Stmt></BkToCstmrStmt></Document>";
    };
    const auto nested = [](int depth) {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    const struct {
        const char *name;
        QByteArray xml;
        bool refused;
    } cases[] = {
        {"text at the limit", statementWith("<NtryRef>" + QByteArray(longest, 'x') + "</NtryRef>"),
         false},
        {"text over the limit",
         statementWith("<NtryRef>" + QByteArray(longest + 1, 'x') + "</NtryRef>"), true},
        {"text before a child's start counts as the child's",
         statementWith("<AddtlNtryInf>" + QByteArray(longest / 2 + 1, 'x') + "<b>" +
                       QByteArray(longest / 2 + 1, 'x') + "</b></AddtlNtryInf>"),
         true},
        {"many texts under the limit",
         statementWith(("<Ustrd>" + QByteArray(longest / 2, 'x') + "</Ustrd>").repeated(4)), false},
        {"white space is not collected ahead of a text",
         statementWith("<NtryRef>" + QByteArray(3 * longest, ' ') + "x</NtryRef>"), false},
        {"nesting at the limit", statementWith(nested(XMLStreamParser::maximumDepth - 5)), false},
        {"nesting over the limit", statementWith(nested(XMLStreamParser::maximumDepth)), true},
        {"a start tag over a megabyte",
         statementWith("<Amt Ccy=\"" + QByteArray(2 * XMLStreamParser::maximumMarkupBytes, 'C') +
                       "\">1</Amt>"),
         true},
        {"a comment over a megabyte",
         statementWith(
             "<!--" + QByteArray(2 * XMLStreamParser::maximumMarkupBytes, '-').replace("--", "- ") +
             "-->"),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = readBytes(c.xml);
        ASSERT_EQ(result.error.has_value(), c.refused)
            << (result.error ? result.error->message.toStdString() : std::string());
        // A refused read keeps the statement it stopped in, with the entry that closed before.
        ASSERT_EQ(result.statement.statements.size(), 1);
        if (!c.refused)
            continue;
        EXPECT_EQ(result.statement.statements[0].entities.size(), 1);
        EXPECT_EQ(result.error->code, Code::limitExceeded);
        EXPECT_FALSE(result.error->message.isEmpty());
    }

    // What closed before the fault is kept, and the handler has had it.
    int handed = 0;
    QBuffer buffer;
    buffer.setData(statementWith("<NtryRef>" + QByteArray(longest + 1, 'x') + "</NtryRef>"));
    const auto streamed =
        Camt053Reader::read(buffer, [&handed](qsizetype, const Camt053Entity &) { ++handed; });
    EXPECT_EQ(streamed.error->code, Code::limitExceeded);
    EXPECT_EQ(handed, 1);
}

TEST(Camt053Reader, ReadsAnEncodingThatTheParserDoesNotKnowItself)
{
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Document>"
                           "<BkToCstmrStmt><Stmt><Acct><Ownr><Nm>M\xfcller \x80</Nm></Ownr>"
                           "</Acct></Stmt></BkToCstmrStmt></Document>";
    const auto result = readBytes(xml);
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    EXPECT_EQ(result.statement.statements[0].account.owner->name, u"Müller €"_s);

    const auto unknown = readBytes("<?xml version=\"1.0\" encoding=\"x-nonsense\"?><Document/>");
    ASSERT_TRUE(unknown.error.has_value());
    EXPECT_EQ(unknown.error->code, Code::malformedXML);
}

/// Hands out its bytes through the ordinary read path and counts them.
class CountingDevice final : public QIODevice {
public:
    explicit CountingDevice(QByteArray data)
        : m_data(std::move(data))
    {}

    qint64 handedOut() const { return m_handedOut; }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, m_data.size() - m_handedOut);
        std::memcpy(data, m_data.constData() + m_handedOut, static_cast<size_t>(count));
        m_handedOut += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_handedOut = 0;
};

QByteArray generatedStatements(int statementCount, int entryCount)
{
    QByteArray xml = "<?xml version=\"1.0\"?><Document><BkToCstmrStmt><GrpHdr/>";
    for (int statement = 0; statement < statementCount; ++statement) {
        xml += "<Stmt><Acct><Id><IBAN>CH" + QByteArray::number(statement) +
               "</IBAN></Id></Acct>"
               "<Bal><Amt Ccy=\"CHF\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal>";
        for (int entry = 0; entry < entryCount; ++entry) {
            xml += "<Ntry><NtryRef>" + QByteArray::number(entry) +
                   "</NtryRef><Amt Ccy=\"CHF\">12.50</Amt><BookgDt><Dt>2024-03-05</Dt></BookgDt>"
                   "<NtryDtls><TxDtls><RltdPties><Cdtr><Nm>Creditor</Nm></Cdtr></RltdPties>"
                   "<RmtInf><Ustrd>Invoice " +
                   QByteArray::number(entry) + "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>";
        }
        xml += "</Stmt>";
    }
    return xml + "</BkToCstmrStmt></Document>";
}

TEST(Camt053Reader, HandsEachEntryOverAsItClosesWithoutKeepingIt)
{
    QBuffer buffer;
    buffer.setData(generatedStatements(3, 4));
    QList<std::pair<qsizetype, QString>> handed;
    const auto result = Camt053Reader::read(
        buffer, [&handed](qsizetype statementIndex, const Camt053Entity &entity) {
            handed.append({statementIndex, entity.reference});
        });
    ASSERT_FALSE(result.error.has_value());
    ASSERT_EQ(handed.size(), 12);
    for (int index = 0; index < handed.size(); ++index) {
        EXPECT_EQ(handed[index].first, index / 4);
        EXPECT_EQ(handed[index].second, QString::number(index % 4));
    }
    ASSERT_EQ(result.statement.statements.size(), 3);
    for (const Camt053Statement &statement : result.statement.statements) {
        EXPECT_TRUE(statement.entities.isEmpty());
        EXPECT_EQ(statement.balances.size(), 1);
    }
    EXPECT_EQ(result.statement.statements[2].account.id.iban, u"CH2"_s);
}

/// A device that says it holds `size` bytes and gives none: the reader must refuse it by its
/// size before reading.
class SizedDevice final : public QIODevice {
public:
    explicit SizedDevice(qint64 size)
        : m_size(size)
    {
        open(QIODevice::ReadOnly);
    }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_size;
};

TEST(Camt053Reader, RefusesAtOnceToReadWholeAFileTooLargeForIt)
{
    SizedDevice huge(Camt053Reader::wholeReadFileLimit + 1);
    const auto result = Camt053Reader::read(huge);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->code, Code::limitExceeded);
    EXPECT_TRUE(result.error->message.contains(u"entry by entry"_s))
        << result.error->message.toStdString();
    // Read entry by entry it is not refused for its size (this one then cannot be read at all).
    SizedDevice streamed(Camt053Reader::wholeReadFileLimit + 1);
    const auto streamedResult = Camt053Reader::read(streamed, [](qsizetype, Camt053Entity) {});
    ASSERT_TRUE(streamedResult.error.has_value());
    EXPECT_NE(streamedResult.error->code, Code::limitExceeded);
}

TEST(Camt053Reader, StreamsAMessageOfAnyNumberOfStatements)
{
    // Each statement's header is kept, but only the open one counts against the limit of a
    // read that hands entries over: these headers together take more than that limit (a read
    // of the same message stopped after 2,048 statements when all of them counted).
    constexpr int statementCount = 6000;
    QBuffer buffer;
    buffer.setData(generatedStatements(statementCount, 1));
    qsizetype handed = 0;
    const auto result =
        Camt053Reader::read(buffer, [&handed](qsizetype, const Camt053Entity &) { ++handed; });
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    EXPECT_EQ(handed, statementCount);
    ASSERT_EQ(result.statement.statements.size(), statementCount);
    EXPECT_EQ(result.statement.statements.last().balances.size(), 1);
}

TEST(Camt053Reader, ReadsEachEntryAndTransactionAfreshAfterAFullerOne)
{
    // The readers of repeated elements are reused: nothing of a full entry or transaction may
    // reach the bare one after it, and a full one after a bare one reads in full again.
    const QByteArray full =
        "<Ntry><NtryRef>full</NtryRef><Amt Ccy='CHF'>5.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
        "<RvslInd>true</RvslInd><BookgDt><Dt>2024-03-05</Dt></BookgDt>"
        "<ValDt><DtTm>2024-03-05T10:15:00Z</DtTm></ValDt><AcctSvcrRef>S1</AcctSvcrRef>"
        "<AddtlInfInd><MsgNmId>camt.054</MsgNmId><MsgId>M1</MsgId></AddtlInfInd>"
        "<NtryDtls><Btch><MsgId>B1</MsgId><NbOfTxs>2</NbOfTxs><CdtDbtInd>DBIT</CdtDbtInd></Btch>"
        "<TxDtls><Refs><EndToEndId>E1</EndToEndId><TxId>T1</TxId></Refs>"
        "<Amt Ccy='CHF'>3.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
        "<AmtDtls><InstdAmt><Amt Ccy='EUR'>3.10</Amt><CcyXchg><SrcCcy>EUR</SrcCcy>"
        "<XchgRate>0.97</XchgRate></CcyXchg></InstdAmt></AmtDtls>"
        "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RDDT</Cd><SubFmlyCd>ESDD</SubFmlyCd></Fmly></Domn>"
        "</BkTxCd><Chrgs><Rcrd><Amt Ccy='CHF'>0.50</Amt><CdtDbtInd>DBIT</CdtDbtInd></Rcrd>"
        "</Chrgs><RltdPties><Dbtr><Nm>D</Nm><PstlAdr><TwnNm>Bern</TwnNm><AdrLine>L1</AdrLine>"
        "</PstlAdr></Dbtr><DbtrAcct><Id><Othr><Id>O1</Id></Othr></Id></DbtrAcct>"
        "<Prtry><Tp>T</Tp><Pty><Nm>P</Nm></Pty></Prtry></RltdPties>"
        "<RltdAgts><DbtrAgt><FinInstnId><BIC>BIC1</BIC></FinInstnId></DbtrAgt></RltdAgts>"
        "<Purp><Cd>SALA</Cd></Purp><RmtInf><Ustrd>U1</Ustrd><Ustrd>U2</Ustrd><Strd><CdtrRefInf>"
        "<Tp><CdOrPrtry><Prtry>QRR</Prtry></CdOrPrtry></Tp><Ref>R1</Ref></CdtrRefInf></Strd>"
        "</RmtInf><RltdDts><IntrBkSttlmDt>2024-03-04</IntrBkSttlmDt></RltdDts>"
        "<RtrInf><Rsn><Cd>AC04</Cd></Rsn><AddtlInf>A1</AddtlInf></RtrInf>"
        "<AddtlTxInf>X1</AddtlTxInf></TxDtls>"
        "<TxDtls><Refs><EndToEndId>E2</EndToEndId></Refs></TxDtls></NtryDtls>"
        "<AddtlNtryInf>I1</AddtlNtryInf></Ntry>";
    const QByteArray document = "<Document><BkToCstmrStmt><Stmt>" + full +
                                "<Ntry><NtryRef>bare</NtryRef></Ntry>" + full +
                                "</Stmt></BkToCstmrStmt></Document>";
    const auto result = readBytes(document);
    ASSERT_FALSE(result.error.has_value());
    ASSERT_EQ(result.statement.statements.size(), 1);
    const QList<Camt053Entity> &entities = result.statement.statements[0].entities;
    ASSERT_EQ(entities.size(), 3);

    const Camt053Entity &first = entities[0];
    ASSERT_EQ(first.details.size(), 1);
    ASSERT_EQ(first.details[0].transactions.size(), 2);
    const Camt053TransactionDetails &transaction = first.details[0].transactions[0];
    EXPECT_EQ(transaction.references->endToEndID, u"E1"_s);
    EXPECT_EQ(transaction.relatedParties->debtor->address->addressLines, QList<QString>{u"L1"_s});
    EXPECT_EQ(transaction.relatedParties->debtorAccount->id.other, u"O1"_s);
    EXPECT_EQ(transaction.charges->records.size(), 1);
    EXPECT_EQ(transaction.returnInfo->reason.code.code, u"AC04"_s);
    EXPECT_EQ(transaction.remittanceInfo->unstructured, (QList<QString>{u"U1"_s, u"U2"_s}));

    Camt053TransactionDetails bareTransaction;
    Camt053References references;
    references.endToEndID = u"E2"_s;
    bareTransaction.references = references;
    EXPECT_EQ(first.details[0].transactions[1], bareTransaction);

    Camt053Entity bare;
    bare.reference = u"bare"_s;
    EXPECT_EQ(entities[1], bare);
    EXPECT_EQ(entities[2], first);

    QList<Camt053Entity> handed;
    QBuffer buffer;
    buffer.setData(document);
    const auto streamed = Camt053Reader::read(
        buffer, [&handed](qsizetype, const Camt053Entity &entity) { handed.append(entity); });
    ASSERT_FALSE(streamed.error.has_value());
    EXPECT_EQ(handed, entities);
}

TEST(Camt053Reader, ReadsStraightFromTheDevice)
{
    CountingDevice device(generatedStatements(1, 5000));
    const qint64 total = device.size();
    ASSERT_GT(total, 1'000'000);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    qint64 atFirstEntry = -1;
    int entries = 0;
    const auto result = Camt053Reader::read(device, [&](qsizetype, const Camt053Entity &) {
        if (atFirstEntry < 0)
            atFirstEntry = device.handedOut();
        ++entries;
    });
    ASSERT_FALSE(result.error.has_value());
    EXPECT_EQ(entries, 5000);
    EXPECT_GT(atFirstEntry, 0);
    EXPECT_LE(atFirstEntry, 64 * 1024);
    EXPECT_EQ(device.handedOut(), total);
}

/// A line of /proc/self/status in kibibytes, or -1.
long statusKiB(const char *key)
{
    // The file reports no size, so it is read to its end rather than up to its size.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Under AddressSanitizer freed blocks wait in quarantine and every block carries guard zones, so
// the resident size of the process says nothing about what the reader itself holds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TARNWICK_ADDRESS_SANITIZER)
constexpr bool residentSizeIsTheReaders = false;
#else
constexpr bool residentSizeIsTheReaders = true;
#endif

/// How far the resident size of the process rose above where it stood when `run` began, in MB.
template<typename Run>
double peakGrowthMB(Run run)
{
    // Gives freed memory back first, so that the run cannot grow into what an earlier one left;
    // then lowers the peak to the current size, so that the next peak is the run's own.
    malloc_trim(0);
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    const long before = statusKiB("VmRSS:");
    if (before < 0)
        return -1;
    run();
    return double(statusKiB("VmHWM:") - before) / 1024;
}

TEST(Camt053Reader, StreamsInBoundedMemoryHoweverEntriesAreShaped)
{
    const QByteArray head = "<Document><BkToCstmrStmt><Stmt><Acct><Id><IBAN>CH1</IBAN></Id></Acct>";
    const QByteArray tail = "</Stmt></BkToCstmrStmt></Document>";
    const QByteArray longText(XMLDeserializer<>::maximumTextLength, 'x');
    const struct {
        const char *name;
        QByteArray xml;
        std::optional<Code> error;
        qsizetype entries = 0;
        /// What the values of the largest entry take, 40 MB of text here, and more than the
        /// 16 MB that any other shape may grow by.
        double growthMB = 16.0;
    } cases[] = {
        {"an internal entity used 200,000 times",
         "<!DOCTYPE Document [<!ENTITY a \"" + QByteArray(4000, 'a') + "\">]>" + head +
             "<Ntry><NtryRef>" + QByteArray("&a;").repeated(200'000) + "</NtryRef></Ntry>" + tail,
         Code::documentTypeDeclaration},
        // An entry may take what its size allows, as a whole read of it would.
        {"200,000 empty entry details in one entry",
         head + "<Ntry>" + QByteArray("<NtryDtls/>").repeated(200'000) + "</Ntry>" + tail,
         std::nullopt, 1},
        {"100,000 entries with empty entry details",
         head +
             QByteArray("<Ntry><NtryDtls/><NtryDtls><TxDtls/></NtryDtls></Ntry>")
                 .repeated(100'000) +
             tail,
         std::nullopt, 100'000},
        {"a million balances", head + QByteArray("<Bal/>").repeated(1'000'000) + tail,
         Code::limitExceeded},
        {"long texts in one transaction",
         head + "<Ntry><NtryDtls><TxDtls><RmtInf>" +
             ("<Ustrd>" + longText + "</Ustrd>").repeated(20) +
             "</RmtInf></TxDtls></NtryDtls></Ntry>" + tail,
         std::nullopt, 1, 64.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.setData(c.xml);
        qsizetype entries = 0;
        Camt053Reader::Result result;
        const double growth = peakGrowthMB([&] {
            result = Camt053Reader::read(
                buffer, [&entries](qsizetype, const Camt053Entity &) { ++entries; });
        });
        if (growth < 0)
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        if (residentSizeIsTheReaders) {
            EXPECT_LE(growth, c.growthMB);
        }
        ASSERT_EQ(result.error.has_value(), c.error.has_value())
            << (result.error ? result.error->message.toStdString() : std::string());
        if (c.error)
            EXPECT_EQ(result.error->code, *c.error);
        else
            EXPECT_EQ(entries, c.entries);
    }
}

/// One transaction as a bank reports a payment received, about 850 bytes: references, amount,
/// bank transaction code, the debtor with an address, account and bank, a QR reference.
QByteArray realisticTransaction(int index)
{
    const QByteArray number = QByteArray::number(index);
    return "<TxDtls><Refs><MsgId>MSG-20240305</MsgId><AcctSvcrRef>20240305" + number +
           "</AcctSvcrRef><PmtInfId>PMT-1</PmtInfId><InstrId>INSTR-" + number +
           "</InstrId><EndToEndId>E2E-" + number + "</EndToEndId></Refs><Amt Ccy=\"CHF\">" +
           QByteArray::number(100 + index % 900) +
           ".35</Amt><CdtDbtInd>CRDT</CdtDbtInd><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT</Cd>"
           "<SubFmlyCd>VCOM</SubFmlyCd></Fmly></Domn></BkTxCd><RltdPties><Dbtr><Pty><Nm>Debtor " +
           number + " GmbH</Nm><PstlAdr><StrtNm>Bahnhofstrasse</StrtNm><BldgNb>" +
           QByteArray::number(index % 90) +
           "</BldgNb><PstCd>8001</PstCd><TwnNm>Zürich</TwnNm><Ctry>CH</Ctry></PstlAdr></Pty>"
           "</Dbtr><DbtrAcct><Id><IBAN>CH5604835" +
           QByteArray::number(100000000000 + index) +
           "</IBAN></Id></DbtrAcct></RltdPties><RltdAgts><DbtrAgt><FinInstnId><BICFI>"
           "CRESCHZZ80A</BICFI></FinInstnId></DbtrAgt></RltdAgts><RmtInf><Strd><CdtrRefInf><Tp>"
           "<CdOrPrtry><Prtry>QRR</Prtry></CdOrPrtry></Tp><Ref>2100000000031394714" +
           QByteArray::number(30000000 + index) +
           "</Ref></CdtrRefInf></Strd></RmtInf><RltdDts><AccptncDtTm>2024-03-05T09:15:00"
           "</AccptncDtTm></RltdDts></TxDtls>";
}

TEST(Camt053Reader, StreamsABatchEntryThatAWholeReadHolds)
{
    // A collective booking of 10,000 payments in one entry, 8.5 MB of it: read entry by entry,
    // it takes what it takes read whole, bounded by its own size and not by the file's.
    constexpr int transactions = 10'000;
    QByteArray xml = statementHeadForBatch + "<Ntry><Amt Ccy=\"CHF\">1.00</Amt>"
                                             "<NtryDtls><Btch><NbOfTxs>10000</NbOfTxs></Btch>";
    for (int index = 0; index < transactions; ++index)
        xml += realisticTransaction(index);
    xml += "</NtryDtls></Ntry></Stmt></BkToCstmrStmt></Document>";

    const auto whole = readBytes(xml);
    ASSERT_FALSE(whole.error.has_value()) << whole.error->message.toStdString();
    ASSERT_EQ(whole.statement.statements.value(0).entities.size(), 1);
    const Camt053Entity &wholeEntry = whole.statement.statements[0].entities[0];
    ASSERT_EQ(wholeEntry.details.value(0).transactions.size(), transactions);

    QBuffer buffer;
    buffer.setData(xml);
    QList<Camt053Entity> handed;
    Camt053Reader::Result result;
    const double growth = peakGrowthMB([&] {
        result = Camt053Reader::read(
            buffer, [&handed](qsizetype, Camt053Entity entity) { handed.append(entity); });
    });
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0], wholeEntry);
    if (residentSizeIsTheReaders && growth >= 0) {
        EXPECT_LE(growth, 3.0 * double(xml.size() >> 20) + 16.0);
    }
}

/// A document made as it is read, so that a large one takes no memory of its own: `head`, then
/// `count` pieces made by `piece` from their number, then `tail`.
class GeneratedDevice final : public QIODevice {
public:
    GeneratedDevice(QByteArray head, qint64 count, std::function<QByteArray(qint64)> piece,
                    QByteArray tail)
        : m_pending(std::move(head))
        , m_count(count)
        , m_piece(std::move(piece))
        , m_tail(std::move(tail))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize) {
            if (m_offset == m_pending.size() && !refill())
                break;
            const qint64 count = std::min(maxSize - written, m_pending.size() - m_offset);
            std::memcpy(data + written, m_pending.constData() + m_offset, size_t(count));
            written += count;
            m_offset += count;
        }
        return written;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool refill()
    {
        m_offset = 0;
        if (m_made < m_count) {
            m_pending = m_piece(m_made++);
        } else {
            m_pending = std::exchange(m_tail, QByteArray());
        }
        return !m_pending.isEmpty();
    }

    QByteArray m_pending;
    qint64 m_offset = 0;
    qint64 m_count = 0;
    qint64 m_made = 0;
    std::function<QByteArray(qint64)> m_piece;
    QByteArray m_tail;
};

const QByteArray statementHead =
    "<Document><BkToCstmrStmt><Stmt><Acct><Id><IBAN>CH1</IBAN></Id></Acct>";
const QByteArray statementTail = "</Stmt></BkToCstmrStmt></Document>";

TEST(Camt053Reader, ReadsWholeInMemoryThatWhatItKeepsTakes)
{
    // Entry details without a transaction keep no empty one: a hundred thousand of them, a file
    // of 1 MB, take what their batches take.
    GeneratedDevice device(
        statementHead + "<Ntry>", 100'000, [](qint64) { return QByteArray("<NtryDtls/>"); },
        "</Ntry>" + statementTail);
    Camt053Reader::Result result;
    const double growth = peakGrowthMB([&] { result = Camt053Reader::read(device); });
    if (growth < 0)
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    ASSERT_EQ(result.statement.statements.size(), 1);
    ASSERT_EQ(result.statement.statements[0].entities.size(), 1);
    EXPECT_EQ(result.statement.statements[0].entities[0].details.size(), 100'000);
    if (residentSizeIsTheReaders) {
        EXPECT_LE(growth, 50.0);
    }
}

TEST(Camt053Reader, ReadsEmptyAndMinimalStatementsInLittleMemory)
{
    // A megabyte of statements that give nothing, or only what a statement must: each is kept,
    // read whole or entry by entry, and costs what it holds rather than room for all it might.
    const struct {
        const char *name;
        QByteArray statement;
    } cases[] = {
        {"empty", "<Stmt/>"},
        {"minimal", "<Stmt><Id>1</Id><CreDtTm>2024-03-05T18:00:00</CreDtTm><Acct><Id><IBAN>"
                    "CH9300762011623852957</IBAN></Id></Acct><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd>"
                    "</CdOrPrtry></Tp><Amt Ccy=\"CHF\">0</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt>"
                    "<Dt>2024-03-05</Dt></Dt></Bal></Stmt>"},
    };
    for (const auto &c : cases) {
        const qint64 count = (qint64(1) << 20) / c.statement.size();
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", whole"));
            GeneratedDevice device(
                "<Document><BkToCstmrStmt>", count, [&c](qint64) { return c.statement; },
                "</BkToCstmrStmt></Document>");
            Camt053Reader::Result result;
            const double growth = peakGrowthMB([&] {
                result = streamed ? Camt053Reader::read(device, [](qsizetype, Camt053Entity) {})
                                  : Camt053Reader::read(device);
            });
            if (growth < 0)
                GTEST_SKIP() << "the peak resident size cannot be reset here";
            ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
            EXPECT_EQ(result.statement.statements.size(), count);
            if (residentSizeIsTheReaders) {
                EXPECT_LE(growth, 50.0);
            }
        }
    }
}

TEST(Camt053Reader, ReadsManySmallEntriesInWhatTheyTakeWhateverTheAllocatorKeeps)
{
    // The heap as a program has it that read a statement before: a large block freed to glibc
    // raises the size below which it keeps blocks in the heap, and what was freed there left
    // holes between blocks still held. A list of entries that grew by doubling moved from hole
    // to hole, its outgrown blocks left behind, and took about twice what its entries take.
    // Through a volatile pointer: a block freed unused may otherwise never be taken at all.
    void *volatile large = std::malloc(std::size_t(30) << 20);
    std::free(large);
    std::vector<void *> holes;
    std::vector<void *> held;
    for (std::size_t size = std::size_t(64) << 10; size <= (std::size_t(16) << 20); size *= 2) {
        holes.push_back(std::malloc(size));
        held.push_back(std::malloc(64));
    }
    for (void *hole : holes)
        std::free(hole);
    const auto freeHeld = qScopeGuard([&held] {
        for (void *block : held)
            std::free(block);
    });
    constexpr qint64 count = 150'000;
    GeneratedDevice device(
        statementHead, count, [](qint64) { return QByteArray("<Ntry/>"); }, statementTail);
    Camt053Reader::Result result;
    const double growth = peakGrowthMB([&] { result = Camt053Reader::read(device); });
    if (growth < 0)
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    ASSERT_EQ(result.statement.statements.size(), 1);
    EXPECT_EQ(result.statement.statements[0].entities.size(), count);
    const double entriesMB = double(count * qint64(sizeof(Camt053Entity))) / (1 << 20);
    if (residentSizeIsTheReaders) {
        EXPECT_LE(growth, 1.25 * entriesMB + 4.0) << "the entries hold " << entriesMB << " MB";
    }
}

TEST(Camt053Reader, StopsAtItsBudgetBeforeMemoryPassesIt)
{
    // The whole read's budget made small: however a document repeats what is kept, the process
    // grows by little more than the budget before the read stops, and what was read is there.
    // (Blocks the lists outgrew may stay with the allocator; at the size of the real budget they
    // go back to the system, and the process stays well below a gigabyte.)
    constexpr qint64 limit = qint64(48) << 20;
    const struct {
        const char *name;
        std::function<QByteArray(qint64)> piece;
    } cases[] = {
        {"empty entries", [](qint64) { return QByteArray("<Ntry/>"); }},
        {"empty balances", [](qint64) { return QByteArray("<Bal/>"); }},
        {"empty entry details in one entry",
         [](qint64 index) {
             return index == 0 ? QByteArray("<Ntry><NtryDtls/>") : QByteArray("<NtryDtls/>");
         }},
        {"short texts, each its own",
         [](qint64 index) {
             const QByteArray line = "<AdrLine>" + QByteArray::number(index, 36) + "</AdrLine>";
             return index == 0 ? "<Ntry><NtryDtls><TxDtls><RltdPties><Dbtr><PstlAdr>" + line : line;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GeneratedDevice device(statementHead, 100'000'000, c.piece, statementTail);
        XMLValueBudget budget(limit);
        Camt053BankToCustomerStatementDeserializer top;
        top.setBudget(&budget);
        XMLDeserializer<Camt053BankToCustomerStatementDeserializer> sink({&top});
        sink.setBudget(&budget);
        std::optional<platform::Expected<QString, XMLStreamParser::Error>> parsed;
        Camt053BankToCustomerStatement statement;
        const double growth = peakGrowthMB([&] {
            parsed = XMLStreamParser::parse(device, sink);
            statement = top.makeElementSoFar();
        });
        if (growth < 0)
            GTEST_SKIP() << "the peak resident size cannot be reset here";
        ASSERT_FALSE(parsed->has_value());
        EXPECT_EQ(parsed->error().kind, XMLStreamParser::Error::Kind::limitExceeded);
        EXPECT_EQ(statement.statements.size(), 1);
        if (residentSizeIsTheReaders) {
            EXPECT_LE(growth, 1.5 * double(limit >> 20) + 8.0);
        }
    }
}

TEST(Camt053Reader, ReadsTheSwissSample)
{
    SKIP_WITHOUT_SAMPLES();
    const auto result = readFile(sample(u"camt_switzerland_01.xml"_s));
    ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
    ASSERT_EQ(result.statement.statements.size(), 1);
    const Camt053Statement &statement = result.statement.statements[0];
    EXPECT_EQ(statement.account.id.iban, u"CH8809000000505005006"_s);
    const QList<Camt053Balance> balances{{{u"191.99"_s, u"CHF"_s},
                                          CreditDebitType::credit,
                                          {u"OPBD"_s, QString()},
                                          utcDay(2011, 11, 29)},
                                         {{u"190.99"_s, u"CHF"_s},
                                          CreditDebitType::credit,
                                          {u"CLBD"_s, QString()},
                                          utcDay(2011, 11, 30)}};
    EXPECT_EQ(statement.balances, balances);
    ASSERT_EQ(statement.entities.size(), 2);
    EXPECT_EQ(statement.entities[0].amount, (Camt053Amount{u"3.50"_s, u"CHF"_s}));
    EXPECT_EQ(statement.entities[1].amount, (Camt053Amount{u"4.50"_s, u"CHF"_s}));
    for (const Camt053Entity &entry : statement.entities)
        EXPECT_EQ(entry.bookingDate, utcDay(2011, 11, 30));
    EXPECT_EQ(statement.entities[0]
                  .details[0]
                  .transactionDetails()
                  .remittanceInfo->structured->creditor.reference,
              QString());
    EXPECT_EQ(statement.entities[1]
                  .details[0]
                  .transactionDetails()
                  .remittanceInfo->structured->creditor.reference,
              u"123457"_s);
}

/// An amount of a JSON sample: minor units, negative for a debit.
QString minorUnits(const Camt053Amount &amount, std::optional<CreditDebitType> type)
{
    const int digits = amount.currency == u"JPY"_s ? 0 : 2;
    QString whole = amount.numberString.section(u'.', 0, 0);
    QString fraction = amount.numberString.section(u'.', 1);
    fraction = fraction.leftJustified(digits, u'0').left(digits);
    QString units = (whole + fraction);
    while (units.size() > 1 && units.startsWith(u'0'))
        units.remove(0, 1);
    const bool negative = type == CreditDebitType::debit && units != u"0"_s;
    return negative ? u"-"_s + units : units;
}

QString jsonText(const QJsonValue &value)
{
    return value.isNull() ? QString() : value.toString();
}

void expectSameAsJson(const Camt053BankToCustomerStatement &statement, const QString &jsonPath)
{
    QFile file(jsonPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject message = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray entries = message[u"getEntries"_s].toArray();
    ASSERT_EQ(statement.statements.size(), 1);
    const Camt053Statement &ours = statement.statements[0];
    ASSERT_EQ(ours.entities.size(), entries.size());

    const QJsonObject record = entries[0][u"getRecord"_s].toObject();
    const QJsonObject account = record[u"getAccount"_s].toObject();
    if (account.contains(u"getIban"_s))
        EXPECT_EQ(ours.account.id.iban, account[u"getIban"_s][u"getIban"_s].toString());
    else
        EXPECT_EQ(ours.account.id.other, account[u"getIdentification"_s].toString());

    const QJsonArray balances = record[u"getBalances"_s].toArray();
    ASSERT_EQ(ours.balances.size(), balances.size());
    for (int index = 0; index < balances.size(); ++index) {
        SCOPED_TRACE(index);
        const QJsonObject amount = balances[index][u"getAmount"_s].toObject();
        EXPECT_EQ(minorUnits(ours.balances[index].amount, ours.balances[index].type),
                  amount[u"getAmount"_s].toString());
        EXPECT_EQ(ours.balances[index].amount.currency,
                  amount[u"getCurrency"_s][u"getCode"_s].toString());
    }

    for (int index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(index);
        const QJsonObject entry = entries[index].toObject();
        const Camt053Entity &ourEntry = ours.entities[index];
        const QJsonObject amount = entry[u"getAmount"_s].toObject();
        EXPECT_EQ(minorUnits(ourEntry.amount, std::nullopt),
                  amount[u"getAmount"_s].toString().remove(u'-'));
        EXPECT_EQ(ourEntry.amount.currency, amount[u"getCurrency"_s][u"getCode"_s].toString());
        EXPECT_EQ(
            ourEntry.bookingDate,
            QDateTime::fromString(entry[u"getBookingDate"_s][u"0"_s].toString(), Qt::ISODate));
        EXPECT_EQ(ourEntry.valueDate,
                  QDateTime::fromString(entry[u"getValueDate"_s][u"0"_s].toString(), Qt::ISODate));
        EXPECT_EQ(ourEntry.accountServiceReference,
                  jsonText(entry[u"getAccountServicerReference"_s]));
        EXPECT_EQ(ourEntry.reference, jsonText(entry[u"getReference"_s]));

        const QJsonObject detail = entry[u"getTransactionDetail"_s].toObject();
        ASSERT_FALSE(ourEntry.details.isEmpty());
        const Camt053TransactionDetails &transaction = ourEntry.details[0].transactionDetails();
        if (detail[u"getAmount"_s].isObject()) {
            const QJsonObject detailAmount = detail[u"getAmount"_s].toObject();
            EXPECT_EQ(minorUnits(transaction.amount, transaction.creditDebitType),
                      detailAmount[u"getAmount"_s].toString());
            EXPECT_EQ(transaction.amount.currency,
                      detailAmount[u"getCurrency"_s][u"getCode"_s].toString());
        }
        const QJsonObject reference =
            detail[u"getRemittanceInformation"_s][u"getCreditorReferenceInformation"_s].toObject();
        EXPECT_EQ(transaction.remittanceInfo->structured->creditor.reference,
                  reference[u"getRef"_s].toString());
        EXPECT_EQ(transaction.remittanceInfo->structured->creditor.type.code.code,
                  jsonText(reference[u"getCode"_s]));

        for (const QJsonValue &related : detail[u"getRelatedParties"_s].toArray()) {
            const QJsonObject party = related[u"getRelatedPartyType"_s].toObject();
            const bool creditor = party[u"__CLASS__"_s].toString().endsWith(u"Creditor"_s);
            SCOPED_TRACE(creditor ? "creditor" : "debtor");
            const Camt053RelatedParties &parties = transaction.relatedParties;
            const Camt053Party &ourParty = creditor ? parties.creditor : parties.debtor;
            const Camt053Identification &ourAccount =
                creditor ? parties.creditorAccount->id : parties.debtorAccount->id;
            EXPECT_EQ(ourParty.name, jsonText(party[u"getName"_s]));
            const QJsonObject address = party[u"getAddress"_s].toObject();
            EXPECT_EQ(ourParty.address->country, jsonText(address[u"getCountry"_s]));
            EXPECT_EQ(ourParty.address->street, jsonText(address[u"getStreetName"_s]));
            EXPECT_EQ(ourParty.address->town, jsonText(address[u"getTownName"_s]));
            EXPECT_EQ(ourParty.address->postalCode, jsonText(address[u"getPostCode"_s]));
            QList<QString> lines;
            for (const QJsonValue &line : address[u"getAddressLines"_s].toArray())
                lines.append(line.toString());
            EXPECT_EQ(ourParty.address->addressLines, lines);
            EXPECT_EQ(ourAccount.iban,
                      related[u"getAccount"_s][u"getIban"_s][u"getIban"_s].toString());
        }
    }
}

TEST(Camt053Reader, MatchesTheValuesOfAnotherReader)
{
    SKIP_WITHOUT_SAMPLES();
    for (const QString &name : {u"camt053.v2.minimal"_s, u"camt053.v4"_s}) {
        SCOPED_TRACE(name.toStdString());
        const auto result = readFile(sample(name + u".xml"_s));
        ASSERT_FALSE(result.error.has_value()) << result.error->message.toStdString();
        expectSameAsJson(result.statement, sample(name + u".json"_s));
    }
}

TEST(Camt053Reader, ReadsAFileThatTheSwissSchemaRefuses)
{
    SKIP_WITHOUT_SAMPLES();
    const int exitCode = schemaCheck(test::testDataFolder() + u"/xsd/camt.053.001.04.ch.xsd"_s,
                                     sample(u"camt053.v4.xml"_s));
    if (exitCode < 0)
        GTEST_SKIP() << "xmllint is not installed";
    EXPECT_NE(exitCode, 0);
    const auto result = readFile(sample(u"camt053.v4.xml"_s));
    ASSERT_FALSE(result.error.has_value());
    ASSERT_EQ(result.statement.statements.size(), 1);
    const Camt053Statement &statement = result.statement.statements[0];
    EXPECT_EQ(statement.account.id.other, u"NL26VAYB8060476890"_s);
    EXPECT_EQ(statement.account.owner->name, u"FINPETROL"_s);
    EXPECT_EQ(statement.balances.size(), 4);
    EXPECT_EQ(statement.entities.size(), 1);
}

TEST(Camt053Reader, ReadsBrokenSamples)
{
    SKIP_WITHOUT_SAMPLES();
    const auto empty = readFile(sample(u"camt053.v2.wrong.xml"_s));
    EXPECT_FALSE(empty.error.has_value());
    EXPECT_TRUE(empty.statement.statements.isEmpty());

    const auto malformed = readFile(sample(u"camt_error.xml"_s));
    ASSERT_TRUE(malformed.error.has_value());
    EXPECT_EQ(malformed.error->code, Code::malformedXML);
    EXPECT_EQ(malformed.error->line, 131);
    EXPECT_TRUE(malformed.error->message.contains(u"131"_s));
}

} // namespace
} // namespace tarnwick
