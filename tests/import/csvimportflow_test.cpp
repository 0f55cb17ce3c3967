/*
 * Drives the CSV payment import from raw bytes to the finished document. One group of tests writes
 * small files and reads them line by line, or in shares on several threads, into an import store.
 * A second group judges the stored payments and lists them with their issues. A third copies them
 * into the document and deals with the source file. The fixture supplies the import, document and
 * master data stores that the stages share. The order matters: payments are saved in the import
 * store before another context reads them, and the document is written before the file is trashed
 * or moved.
 */
#include <support/rules/csvfixture.h>
#include <support/timezones.h>

#include <import/csv/csverrorlist.h>
#include <import/csv/csvfinishimport.h>
#include <import/csv/csvoptions.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentslistviewmodel.h>
#include <import/csv/csvpaymentsreading.h>
#include <import/csv/csvpaymentstablemodel.h>
#include <import/importcontainer.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <model/organisingentities.h>
#include <model/storedcodes.h>
#include <platform/calendarday.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentorderability.h>
#include <rules/paymentviewmodel.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::CSVFixture;
using test::debitNumber;
using test::paymentLine;
using Case = CSVPaymentDeserializer::Error::Case;

// What one reading left behind. The two numbers come from separate walks over the file: counted
// from the counting pass made beforehand, progress from the callback during reading. The tests
// compare both with the same expected number, because a progress display needs the total and the
// steps to agree, even when reading stops early.
struct Pass {
    CSVReadingResult result;
    qint64 counted = 0;
    qint64 progress = 0;
};

// Counts the lines first, then opens a reader of its own for the real reading, so the counting
// cannot use up any of the input. If the file can't be opened, the failure is recorded but the
// function still returns, with the count and an empty result, so the caller's own expectations go
// on to fail.
Pass readFile(CSVFixture &fixture, const QString &path, CSVEncoding encoding,
              CSVDelimiter delimiter)
{
    Pass pass;
    pass.counted = countCSVLines(path, encoding);
    auto reader = openCSVReader(path, encoding);
    EXPECT_TRUE(reader.has_value());
    if (!reader)
        return pass;
    CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
    pass.result = readCSVPayments(*reader, delimiter, deserializer, [&pass] { ++pass.progress; });
    return pass;
}

// Encodes by hand for the few characters used here: ü becomes 0x9F, its place in Mac OS Roman, and
// the rest keep the low byte of their code. That is right for ASCII and wrong for other characters
// such as €, so the caller has to replace those first.
QByteArray macRoman(const QString &text)
{
    QByteArray bytes;
    for (QChar character : text)
        bytes.append(character == u'ü' ? char(0x9F) : char(character.unicode()));
    return bytes;
}

// Puts the same three lines through four encodings and three delimiters and expects identical
// results, so a difference points at decoding or splitting and not at the content.
TEST(CSVReading, ReadsEveryEncodingAndDelimiter)
{
    struct File {
        CSVEncoding encoding;
        CSVDelimiter delimiter;
        QByteArray bytes;
    };
    // The keys given to paymentLine are zero-based column numbers. The first line becomes a good
    // payment with non-ASCII text, the second has a type that is refused, and the third has a date
    // that can't be parsed. The third still becomes a payment, but one counted as invalid: two
    // payments, one error at index 1, and an invalid count of 1.
    const auto lines = [](QChar delimiter) {
        return QStringList{paymentLine({{15, u"Müller"_s}, {14, u"3 €"_s}}, delimiter),
                           paymentLine({{0, u"9"_s}}, delimiter),
                           paymentLine({{4, u"someday"_s}}, delimiter)}
                   .join(u'\n') +
               u'\n';
    };
    // QStringEncoder writes no byte order mark unless told to, so the mark FF FE is put in front
    // of the bytes by hand below.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    const QString latinLines = lines(u',');
    // Windows-1252 agrees with the low byte of the code for ü (0xFC) but not for €, which is
    // U+20AC and sits at 0x80. Cutting it down to its low byte would give 0xAC, a different
    // character.
    QByteArray latin;
    for (QChar character : latinLines)
        latin.append(character == u'€' ? char(0x80) : char(character.unicode()));
    const QList<File> files = {
        {CSVEncoding::utf8, CSVDelimiter::semicolon, lines(u';').toUtf8()},
        {CSVEncoding::utf16, CSVDelimiter::tab, "\xFF\xFE" + QByteArray(utf16(lines(u'\t')))},
        {CSVEncoding::macOSRoman, CSVDelimiter::comma,
         macRoman(lines(u',').replace(u"€"_s, u"E"_s))},
        {CSVEncoding::windowsLatin1, CSVDelimiter::comma, latin},
    };
    // A fresh fixture for each encoding keeps the payments of one file out of the count for the
    // next.
    for (const File &file : files) {
        CSVFixture fixture;
        fixture.addImportAccount(debitNumber);
        const QString path = fixture.writeFile(u"payments.csv"_s, file.bytes);
        const Pass pass = readFile(fixture, path, file.encoding, file.delimiter);
        const int encoding = int(file.encoding);
        EXPECT_EQ(pass.counted, 3) << encoding;
        EXPECT_EQ(pass.progress, 3) << encoding;
        EXPECT_EQ(pass.result.errors,
                  (QList<CSVLineError>{{{Case::invalidType, 0, {}, u"9"_s}, 1}}))
            << encoding;
        EXPECT_EQ(pass.result.invalidCount, 1) << encoding;
        const QList<Payment *> payments = fixture.importPayments();
        ASSERT_EQ(payments.size(), 2) << encoding;
        // Having no pending changes shows that the reading saved its payments itself; readFile
        // never calls save.
        EXPECT_FALSE(fixture.importContext().hasChanges());
        EXPECT_EQ(payments.first()->creditorAddress()->name(), u"Müller"_s) << encoding;
        // The Mac OS Roman file had its € replaced by E before encoding, so its message is a
        // different text.
        if (file.encoding != CSVEncoding::macOSRoman) {
            EXPECT_EQ(payments.first()->message(), u"3 €"_s) << encoding;
        }
    }
}

// These files go one after another into the same fixture, so the payments add up: none from the
// empty file, one from the file with a header, one more from the file with Windows line ends, and
// two from the broken one.
TEST(CSVReading, HandlesEmptyFilesHeadersLineEndsAndUnreadableLines)
{
    CSVFixture fixture;
    fixture.addImportAccount(debitNumber);
    const Pass empty = readFile(fixture, fixture.writeFile(u"empty.csv"_s, {}), CSVEncoding::utf8,
                                CSVDelimiter::semicolon);
    EXPECT_EQ(empty.counted, 0);
    EXPECT_TRUE(empty.result.errors.isEmpty());
    EXPECT_TRUE(fixture.importPayments().isEmpty());

    // There is no special treatment of a header: it is refused for having 3 fields. The blank line
    // after it counts as a line too, with one empty field, so it is refused at index 1 and the
    // payment behind it is still read.
    const QByteArray header = "type;account;amount\n\n" + paymentLine().toUtf8() + "\n";
    const Pass titled = readFile(fixture, fixture.writeFile(u"header.csv"_s, header),
                                 CSVEncoding::utf8, CSVDelimiter::semicolon);
    EXPECT_EQ(titled.result.errors, (QList<CSVLineError>{{{Case::invalidFieldsCount, 3}, 0},
                                                         {{Case::invalidFieldsCount, 1}, 1}}));
    EXPECT_EQ(fixture.importPayments().size(), 1);

    // Windows line ends: the urgent flag in the last column survives.
    const QByteArray crlf =
        paymentLine({{0, u"6"_s}, {3, u"EUR"_s}, {27, u"yes"_s}}).toUtf8() + "\r\n";
    readFile(fixture, fixture.writeFile(u"crlf.csv"_s, crlf), CSVEncoding::utf8,
             CSVDelimiter::semicolon);
    EXPECT_EQ(fixture.importPayments().last()->rawServiceLevelCode(), 4);

    // Latin-1 bytes read as UTF-8: reading stops at line 3, and the list says so.
    const QByteArray broken = paymentLine().toUtf8() + "\n" + paymentLine().toUtf8() + "\n" +
                              paymentLine({{15, u"M\u00FCller"_s}}).toLatin1() + "\n" +
                              paymentLine().toUtf8() + "\n";
    const qsizetype before = fixture.importPayments().size();
    const Pass stopped = readFile(fixture, fixture.writeFile(u"broken.csv"_s, broken),
                                  CSVEncoding::utf8, CSVDelimiter::semicolon);
    EXPECT_EQ(stopped.result.errors, (QList<CSVLineError>{{{Case::unreadableLine}, 2}}));
    EXPECT_EQ(stopped.counted, 3);
    EXPECT_EQ(stopped.progress, 3);
    EXPECT_EQ(fixture.importPayments().size(), before + 2);
}

// Two limits with different consequences: a field that is too long costs its own line, whereas a
// line that is too long ends the reading.
TEST(CSVReading, RejectsAnOverlongFieldAndStopsAtAnOverlongLine)
{
    CSVFixture fixture;
    fixture.addImportAccount(debitNumber);
    const qsizetype fieldCap = CSVPaymentDeserializer::maximumFieldLength;
    const QByteArray file = paymentLine({{15, u"n"_s.repeated(fieldCap)}}).toUtf8() + "\n" +
                            paymentLine({{15, u"n"_s.repeated(fieldCap + 1)}}).toUtf8() + "\n" +
                            paymentLine().toUtf8() + "\n" +
                            paymentLine({{15, u"n"_s.repeated(csvMaximumLineLength)}}).toUtf8() +
                            "\n" + paymentLine().toUtf8() + "\n";
    const Pass pass = readFile(fixture, fixture.writeFile(u"long.csv"_s, file), CSVEncoding::utf8,
                               CSVDelimiter::semicolon);
    EXPECT_EQ(pass.result.errors,
              (QList<CSVLineError>{{{Case::fieldTooLong}, 1}, {{Case::lineTooLong}, 3}}));
    EXPECT_EQ(pass.counted, 4);
    EXPECT_EQ(pass.progress, 4);
    const QList<Payment *> payments = fixture.importPayments();
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments.first()->creditorAddress()->name().value_or(QString()).size(), fieldCap);

    EXPECT_EQ(CSVPaymentDeserializer::Error{Case::fieldTooLong}.text(),
              u"Ein Feld der Zeile ist länger als 4096 Zeichen."_s);
    EXPECT_EQ(CSVPaymentDeserializer::Error{Case::lineTooLong}.text(),
              u"Die Zeile ist länger als 65536 Bytes; das Lesen wurde hier beendet."_s);
}

// Caps the listed errors so that a wrong file can't fill the list without end, while the number of
// refused lines stays exact.
TEST(CSVReading, ListsAThousandRejectedLinesAndCountsTheRest)
{
    CSVFixture fixture;
    fixture.addImportAccount(debitNumber);
    const Pass pass =
        readFile(fixture, fixture.writeFile(u"bad.csv"_s, QByteArray("x\n").repeated(1005)),
                 CSVEncoding::utf8, CSVDelimiter::semicolon);
    // With 1005 bad lines the list holds 1000 real entries, the last of them for line index 999,
    // and one closing entry that stands for the remaining 5. Code that goes through the list has
    // to expect this extra entry, since it has a count but describes no single line.
    ASSERT_EQ(pass.result.errors.size(), csvMaximumListedErrors + 1);
    EXPECT_EQ(pass.result.refusedCount, 1005);
    EXPECT_EQ(pass.result.errors.at(999).line, 999);
    const CSVLineError &more = pass.result.errors.last();
    EXPECT_EQ(more.error.kind, Case::moreLines);
    EXPECT_EQ(more.error.moreCount, 5);
    const QString moreText = LocalizedStrings::formatInt(u"import_csv.error_list.more"_s, 5);
    EXPECT_EQ(CSVErrorList::rowText(more), moreText);
    EXPECT_TRUE(CSVErrorList(pass.result.errors).logText().endsWith(u'\n' + moreText));
}

// The limit applies during the reading as well, not just in the background step that checks the
// count beforehand.
TEST(CSVReading, AFileOfMoreLinesThanAnImportTakesIsNotSaved)
{
    CSVFixture fixture;
    fixture.addImportAccount(debitNumber);
    // A payment, then blank lines up to one past the cap.
    const QByteArray file =
        paymentLine().toUtf8() + "\n" + QByteArray("\n").repeated(csvMaximumLines);
    const Pass pass = readFile(fixture, fixture.writeFile(u"long.csv"_s, file), CSVEncoding::utf8,
                               CSVDelimiter::semicolon);
    EXPECT_EQ(pass.counted, csvMaximumLines + 1);
    EXPECT_TRUE(pass.result.tooManyLines);
    EXPECT_EQ(pass.result.lineCount, csvMaximumLines);
    // Made, and left unsaved: the import's store never takes it.
    EXPECT_TRUE(fixture.importContext().hasChanges());
}

TEST(CSVErrorList, ShowsAndSavesTheRejectedLines)
{
    // Line indexes in the errors start at 0 and the texts count from 1, so index 2 is shown as
    // Zeile 3 and index 4 as Zeile 5.
    const CSVErrorList list(
        QList<CSVLineError>{{{Case::invalidFieldsCount, 27}, 2}, {{Case::invalidCombination}, 4}});
    EXPECT_EQ(list.rowText(0), u"Zeile 3: Die Zeile hat 27 statt 28 Felder."_s);
    EXPECT_EQ(list.rowText(1), u"Zeile 5: Ungültige Kombination von Zahlungsart und Konto"_s);
    EXPECT_EQ(CSVErrorList::rowText({{Case::unreadableLine}, 0}).left(9), u"Zeile 1: "_s);
    // A text equal to its own key would mean that the translation is missing.
    EXPECT_NE(CSVPaymentDeserializer::Error{Case::unreadableLine}.text(),
              u"import_csv.error_list.unreadable_line"_s);

    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"log.txt"_s);
    ASSERT_TRUE(list.saveLog(path).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The rows are joined by line feeds with none after the last one, and are written as UTF-8.
    EXPECT_EQ(file.readAll(), (list.rowText(0) + u'\n' + list.rowText(1)).toUtf8());

    // Saving an empty list succeeds and leaves a file of zero bytes, so the user gets the file
    // asked for even when no line was rejected.
    const QString emptyPath = QDir(folder.path()).filePath(u"empty.txt"_s);
    ASSERT_TRUE(CSVErrorList().saveLog(emptyPath).has_value());
    EXPECT_TRUE(QFileInfo::exists(emptyPath));
    EXPECT_EQ(QFileInfo(emptyPath).size(), 0);

    // saveLog does not create missing folders; it reports the path as not writable.
    const auto failed = list.saveLog(QDir(folder.path()).filePath(u"missing/log.txt"_s));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), CSVErrorList::Error::NotWritable);
}

// Gives the list tests ten saved payments on one account, in a known pattern of finished and
// unfinished ones.
class CSVListTest : public ::testing::Test {
protected:
    CSVListTest()
    {
        account = fixture.addImportAccount(debitNumber);
        for (int i = 0; i < 10; ++i) {
            Payment *payment = Payment::insertNew(fixture.importContext());
            payment->setDebitAccount(account);
            payment->setRawType(3);
            payment->setRawViewType(2);
            // Payments 0, 3 and 6 stay unfinished; 9 is also a multiple of three but is marked
            // done by the second condition. This gives 7 valid and 3 invalid payments, the numbers
            // the tests below build on.
            payment->setIsDone(i % 3 != 0 || i == 9);
        }
        // Saved here so that later checks for pending changes tell only about what the list did.
        const auto saved = fixture.importContext().save();
        EXPECT_TRUE(saved.has_value());
    }

    CSVFixture fixture;
    DebitAccount *account = nullptr;
};

// Follows one list through a whole session. The invalid count is handed in and then kept up to
// date by removals and saved edits; it is not recounted from the payments, so each step checks
// that the bookkeeping still holds.
TEST_F(CSVListTest, CountsRemovesEditsAndContinues)
{
    CSVPaymentsListViewModel list(fixture.importContext(), 3, {{{Case::invalidType}, 0}});
    EXPECT_EQ(list.totalCount(), 10);
    EXPECT_EQ(list.validCount(), 7);
    EXPECT_EQ(list.statusText(), u"Total 10 Zahlungen, 7 gültig, 3 ungültig"_s);
    EXPECT_EQ(list.invalidLinesText(), u"1 Zeile konnte nicht gelesen werden."_s);

    // Several rows can be removed together, but editing takes exactly one, and an empty selection
    // permits neither.
    EXPECT_TRUE(CSVPaymentsListViewModel::canRemove({1, 2}));
    EXPECT_FALSE(CSVPaymentsListViewModel::canEdit({1, 2}));
    EXPECT_FALSE(CSVPaymentsListViewModel::canRemove({}));
    EXPECT_FALSE(CSVPaymentsListViewModel::canEdit({}));
    EXPECT_TRUE(CSVPaymentsListViewModel::canEdit({4}));

    // Rows 0 and 3 are invalid, row 1 valid.
    list.removeSelectedPayments({0, 3, 1});
    EXPECT_EQ(list.invalidPaymentsCount(), 1);
    EXPECT_EQ(list.totalCount(), 7);
    EXPECT_FALSE(fixture.importContext().hasChanges());
    EXPECT_EQ(fixture.importPayments().size(), 7);

    // The remaining invalid payment is the fourth row now; saving it twice counts once.
    ASSERT_FALSE(list.payments().at(3)->isDone());
    auto edit = list.editSelectedPayment({3});
    ASSERT_TRUE(edit.has_value());
    ASSERT_NE(edit->model, nullptr);
    edit->didSave();
    edit->didSave();
    EXPECT_EQ(list.invalidPaymentsCount(), 0);
    // Saving a payment that was valid from the start must not lower the count either.
    auto valid = list.editSelectedPayment({0});
    valid->didSave();
    EXPECT_EQ(list.invalidPaymentsCount(), 0);

    // didSave changed the count but not the payment itself, whose flag the editor would normally
    // set. paymentsToImport goes by that flag, so it is set by hand before all seven can pass.
    list.payments().at(3)->setIsDone(true);
    const QList<Payment *> passed = list.paymentsToImport();
    EXPECT_EQ(passed.size(), 7);
    EXPECT_EQ(passed, list.payments());

    // A payment of a type without an editor gives no value instead of an edit with a null model.
    list.payments().at(2)->setRawType(8);
    EXPECT_FALSE(list.editSelectedPayment({2}).has_value());
}

TEST_F(CSVListTest, NeverShowsANegativeValidCount)
{
    // Ten payments minus a claimed 12 invalid ones would be -2, which is shown as 0. The payments
    // to import are still the seven marked done, because they are chosen by their own flag and not
    // by the number handed in.
    const CSVPaymentsListViewModel list(fixture.importContext(), 12, {});
    EXPECT_EQ(list.validCount(), 0);
    EXPECT_EQ(list.paymentsToImport().size(), 7);
}

// The lines of a first import, read on Wednesday 13 January 2027 with Monday 18 January a bank
// holiday: each judged as the order step will judge it, each reason naming party and field.
class CSVJudgingTest : public ::testing::Test {
protected:
    // Builds the little master data that judging needs: one holiday and the IBAN format for
    // Switzerland. It is saved to the store, and the context is then set as the view that the
    // judging code looks things up in. That view is shared by the whole process, so the destructor
    // has to reset it.
    CSVJudgingTest()
    {
        fixture.addImportAccount(debitNumber);
        auto context = platform::ObjectContext::create(fixture.masterDataStore());
        EXPECT_TRUE(context.has_value());
        masterData = std::move(*context);
        platform::ManagedObject *holiday = masterData->insertObject(u"Holiday"_s);
        holiday->setValue(u"dateString"_s, u"2027-01-18"_s);
        holiday->setValue(u"iids"_s, QString());
        holiday->setValue(u"isDomestic"_s, true);
        holiday->setValue(u"isInternational"_s, true);
        // The name is a key: the list shows its translation, Pfingstmontag, in the warning.
        holiday->setValue(u"name"_s, u"whit_monday"_s);
        platform::ManagedObject *format = masterData->insertObject(u"IBANFormat"_s);
        format->setValue(u"countryCode"_s, u"CH"_s);
        // In the usual IBAN notation this is CH, 2 check digits, 5 digits for the bank and 12
        // letters or digits for the account, 21 characters together. The bank part is what tells a
        // QR-IBAN from an ordinary one.
        format->setValue(u"format"_s, u"CH2!n5!n12!c"_s);
        EXPECT_TRUE(masterData->save().has_value());
        setMasterDataViewContext(masterData.get());
    }
    // The view is reset before the members are destroyed, so it can't be left pointing at a
    // context that is gone.
    ~CSVJudgingTest() override { setMasterDataViewContext(nullptr); }

    // Fixes the clock at 10 o'clock on that Wednesday, so the expected dates don't depend on the
    // day the tests run. The document's context is where payments already present are looked for.
    // Tests replace single rules before handing the struct to a list.
    CSVPaymentsListViewModel::Judging judging()
    {
        CSVPaymentsListViewModel::Judging judging;
        judging.now = QDateTime(QDate(2027, 1, 13), QTime(10, 0));
        judging.documentContext = &fixture.documentContext();
        return judging;
    }

    // Converts to local time before taking the date, because a day is kept as its local start and
    // could otherwise fall on the day before. The payment must have an execution date.
    static QDate dayOf(const Payment *payment)
    {
        return payment->executionDate()->toLocalTime().date();
    }

    CSVFixture fixture;
    // Declared after the fixture, so it is destroyed first, while the store it was opened on is
    // still there.
    std::unique_ptr<platform::ObjectContext> masterData;
};

TEST_F(CSVJudgingTest, TellsEveryRefusedLineAndWarningAsTheOrderStepWouldDecide)
{
    // The document holds line 1's payment already, sent or not.
    DebitAccount *account = fixture.addDocumentAccount(debitNumber, true);
    Payment *earlier = Payment::insertNew(fixture.documentContext());
    earlier->setDebitAccount(account);
    earlier->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
    earlier->setAmount(platform::Decimal::fromString(u"120.5"_s).value());
    earlier->setCurrency(u"CHF"_s);
    earlier->setExecutionDate(QDateTime(QDate(2027, 1, 15), QTime(0, 0)));
    ASSERT_TRUE(fixture.documentContext().save().has_value());

    const QStringList lines = {
        paymentLine({{4, u"15.01.2027"_s}}),
        paymentLine({{4, u"16.01.2027"_s}, {2, u"100"_s}}),
        paymentLine({{4, u"18.01.2027"_s}, {2, u"100"_s}}),
        paymentLine({{4, u"04.01.2027"_s}, {2, u"100"_s}}),
        paymentLine({{0, u"9"_s}}),
        paymentLine({{18, u""_s}, {2, u"75"_s}}),
        // A Swiss IBAN names its bank: no bank address is asked for.
        paymentLine({{5, u"CH2808390000000123456"_s}}),
        paymentLine({{5, u"CH4431999123000889012"_s}}),
        paymentLine({{5, u"CH9300762011623852958"_s}}),
        paymentLine({{4, u"14.01.2027"_s}, {2, u"1250.5"_s}}),
    };
    const QString path = fixture.writeFile(u"first.csv"_s, lines.join(u'\n').toUtf8());
    auto reader = openCSVReader(path, CSVEncoding::utf8);
    ASSERT_TRUE(reader.has_value());
    CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
    const CSVReadingResult read = readCSVPayments(*reader, CSVDelimiter::semicolon, deserializer);
    CSVPaymentsListViewModel list(fixture.importContext(), read.invalidCount, read.errors,
                                  deserializer.paymentLines(), judging());

    // The list follows the file; each payment knows its line.
    ASSERT_EQ(list.totalCount(), 9);
    QList<qint64> order;
    for (const Payment *payment : list.payments())
        order.append(list.lineOf(payment).value_or(-1));
    EXPECT_EQ(order, (QList<qint64>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(list.statusText(), u"Total 9 Zahlungen, 2 gültig, 4 mit Warnung, 3 ungültig"_s);

    using Kind = CSVLineIssue::Kind;
    const QList<CSVLineIssue> expected = {
        {Kind::duplicate, 0, LocalizedStrings::lookup(u"import_csv.issue.duplicate"_s)},
        {Kind::executionDate, 1,
         u"Das Ausführungsdatum Sa., 16.01.2027 fällt auf ein Wochenende. Nächstmöglicher "
         u"Ausführungstag: Di., 19.01.2027."_s},
        {Kind::executionDate, 2,
         u"Das Ausführungsdatum Mo., 18.01.2027 ist ein Bankfeiertag (Pfingstmontag). "
         u"Nächstmöglicher Ausführungstag: Di., 19.01.2027."_s},
        {Kind::executionDate, 3,
         u"Das Ausführungsdatum Mo., 04.01.2027 liegt in der Vergangenheit. Nächstmöglicher "
         u"Ausführungstag: Do., 14.01.2027."_s},
        {Kind::rejected, 4, read.errors.value(0).error.text()},
        // A line at home takes its country from the postal code; the town is still needed.
        {Kind::invalid, 5, u"Begünstigter: Ort fehlt"_s},
        {Kind::invalid, 7,
         LocalizedStrings::formatValue(u"import_csv.reason.qr_iban"_s, u"Begünstigter"_s)},
        {Kind::invalid, 8,
         u"Begünstigter: Konto ungültig – "_s +
             LocalizedStrings::lookup(u"iban.formatting.checksum_is_incorrect"_s)},
    };
    const QList<CSVLineIssue> issues = list.issues();
    EXPECT_EQ(issues.size(), expected.size());
    // Goes up to the shorter of the two lengths, so a missing issue fails the size check above
    // instead of reading past the end.
    for (qsizetype i = 0; i < qMin(issues.size(), expected.size()); ++i) {
        EXPECT_EQ(issues.at(i), expected.at(i)) << i << " " << issues.at(i).text.toStdString();
    }
    EXPECT_EQ(issues.at(1).rowText(), u"Zeile 2: Warnung – "_s + expected.at(1).text);
    EXPECT_EQ(issues.at(5).rowText(), u"Zeile 6: Begünstigter: Ort fehlt"_s);
    // The refused lines and those of incomplete payments are kept as the file had them.
    list.setRefusedLineTexts(read.refusedLineTexts);
    EXPECT_EQ(CSVErrorList(list.issues()).refusedLinesText(),
              (lines.mid(4, 2) + lines.mid(7, 2)).join(u'\n') + u'\n');

    // Left as they are, the dated ones go in with their warning, the twin only when asked.
    const QList<Payment *> withoutTwins = list.paymentsToImport(true);
    EXPECT_EQ(withoutTwins.size(), 5);
    const CSVImportSummary summary = list.summary(withoutTwins);
    EXPECT_EQ(
        summary.lines(),
        (QStringList{u"5 Zahlungen wurden ins Dokument übernommen. Summe: CHF\u00A01’671.00."_s,
                     u"1 Zeile wurde abgelehnt."_s,
                     u"3 unvollständige Zahlungen wurden nicht übernommen."_s,
                     u"1 Zahlung, die bereits im Dokument war, wurde ausgelassen."_s,
                     formatCount(u"import_csv.summary.date_warnings"_s, 3)}));
    // Called without the argument, the list lets the twin through, and the summary counts it as
    // imported rather than left out.
    EXPECT_EQ(list.summary(list.paymentsToImport()).duplicatesImported, 1);

    // Moved to the next day the order step takes, they go without a warning; the hour stays.
    EXPECT_EQ(list.moveToNextPossibleDates(), 3);
    EXPECT_EQ(dayOf(list.payments().at(1)), QDate(2027, 1, 19));
    EXPECT_EQ(dayOf(list.payments().at(2)), QDate(2027, 1, 19));
    // Today the order step would call it late: the day after.
    EXPECT_EQ(dayOf(list.payments().at(3)), QDate(2027, 1, 14));
    EXPECT_EQ(list.dateWarningCount(), 0);
    // The new dates are saved in the import store at once, so nothing is pending afterwards.
    EXPECT_FALSE(fixture.importContext().hasChanges());
    // The three moved payments change from warning to valid, 2 + 3 = 5. The one warning left is
    // the duplicate in row 0, which a new date can't settle as the list did not move it.
    EXPECT_EQ(list.statusText(), u"Total 9 Zahlungen, 5 gültig, 1 mit Warnung, 3 ungültig"_s);
    EXPECT_EQ(list.mark(list.payments().at(0)), CSVPaymentsListViewModel::Mark::warning);
    EXPECT_EQ(list.mark(list.payments().at(1)), CSVPaymentsListViewModel::Mark::valid);
    EXPECT_EQ(list.mark(list.payments().at(4)), CSVPaymentsListViewModel::Mark::invalid);
}

// A line dated today goes into an order only late, which the order step asks about: the list
// warns of it from the first moment of the day to the last, and the day before is past.
TEST_F(CSVJudgingTest, ALineDatedTodayIsWarnedOfAsLateAsTheOrderStepWouldCallIt)
{
    const QStringList lines = {
        paymentLine({{4, u"12.01.2027"_s}, {2, u"100"_s}}),
        paymentLine({{4, u"13.01.2027"_s}, {2, u"100"_s}}),
        paymentLine({{4, u"14.01.2027"_s}, {2, u"100"_s}}),
    };
    const QString path = fixture.writeFile(u"today.csv"_s, lines.join(u'\n').toUtf8());
    auto reader = openCSVReader(path, CSVEncoding::utf8);
    ASSERT_TRUE(reader.has_value());
    CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
    const CSVReadingResult read = readCSVPayments(*reader, CSVDelimiter::semicolon, deserializer);
    const QString past = u"Das Ausführungsdatum Di., 12.01.2027 liegt in der Vergangenheit. "
                         u"Nächstmöglicher Ausführungstag: Do., 14.01.2027."_s;
    const QString late =
        LocalizedStrings::formatValue(u"import_csv.date.late"_s, u"Mi., 13.01.2027"_s) +
        u" Nächstmöglicher Ausführungstag: Do., 14.01.2027."_s;
    // The same three lines are judged at three moments. At both ends of the 13th the results must
    // match, so the time of day plays no part. One second before that day begins, the 12th is
    // merely late and the next possible day is the 13th.
    const struct {
        const char *when;
        QDateTime now;
        QList<std::optional<QString>> warnings;
    } cases[] = {
        {"the first moment of the day",
         QDateTime(QDate(2027, 1, 13), QTime(0, 0)),
         {past, late, std::nullopt}},
        {"the last moment of the day",
         QDateTime(QDate(2027, 1, 13), QTime(23, 59, 59, 999)),
         {past, late, std::nullopt}},
        {"the last moment of the day before",
         QDateTime(QDate(2027, 1, 12), QTime(23, 59, 59)),
         {LocalizedStrings::formatValue(u"import_csv.date.late"_s, u"Di., 12.01.2027"_s) +
              u" Nächstmöglicher Ausführungstag: Mi., 13.01.2027."_s,
          std::nullopt, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        CSVPaymentsListViewModel::Judging rules = judging();
        rules.now = c.now;
        // The file is read once and a new list is built for each moment, so the clock is the sole
        // difference between the cases.
        const CSVPaymentsListViewModel list(fixture.importContext(), read.invalidCount, read.errors,
                                            deserializer.paymentLines(), std::move(rules));
        ASSERT_EQ(list.totalCount(), 3);
        // Starts with no warnings and fills in those found. Rows and line indexes coincide here
        // because none of the three lines was refused; the bounds check guards the index should
        // that change.
        QList<std::optional<QString>> warnings(3);
        for (const CSVLineIssue &issue : list.issues()) {
            if (issue.kind == CSVLineIssue::Kind::executionDate && issue.line >= 0 &&
                issue.line < 3)
                warnings[issue.line] = issue.text;
        }
        EXPECT_EQ(warnings, c.warnings);
        for (qsizetype row = 0; row < 3; ++row) {
            SCOPED_TRACE(row);
            const Payment *payment = list.payments().at(row);
            // The order step's own judges, asked at the same moment, say the same.
            const bool refused =
                PaymentOrderability::judgeExecutionDate(*payment, c.now, std::nullopt).has_value();
            const bool isLate = PaymentOrderability::isLate(*payment->executionDate(), c.now);
            EXPECT_EQ(refused || isLate, c.warnings.at(row).has_value());
        }
    }
}

// The number of days a bank allows may be costly to find out, so the answer is kept for the length
// of one reading instead of being asked for per payment.
TEST_F(CSVJudgingTest, AsksEachBanksAllowedDaysOncePerReading)
{
    // The bank allows 3 days: the line 5 days ahead gets the warning, whichever line asks first.
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines.append(paymentLine({{4, i == 4 ? u"20.01.2027"_s : u"14.01.2027"_s}}));
    const QString path = fixture.writeFile(u"many.csv"_s, lines.join(u'\n').toUtf8());
    auto reader = openCSVReader(path, CSVEncoding::utf8);
    ASSERT_TRUE(reader.has_value());
    CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
    const CSVReadingResult read = readCSVPayments(*reader, CSVDelimiter::semicolon, deserializer);
    int asked = 0;
    CSVPaymentsListViewModel::Judging rules = judging();
    // Stands in for the bank's setting and counts the questions. The six lines share one account,
    // so a single question has to serve them all. The counter is captured by reference and is
    // declared before the list that holds this function, so it outlives it.
    rules.allowedDays = [&asked](const QString &) -> std::optional<qint64> {
        ++asked;
        return 3;
    };
    CSVPaymentsListViewModel list(fixture.importContext(), read.invalidCount, read.errors,
                                  deserializer.paymentLines(), std::move(rules));
    ASSERT_EQ(list.totalCount(), 6);
    EXPECT_EQ(asked, 1);
    // The payments for the 14th are for the very next day and stay inside the limit of 3; the one
    // for the 20th exceeds it, even though the answer was already fetched for an earlier line.
    EXPECT_EQ(list.dateWarningCount(), 1);
    EXPECT_TRUE(list.hasDateWarning(list.payments().at(4)));
    // Read again, the bank is asked again: its setting may have changed in between.
    list.reload();
    EXPECT_EQ(asked, 2);
}

// A day of the file is the day the list shows and the editor opens on wherever the user is: it is
// kept as the start of that day where the import runs, and read back as the day it falls on there
// (the store gives it back in UTC, the day before for a zone east of Greenwich).
TEST(CSVDays, TheListAndTheEditorShowTheDaysOfTheFileInEveryZone)
{
    for (const char *zone : test::dayTestZones) {
        SCOPED_TRACE(zone);
        // Set before the fixture is created and restored after it is gone, so parsing, saving and
        // reading back run in the same zone.
        const test::ScopedTimeZone inZone(zone);
        CSVFixture fixture;
        fixture.addImportAccount(debitNumber);
        CSVPaymentDeserializer deserializer(fixture.importContext());
        // deserialize makes the payment in the context but does not save it, unlike the reading of
        // a whole file. The save that follows sends the dates through the store, which is where
        // the change to UTC comes in.
        ASSERT_TRUE(
            deserializer
                .deserialize(test::paymentFields({{4, u"23.12.2026"_s}, {11, u"1.3.2026"_s}}))
                .has_value());
        ASSERT_TRUE(fixture.importContext().save().has_value());
        const QList<Payment *> payments = fixture.importPayments();
        ASSERT_EQ(payments.size(), 1);
        const Payment &payment = *payments.first();
        CSVPaymentsTableModel rows;
        // The same day is checked on four ways out: the table's cell, the ISO formatter, the
        // calendar day and the editor's invoice date. A conversion missing in one of them would
        // show up in zones away from UTC.
        rows.setPayments(payments);
        EXPECT_EQ(rows.index(0, CSVPaymentsTableModel::column(TableLayoutColumnID::date))
                      .data()
                      .toString(),
                  u"23.12.2026"_s);
        EXPECT_EQ(isoDateFormatter().string(*payment.executionDate()), u"2026-12-23"_s);
        EXPECT_EQ(platform::calendarDay(payment.executionDate()), QDate(2026, 12, 23));
        const PaymentViewModel edited(PaymentViewModel::Value::forPayment(payments.first()),
                                      fixture.importContext());
        EXPECT_EQ(edited.invoiceDate(), QDate(2026, 3, 1));
    }
}

// A new payment starts as not done and so gets the icon for invalid ones. For an object that is
// not a payment, or for null, there is no icon at all, so the caller can ask about any row without
// checking it first.
TEST(CSVRowIcon, ShowsDoneAndInvalidPayments)
{
    CSVFixture fixture;
    Payment *payment = Payment::insertNew(fixture.importContext());
    EXPECT_EQ(csvPaymentIconName(payment), u"Invalid"_s);
    payment->setIsDone(true);
    EXPECT_EQ(csvPaymentIconName(payment), u"ArchivedPayment"_s);
    EXPECT_EQ(csvPaymentIconName(Address::insertNew(fixture.importContext())), std::nullopt);
    EXPECT_EQ(csvPaymentIconName(nullptr), std::nullopt);
    EXPECT_EQ(csvOptionsTexts().size(), 10);
}

// Choices must survive a round trip, and stored values that are not understood must not stop the
// import from opening.
TEST(CSVImportOptions, RemembersTheChoicesAndFallsBack)
{
    QTemporaryDir folder;
    platform::UserDefaults defaults(QDir(folder.path()).filePath(u"defaults"_s));
    EXPECT_EQ(CSVImportOptions::load(defaults), CSVImportOptions());

    const CSVImportOptions chosen{CSVEncoding::windowsLatin1,
                                  CSVDelimiter::semicolon,
                                  {CSVAfterImporting::Action::moveTo, u"/tmp/done"_s},
                                  true};
    chosen.save(defaults);
    // These are the stored forms: a number for the encoding, the character itself for the
    // delimiter. Changing them would make choices saved earlier unreadable.
    EXPECT_EQ(defaults.value<qint64>(u"csv_lastEncodingUsed"_s), 5);
    EXPECT_EQ(defaults.value<QString>(u"csv_lastDelimiterUsed"_s), u";"_s);
    EXPECT_EQ(CSVImportOptions::load(defaults), chosen);
    EXPECT_EQ(streamEncoding(CSVEncoding::windowsLatin1), StreamReader::Encoding::Windows1252);

    // None of these three values is a known choice. Each falls back for itself, to UTF-8, tab and
    // doing nothing, so a damaged action can't lead to a file being deleted.
    defaults.setValue(u"csv_lastEncodingUsed"_s, qint64(12));
    defaults.setValue(u"csv_lastDelimiterUsed"_s, u"|"_s);
    defaults.setValue(u"csv_afterImportingIndex"_s, qint64(7));
    const CSVImportOptions fallen = CSVImportOptions::load(defaults);
    EXPECT_EQ(fallen.encoding, CSVEncoding::utf8);
    EXPECT_EQ(fallen.delimiter, CSVDelimiter::tab);
    EXPECT_EQ(fallen.afterImporting.action, CSVAfterImporting::Action::doNothing);
}

// Prepares the last stage: two saved payments in the import store, an account with the same number
// in the document, and a source file. The file holds just an x, since this stage takes its
// payments from the store and never parses the file again.
class CSVFinishTest : public ::testing::Test {
protected:
    CSVFinishTest()
    {
        // On Linux the trash folder lies under this directory, so files trashed by the tests go to
        // a temporary folder and not to the user's own trash.
        qputenv("XDG_DATA_HOME", trash.path().toUtf8());
        fixture.addImportAccount(debitNumber);
        documentAccount = fixture.addDocumentAccount(debitNumber, true);
        // The postal directory tells the creditor's country the lines leave out.
        CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
        for (const QString &date : {u"02.01.2020"_s, u"03.01.2020"_s}) {
            auto payment =
                deserializer.deserialize(test::paymentFields({{4, date}, {13, u"rent, home"_s}}));
            EXPECT_TRUE(payment.has_value());
        }
        const auto saved = fixture.importContext().save();
        EXPECT_TRUE(saved.has_value());
        file = fixture.writeFile(u"payments.csv"_s, "x");
    }
    ~CSVFinishTest() override { qunsetenv("XDG_DATA_HOME"); }

    // Builds a step with the fixture's current file and payments, so a test that changes either
    // has to call this again. With an empty argument the file is left alone.
    CSVFinishImport finish(const CSVAfterImporting &after)
    {
        CSVFinishImport step;
        step.documentContext = &fixture.documentContext();
        step.afterImporting = after;
        step.filePath = file;
        step.payments = fixture.importPayments();
        // Stands in for the document's own save. It notes whether the file still exists at that
        // moment, which lets a test check the order of saving and removing, and then fails without
        // saving if saves is false.
        step.saveDocument = [this] {
            fileAtSave = QFileInfo::exists(file);
            return saves && fixture.documentContext().save().has_value();
        };
        return step;
    }

    // A failed count gives -1, which can't be mistaken for having no templates.
    qsizetype templateCount()
    {
        return fixture.documentContext().count(PaymentTemplate::fetchRequest()).value_or(-1);
    }

    QTemporaryDir trash;
    CSVFixture fixture;
    DebitAccount *documentAccount = nullptr;
    QString file;
    /// Whether the document's writes succeed, and whether the file was there at the last one.
    bool saves = true;
    // Stays empty as long as no save was asked for, which is different from a save that found the
    // file missing.
    std::optional<bool> fileAtSave;
};

// The tag rent is already in the document and has to be reused, while home is created, so the copy
// ends up with two tags, one of them the existing object. The copies stay unsaved, the file stays
// in place, and no templates appear unless asked for.
TEST_F(CSVFinishTest, CopiesThePaymentsUnsavedIntoTheDocument)
{
    Tag *existing = Tag::insertNew(fixture.documentContext());
    existing->setStringValue(u"rent"_s);
    int steps = 0;
    CSVFinishImport step = finish({});
    step.progress = [&steps] { ++steps; };
    ASSERT_TRUE(step.finishImport().has_value());
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(fixture.documentContext().hasChanges());
    const auto copies = fixture.documentContext().fetch(Payment::fetchRequest());
    ASSERT_TRUE(copies.has_value());
    ASSERT_EQ(copies->size(), 2);
    const auto *copy = dynamic_cast<Payment *>(copies->first());
    EXPECT_EQ(copy->debitAccount(), documentAccount);
    EXPECT_EQ(copy->executionDate(), QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
    EXPECT_TRUE(copy->tags().contains(existing));
    EXPECT_EQ(copy->tags().size(), 2);
    EXPECT_EQ(templateCount(), 0);
}

// The list reads the read payments afresh, in a context of its own, and their tags come in one
// query for many of them: each copy must still get the tags of its own line.
TEST_F(CSVFinishTest, EachCopyGetsTheTagsOfItsLineWhenTheListReadThePaymentsAfresh)
{
    CSVPaymentDeserializer more(fixture.importContext());
    // Lets the second deserializer number its lines after the two from the constructor, whose
    // indexes are 0 and 1.
    more.setNextLineIndex(2);
    ASSERT_TRUE(
        more.deserialize(test::paymentFields({{4, u"04.01.2020"_s}, {13, u"car"_s}})).has_value());
    ASSERT_TRUE(
        more.deserialize(test::paymentFields({{4, u"05.01.2020"_s}, {13, u""_s}})).has_value());
    // Without this save the new context below would not see the two added payments, since it reads
    // from the store.
    ASSERT_TRUE(fixture.importContext().save().has_value());
    auto list = platform::ObjectContext::create(fixture.importStore());
    ASSERT_TRUE(list.has_value());
    // A fetch without a sort order promises none, and the four lines have different dates, so
    // sorting by date lines up payments and copies with the expected tags.
    const auto byDate = [](const Payment *left, const Payment *right) {
        return left->executionDate() < right->executionDate();
    };
    QList<Payment *> read;
    for (platform::ManagedObject *object :
         (*list)->fetch(Payment::fetchRequest()).value_or(QList<platform::ManagedObject *>()))
        read.append(dynamic_cast<Payment *>(object));
    std::sort(read.begin(), read.end(), byDate);
    ASSERT_EQ(read.size(), 4);

    CSVFinishImport step = finish({});
    step.payments = read;
    ASSERT_TRUE(step.finishImport().has_value());
    QList<Payment *> copies;
    for (platform::ManagedObject *object : fixture.documentContext()
                                               .fetch(Payment::fetchRequest())
                                               .value_or(QList<platform::ManagedObject *>()))
        copies.append(dynamic_cast<Payment *>(object));
    std::sort(copies.begin(), copies.end(), byDate);
    QList<QStringList> names;
    for (const Payment *copy : std::as_const(copies)) {
        QStringList tags;
        for (const Tag *tag : copy->tags())
            tags.append(tag->stringValue().value_or(QString()));
        // Sorted because the order of a payment's tags carries no meaning. The payment without
        // tags comes last; it would reveal tags that slipped over from its neighbour.
        tags.sort();
        names.append(tags);
    }
    EXPECT_EQ(names,
              (QList<QStringList>{{u"home"_s, u"rent"_s}, {u"home"_s, u"rent"_s}, {u"car"_s}, {}}));
}

// The import changes payments, the account and the tags, and one undo has to take back the lot,
// including the links seen from the account and from the tag.
TEST_F(CSVFinishTest, IsOneStepThatUndoTakesBackWholeAndRedoBringsBack)
{
    platform::ObjectContext &document = fixture.documentContext();
    platform::UndoManager undo;
    document.setUndoManager(&undo);
    Tag *existing = Tag::insertNew(document);
    existing->setStringValue(u"rent"_s);
    ASSERT_TRUE(document.save());
    // Runs pending events before clearing the history, so the tag created during the setup can't
    // turn up later as an undo step of its own.
    QCoreApplication::processEvents();
    undo.removeAllActions();

    ASSERT_TRUE(finish({}).finishImport().has_value());
    const auto payments = [&document] {
        return document.fetch(Payment::fetchRequest()).value_or(QList<platform::ManagedObject *>());
    };
    const QList<platform::ManagedObject *> copies = payments();
    ASSERT_EQ(copies.size(), 2);
    QCoreApplication::processEvents();

    ASSERT_TRUE(undo.undo());
    EXPECT_TRUE(payments().isEmpty());
    EXPECT_TRUE(documentAccount->payments().isEmpty());
    EXPECT_TRUE(existing->objects(u"payments"_s).isEmpty());
    // With nothing further to undo, the whole import was a single step.
    EXPECT_FALSE(undo.canUndo());

    ASSERT_TRUE(undo.redo());
    // Redo brings back the very same objects and not new copies, so pointers held by others stay
    // valid. The count through a second context then shows that they can also be saved.
    EXPECT_EQ(payments(), copies);
    EXPECT_EQ(documentAccount->payments().size(), 2);
    EXPECT_EQ(existing->objects(u"payments"_s).size(), 2);
    ASSERT_TRUE(document.save());
    auto reader = platform::ObjectContext::create(document.sharedStore());
    ASSERT_TRUE(reader);
    EXPECT_EQ((*reader)->count(Payment::fetchRequest()).value_or(-1), 2);
    // The undo manager is a local variable and is destroyed before the fixture, so the document
    // must let go of it first.
    document.setUndoManager(nullptr);
}

// A payment's finished flag depends on the account it was judged with. It can be taken over as it
// is when the document's account matches, and has to be worked out again when the format differs.
TEST_F(CSVFinishTest, JudgesACopyAnewOnlyForAnAccountOfAnotherFormat)
{
    // The second line is broken after its reading: marked done, it shows which judgement
    // its copy gets.
    const QList<Payment *> read = fixture.importPayments();
    ASSERT_EQ(read.size(), 2);
    ASSERT_TRUE(read.at(0)->isDone());
    // The account number is broken but the flag says done. If the flag is carried over the copy is
    // done; if the payment is judged again it is not, so the result tells which way was taken.
    read.at(1)->setCreditorAccountID(u"CH00 1234"_s);
    read.at(1)->setIsDone(true);
    const auto copies = [this] {
        QList<bool> done;
        const auto fetched = fixture.documentContext().fetch(Payment::fetchRequest());
        for (platform::ManagedObject *object : fetched.value_or(QList<platform::ManagedObject *>()))
            done.append(dynamic_cast<Payment *>(object)->isDone());
        return done;
    };

    // The document's account is the one the lines were judged with: the judgement stands.
    ASSERT_TRUE(finish({}).finishImport().has_value());
    EXPECT_EQ(copies(), (QList<bool>{true, true}));
    // Removes the copies of the first run, so the next count covers just those of the second.
    for (platform::ManagedObject *object : fixture.documentContext()
                                               .fetch(Payment::fetchRequest())
                                               .value_or(QList<platform::ManagedObject *>()))
        fixture.documentContext().deleteObject(object);

    // Another format in the document: each copy is judged again.
    documentAccount->setRawFormat(qint32(DebitAccountFormat::dta));
    ASSERT_TRUE(finish({}).finishImport().has_value());
    const QList<bool> judged = copies();
    ASSERT_EQ(judged.size(), 2);
    EXPECT_FALSE(judged.at(1));
}

// Goes through the three outcomes of looking for a matching template: none makes a new one, one is
// rewritten, and more than one leaves them alone.
TEST_F(CSVFinishTest, WritesUpdatesOrSkipsTemplates)
{
    CSVFinishImport step = finish({});
    step.shouldGenerateTemplates = true;
    step.payments = {step.payments.first()};
    ASSERT_TRUE(step.finishImport().has_value());
    ASSERT_EQ(templateCount(), 1);
    const auto made = fixture.documentContext().fetch(PaymentTemplate::fetchRequest());
    auto *first = dynamic_cast<PaymentTemplate *>(made->first());
    EXPECT_EQ(first->debitAccount(), documentAccount);
    // The amount is left open in the template, because it usually differs from one use to the
    // next.
    EXPECT_EQ(first->amount(), std::nullopt);

    // The template of the same form and account is found and rewritten.
    first->setTitle(u"kept"_s);
    ASSERT_TRUE(step.finishImport().has_value());
    EXPECT_EQ(templateCount(), 1);

    // The creditor is changed so that a rewrite becomes visible, and the search is replaced by one
    // that returns this template.
    first->setCreditorAccountID(u"changed"_s);
    step.matchingTemplates = [first](const PaymentViewModel &, platform::ObjectContext &) {
        return QList<PaymentTemplate *>{first};
    };
    ASSERT_TRUE(step.finishImport().has_value());
    EXPECT_EQ(templateCount(), 1);
    EXPECT_EQ(first->creditorAccountID(), u"CH9300762011623852957"_s);

    // Two matches leave no clear choice, so the step still succeeds but neither rewrites a
    // template nor adds a third. Listing the same template twice is enough to bring this about.
    first->setCreditorAccountID(u"changed"_s);
    step.matchingTemplates = [first](const PaymentViewModel &, platform::ObjectContext &) {
        return QList<PaymentTemplate *>{first, first};
    };
    ASSERT_TRUE(step.finishImport().has_value());
    EXPECT_EQ(templateCount(), 1);
    EXPECT_EQ(first->creditorAccountID(), u"changed"_s);
}

TEST_F(CSVFinishTest, TrashesOrMovesTheFileAndReportsFailures)
{
    ASSERT_TRUE(finish({CSVAfterImporting::Action::deleteFile, {}}).finishImport().has_value());
    EXPECT_FALSE(QFileInfo::exists(file));
    // The file is already in the trash, so a second attempt must be reported as failed and not
    // pass silently.
    const auto again = finish({CSVAfterImporting::Action::deleteFile, {}}).finishImport();
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error(), CSVFinishImport::Error::TrashFailed);

    file = fixture.writeFile(u"payments.csv"_s, "new");
    const QString done = QDir(fixture.folder()).filePath(u"done"_s);
    ASSERT_TRUE(QDir().mkpath(done));
    ASSERT_TRUE(finish({CSVAfterImporting::Action::moveTo, done}).finishImport().has_value());
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(QDir(done).filePath(u"payments.csv"_s)));

    // A file of the same name in the folder stays, and so does the imported one.
    file = fixture.writeFile(u"payments.csv"_s, "newer");
    const auto taken = finish({CSVAfterImporting::Action::moveTo, done}).finishImport();
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), CSVFinishImport::Error::MoveFailed);
    EXPECT_TRUE(QFileInfo::exists(file));
    QFile kept(QDir(done).filePath(u"payments.csv"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "new");

    // A move needs an absolute folder. A relative one would depend on the program's current
    // directory, so it is refused like a missing one, and the file stays where it is.
    for (const QString &folder : {QString(), u"relative/folder"_s}) {
        const auto refused = finish({CSVAfterImporting::Action::moveTo, folder}).finishImport();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), CSVFinishImport::Error::NoFolder);
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// Removing the file before the document is safely written could lose the payments, so both ways of
// removing it are tried against a failing and a working save.
TEST_F(CSVFinishTest, TouchesTheFileOnlyOnceTheDocumentHoldsThePayments)
{
    const QString done = QDir(fixture.folder()).filePath(u"done"_s);
    ASSERT_TRUE(QDir().mkpath(done));
    for (const CSVAfterImporting &after :
         {CSVAfterImporting{CSVAfterImporting::Action::deleteFile, {}},
          CSVAfterImporting{CSVAfterImporting::Action::moveTo, done}}) {
        SCOPED_TRACE(int(after.action));
        // A write that fails leaves the file where it was: it is the payments' only copy.
        saves = false;
        const auto unsaved = finish(after).finishImport();
        ASSERT_FALSE(unsaved.has_value());
        EXPECT_EQ(unsaved.error(), CSVFinishImport::Error::DocumentNotSaved);
        EXPECT_TRUE(QFileInfo::exists(file));
        // After the failed write the copies are still in the document as unsaved changes, so the
        // user can try to save them by other means.
        EXPECT_TRUE(fixture.documentContext().hasChanges());

        saves = true;
        fileAtSave.reset();
        ASSERT_TRUE(finish(after).finishImport().has_value());
        // True here means that the file still existed when the document was written, and the
        // checks after it show the file gone once the step returned.
        EXPECT_EQ(fileAtSave, true);
        EXPECT_FALSE(fixture.documentContext().hasChanges());
        EXPECT_FALSE(QFileInfo::exists(file));
        file = fixture.writeFile(u"payments.csv"_s, "x");
    }

    // Left alone, the file needs no write: the document saves in its own time.
    fileAtSave.reset();
    ASSERT_TRUE(finish({}).finishImport().has_value());
    EXPECT_EQ(fileAtSave, std::nullopt);
    EXPECT_TRUE(fixture.documentContext().hasChanges());

    // Without a way to write the document the file stays.
    CSVFinishImport unwritable = finish({CSVAfterImporting::Action::deleteFile, {}});
    // An empty function counts as a failed save when the file is to be removed, not as permission
    // to go on.
    unwritable.saveDocument = {};
    EXPECT_FALSE(unwritable.finishImport().has_value());
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Without a document context the step ends successfully before it touches the file. The path
// doesn't exist, so an attempt to trash it would have given an error.
TEST(CSVFinish, DoesNothingWithoutADocument)
{
    CSVFinishImport step;
    step.afterImporting = {CSVAfterImporting::Action::deleteFile, {}};
    step.filePath = u"/nonexistent/file.csv"_s;
    EXPECT_TRUE(step.finishImport().has_value());
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

// Long files are read in shares on several threads, each saved in batches: what they make must
// be what one reading makes, the listed errors the first ones of the file, each payment with its
// own line and tags.
TEST(CSVReading, SharesOnSeveralThreadsMakeWhatOneReadingMakes)
{
    static_assert(1'300 / 3 > csvLinesPerBatch, "a share's lines go into more than one save");
    QStringList lines;
    for (int i = 0; i < 1'300; ++i) {
        // Of the 1300 lines, 26 are good (7, 57 and so on to 1257) and 26 have an unreadable date
        // (21 to 1271); the other 1248 are refused. The late lines end in a carriage return, so
        // both kinds of line end occur in one file. The tag rent repeats in all the good lines, so
        // shares running at the same time must agree on it.
        if (i % 50 == 7)
            lines.append(
                paymentLine({{15, u"Creditor %1"_s.arg(i)}, {13, u"rent,q%1"_s.arg(i % 4)}}));
        else if (i % 50 == 21)
            lines.append(paymentLine({{15, u"Late %1"_s.arg(i)}, {4, u"someday"_s}}) + u'\r');
        else
            lines.append(paymentLine({{0, u"9"_s}}));
    }
    const QByteArray bytes = (lines.join(u'\n') + u'\n').toUtf8();
    // Describes the payments by their line, so the order in which the threads saved them doesn't
    // matter. A payment without a known line goes to key -1, and two payments with the same line
    // overwrite each other, so the size of the map also shows losses and mix-ups.
    const auto payments = [](CSVFixture &fixture, const CSVReadingResult &result) {
        QMap<qint64, QString> byLine;
        for (Payment *payment : fixture.importPayments()) {
            const Address *address = payment->creditorAddress();
            QStringList tags;
            for (const Tag *tag : payment->tags())
                tags.append(tag->stringValue().value_or(QString()));
            tags.sort();
            byLine.insert(result.paymentLines.value(payment->objectId(), -1),
                          (address ? address->name().value_or(QString()) : QString()) +
                              (payment->isDone() ? u" done"_s : u" open"_s) + u' ' +
                              tags.join(u','));
        }
        return byLine;
    };

    CSVFixture single;
    single.addImportAccount(debitNumber);
    const QString singlePath = single.writeFile(u"payments.csv"_s, bytes);
    auto singleReader = openCSVReader(singlePath, CSVEncoding::utf8);
    ASSERT_TRUE(singleReader.has_value());
    CSVPaymentDeserializer deserializer(single.importContext(), single.masterDataStore());
    CSVReadingResult one = readCSVPayments(*singleReader, CSVDelimiter::semicolon, deserializer);
    // The single reading leaves the lines of its payments with the deserializer, whereas the
    // shared reading returns them in its result. They are copied over so that both results can be
    // described in the same way.
    one.paymentLines = deserializer.paymentLines();

    CSVFixture shared;
    shared.addImportAccount(debitNumber);
    const QString sharedPath = shared.writeFile(u"payments.csv"_s, bytes);
    auto sharedReader = openCSVReader(sharedPath, CSVEncoding::utf8);
    ASSERT_TRUE(sharedReader.has_value());
    // Atomic because the callback is called from the reading threads, possibly at the same moment.
    std::atomic<qint64> progress = 0;
    const CSVReadingResult several =
        readCSVPaymentsInShares(*sharedReader, CSVDelimiter::semicolon, shared.importContext(),
                                shared.masterDataStore(), 3, [&progress] { ++progress; });

    EXPECT_EQ(progress, 1'300);
    EXPECT_EQ(several.lineCount, one.lineCount);
    EXPECT_EQ(several.refusedCount, one.refusedCount);
    EXPECT_EQ(several.invalidCount, one.invalidCount);
    EXPECT_EQ(several.invalidCount, 26);
    ASSERT_EQ(several.errors.size(), csvMaximumListedErrors + 1);
    EXPECT_EQ(several.errors, one.errors);
    // 1300 - 52 payments - 1000 listed errors leaves 248 for the closing entry. The shares can't
    // know this by themselves, so it has to come from the total once they are merged.
    EXPECT_EQ(several.errors.last().error.moreCount, 1'300 - 52 - csvMaximumListedErrors);
    EXPECT_EQ(several.refusedLineTexts, one.refusedLineTexts);
    const QMap<qint64, QString> made = payments(shared, several);
    EXPECT_EQ(made, payments(single, one));
    EXPECT_EQ(made.size(), 52);
    EXPECT_EQ(made.value(7), u"Creditor 7 done q3,rent"_s);
    EXPECT_EQ(made.value(1'271), u"Late 1271 open "_s);
    EXPECT_FALSE(shared.importContext().hasChanges());
    // The payment editor of the import window offers the accounts of the import store: the
    // batches' payments joined its one account, no copy of it.
    const auto accounts = shared.importContext().fetch(DebitAccount::fetchRequest());
    ASSERT_TRUE(accounts.has_value());
    ASSERT_EQ(accounts->size(), 1);
    for (Payment *payment : shared.importPayments())
        EXPECT_EQ(payment->debitAccount(), accounts->first());
    QCoreApplication::processEvents(); // the batches' saves reach this context
    EXPECT_EQ(accounts->first()->objects(u"payments"_s).size(), 52);
}

// Runs the complete background step on a small file: the document supplies the account, and the
// payments end up in the container's store.
TEST(CSVReadingStep, ReadsInTheBackgroundIntoTheImportStore)
{
    CSVFixture fixture;
    fixture.addDocumentAccount(debitNumber, true);
    ImportContainer container(documentModel());
    ASSERT_TRUE(container.loadPersistentStores().has_value());
    const QString path = fixture.writeFile(
        u"payments.csv"_s, (paymentLine() + u"\nwrong\n"_s + paymentLine()).toUtf8());

    CSVReadingStep step;
    step.filePath = path;
    step.delimiter = CSVDelimiter::semicolon;
    QObject receiver;
    QEventLoop loop;
    qint64 lines = 0;
    qint64 progress = 0;
    CSVReadingResult result;
    const auto started = step.start(
        container, &fixture.documentContext(), &receiver, [&lines](qint64 count) { lines = count; },
        [&progress] { ++progress; },
        [&result, &loop](const CSVReadingResult &read) {
            result = read;
            loop.quit();
        });
    ASSERT_TRUE(started.has_value());
    // Control returns to the test when the last callback quits the loop.
    loop.exec();
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(progress, 3);
    EXPECT_EQ(result.errors, (QList<CSVLineError>{{{Case::invalidFieldsCount, 1}, 1}}));
    QList<qint64> paymentLines = result.paymentLines.values();
    std::sort(paymentLines.begin(), paymentLines.end());
    EXPECT_EQ(paymentLines, (QList<qint64>{0, 2}));
    // Counts through a new context on the store, so what is found was really saved and not just
    // held in the reader's memory.
    auto context = platform::ObjectContext::create(container.persistentStores().first());
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ((*context)->count(Payment::fetchRequest()).value_or(0), 2);

    // A file that can't be opened is reported by start itself, before any callback, so the caller
    // can give empty ones and need not wait for a result.
    step.filePath = QDir(fixture.folder()).filePath(u"missing.csv"_s);
    const auto missing = step.start(container, nullptr, &receiver, {}, {}, {});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), StreamReader::Error::FileUnreadable);
}

// The lines are judged on the reading threads, which may not use the main thread's view of the
// master data: a euro line to a German IBAN without BIC or bank is read as SEPA and ready there,
// as the editor and the form take it.
TEST(CSVReadingStep, JudgesASEPALineOnItsThreadAsTheEditorDoes)
{
    CSVFixture fixture;
    fixture.addDocumentAccount(debitNumber, true);
    auto view = platform::ObjectContext::create(fixture.masterDataStore());
    ASSERT_TRUE(view.has_value());
    // The format stands for DE, 2 check digits, 8 for the bank and 10 for the account, 22
    // characters, which the IBAN below has. Together with the entry in the SEPA country list it
    // lets the line be recognised without a BIC.
    platform::ManagedObject *format = (*view)->insertObject(u"IBANFormat"_s);
    format->setValue(u"countryCode"_s, u"de"_s);
    format->setValue(u"format"_s, u"DE2!n8!n10!n"_s);
    (*view)->insertObject(u"SEPACountry"_s)->setValue(u"iban"_s, u"de"_s);
    // The reading threads open the store for themselves, so the entries must be saved before the
    // step starts.
    ASSERT_TRUE((*view)->save().has_value());
    setMasterDataViewContext(view->get());
    ImportContainer container(documentModel());
    ASSERT_TRUE(container.loadPersistentStores().has_value());
    const QString path =
        fixture.writeFile(u"payments.csv"_s, paymentLine({{0, u"6"_s},
                                                          {3, u"EUR"_s},
                                                          {5, u"DE89370400440532013000"_s},
                                                          {8, u"no"_s},
                                                          {17, u"50667"_s},
                                                          {18, u"K\u00f6ln"_s},
                                                          {19, u"DE"_s}})
                                                 .toUtf8());

    CSVReadingStep step;
    step.filePath = path;
    step.delimiter = CSVDelimiter::semicolon;
    QObject receiver;
    QEventLoop loop;
    const auto started = step.start(container, &fixture.documentContext(), &receiver, {}, {},
                                    [&loop](const CSVReadingResult &) { loop.quit(); });
    ASSERT_TRUE(started.has_value());
    loop.exec();
    // Reset as soon as the reading is over, because the context is a local variable and the view
    // would outlive it.
    setMasterDataViewContext(nullptr);

    auto context = platform::ObjectContext::create(container.persistentStores().first());
    ASSERT_TRUE(context.has_value());
    const auto payments = (*context)->fetch(Payment::fetchRequest());
    ASSERT_TRUE(payments.has_value());
    ASSERT_EQ(payments->size(), 1);
    const auto *payment = static_cast<const Payment *>(payments->first());
    // Done means that the missing BIC and bank were not held against the line, and the type shows
    // that it was recognised as a SEPA payment.
    EXPECT_TRUE(payment->isDone());
    EXPECT_EQ(payment->rawType(), qint32(PaymentKind::foreignSEPA));
}

// A long file goes to several threads: the window still gets a step per line, the payments at
// their lines and the errors in the order of the file.
TEST(CSVReadingStep, ReadsALongFileOnSeveralThreads)
{
    CSVFixture fixture;
    fixture.addDocumentAccount(debitNumber, true);
    ImportContainer container(documentModel());
    ASSERT_TRUE(container.loadPersistentStores().has_value());
    // The two payments are at the very ends of the file, with twice a share's worth of bad lines
    // between them. If a share numbered its lines from its own start, the last payment would get
    // the wrong line.
    QStringList lines = {paymentLine()};
    for (qint64 i = 0; i < 2 * csvLinesPerShare; ++i)
        lines.append(u"wrong"_s);
    lines.append(paymentLine());
    const QString path = fixture.writeFile(u"payments.csv"_s, lines.join(u'\n').toUtf8());

    CSVReadingStep step;
    step.filePath = path;
    step.delimiter = CSVDelimiter::semicolon;
    QObject receiver;
    QEventLoop loop;
    qint64 progress = 0;
    CSVReadingResult result;
    const auto started = step.start(
        container, &fixture.documentContext(), &receiver, {}, [&progress] { ++progress; },
        [&result, &loop](const CSVReadingResult &read) {
            result = read;
            loop.quit();
        });
    ASSERT_TRUE(started.has_value());
    loop.exec();
    const qint64 total = 2 * csvLinesPerShare + 2;
    EXPECT_EQ(progress, total);
    EXPECT_EQ(result.lineCount, total);
    EXPECT_EQ(result.refusedCount, total - 2);
    ASSERT_EQ(result.errors.size(), csvMaximumListedErrors + 1);
    EXPECT_EQ(result.errors.first(), (CSVLineError{{Case::invalidFieldsCount, 1}, 1}));
    EXPECT_EQ(result.errors.at(csvMaximumListedErrors - 1).line, csvMaximumListedErrors);
    EXPECT_EQ(result.errors.last().error.moreCount, total - 2 - csvMaximumListedErrors);
    QList<qint64> paymentLines = result.paymentLines.values();
    std::sort(paymentLines.begin(), paymentLines.end());
    EXPECT_EQ(paymentLines, (QList<qint64>{0, total - 1}));
    auto context = platform::ObjectContext::create(container.persistentStores().first());
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ((*context)->count(Payment::fetchRequest()).value_or(0), 2);
}

// Twenty million blank lines, twenty megabytes: counted no further than the cap, and refused
// before a line of them is read.
TEST(CSVReadingStep, RefusesAFileOfMoreLinesThanAnImportTakesBeforeReadingIt)
{
    CSVFixture fixture;
    ImportContainer container(documentModel());
    ASSERT_TRUE(container.loadPersistentStores().has_value());
    CSVReadingStep step;
    step.filePath = fixture.writeFile(u"blank.csv"_s,
                                      paymentLine().toUtf8() + "\n" + QByteArray(20'000'000, '\n'));
    step.delimiter = CSVDelimiter::semicolon;
    QObject receiver;
    qint64 lines = 0;
    qint64 progress = 0;
    // Empty until the last callback arrives, which the wait below uses as its signal. The wait
    // ends after a minute, so a step that doesn't report fails the test instead of hanging it.
    std::optional<CSVReadingResult> result;
    ASSERT_TRUE(step.start(
                        container, &fixture.documentContext(), &receiver,
                        [&lines](qint64 count) { lines = count; }, [&progress] { ++progress; },
                        [&result](const CSVReadingResult &read) { result = read; })
                    .has_value());
    ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60'000));
    EXPECT_TRUE(result->tooManyLines);
    // One more than the limit is enough to show that the file is too long, whatever its real
    // length. No progress and an empty store confirm that the good first line was not read either.
    EXPECT_EQ(lines, csvMaximumLines + 1);
    EXPECT_EQ(progress, 0);
    auto context = platform::ObjectContext::create(container.persistentStores().first());
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ((*context)->count(Payment::fetchRequest()).value_or(-1), 0);
}

} // namespace
} // namespace tarnwick
