/*
 * Checks how one CSV line, given as a list of column texts, becomes a payment, is refused with an
 * error, or comes in incomplete. The fixture supplies a default line, a map from column index to
 * text changes it, and a deserializer working on the import context turns it into a payment or an
 * error. Wrong types, accounts or currencies refuse the line, while an unreadable date leaves the
 * field unset and the payment not done. The debit account has to be in the import context before a
 * line naming it is read; the last test covers the step that copies such accounts there from a
 * document.
 */
#include <support/rules/csvfixture.h>

#include <import/csv/csvdebitaccountspreparing.h>
#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentreasons.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/amountformatter.h>
#include <rules/messagelinelength.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>

#include <QMap>

#include <gtest/gtest.h>

#include <tuple>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::CSVFixture;
using test::debitNumber;
using test::paymentFields;
using Case = CSVPaymentDeserializer::Error::Case;

// GoogleTest makes a new instance for each test, and with it a new CSVFixture, so a test has to
// add the accounts and master data rows it needs beyond the one from the constructor.
class CSVPaymentDeserializerTest : public ::testing::Test {
protected:
    // The member is already constructed when this body runs. Default lines name this account;
    // without it they would be refused with invalidDebitAccount before any later column is looked
    // at.
    CSVPaymentDeserializerTest() { fixture.addImportAccount(debitNumber); }

    // Reads the default line with the given columns replaced and expects it to be accepted. Each
    // call makes its own deserializer, so two calls are two readings; a test about things shared
    // within one reading has to build a deserializer itself.
    Payment *accepted(const QMap<int, QString> &changes)
    {
        CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
        auto payment = deserializer.deserialize(paymentFields(changes));
        EXPECT_TRUE(payment.has_value());
        // EXPECT_TRUE lets the function go on, and an ASSERT is not possible in a function that
        // returns a value. A refused line therefore gives null here, and callers check it where
        // they want to end the test early.
        return payment ? *payment : nullptr;
    }

    CSVFixture fixture;
};

// One line that must be refused, with the whole error it must give. The name only appears in the
// failure output, to tell the rows of the loop apart.
struct RejectedLine {
    const char *name;
    QStringList fields;
    CSVPaymentDeserializer::Error error;
};

// Compares the complete error, not just its kind: a wrong field count carries the count, and a
// wrong type, account or currency carries the text concerned. Types are compared as exact text, so
// "1.0", "01" and " 3" are all refused although they look like numbers the format knows.
TEST_F(CSVPaymentDeserializerTest, RejectsLinesWithTheFirstFailingCheck)
{
    // The blanks of a line's account number are removed before the search, so the line asks for
    // "CH00unfinished". The account stored here keeps its blank, hence the two do not match and
    // the line is refused.
    fixture.addImportAccount(u"CH00 unfinished"_s);
    // The default line has 28 fields. One fewer and one more give the counts 27 and 29 in the
    // expected errors, and a list with a single empty text counts as 1 field, not as 0.
    QStringList short27 = paymentFields();
    short27.removeLast();
    QStringList long29 = paymentFields();
    long29.append(QString());
    const QList<RejectedLine> lines = {
        {"27 fields", short27, {Case::invalidFieldsCount, 27}},
        {"29 fields", long29, {Case::invalidFieldsCount, 29}},
        {"empty line", {QString()}, {Case::invalidFieldsCount, 1}},
        {"1.0", paymentFields({{0, u"1.0"_s}}), {Case::invalidType, 0, {}, u"1.0"_s}},
        {"01", paymentFields({{0, u"01"_s}}), {Case::invalidType, 0, {}, u"01"_s}},
        {"5", paymentFields({{0, u"5"_s}}), {Case::invalidType, 0, {}, u"5"_s}},
        {"type with blanks", paymentFields({{0, u" 3"_s}}), {Case::invalidType, 0, {}, u" 3"_s}},
        {"unknown account",
         paymentFields({{1, u"CH 11"_s}}),
         {Case::invalidDebitAccount, 0, {}, u"CH11"_s}},
        {"no account", paymentFields({{1, u""_s}}), {Case::invalidDebitAccount}},
        {"number stored with blanks",
         paymentFields({{1, u"CH00 unfinished"_s}}),
         {Case::invalidDebitAccount, 0, {}, u"CH00unfinished"_s}},
        {"type 3 with column 6 only",
         paymentFields({{5, u""_s}, {6, u"01-1-1"_s}}),
         {Case::invalidCreditorAccount}},
        {"type 1 without accounts",
         paymentFields({{0, u"1"_s}, {5, u""_s}}),
         {Case::invalidCreditorAccount}},
        {"type 1 with two accounts",
         paymentFields({{0, u"1"_s}, {5, u"01-1-1"_s}, {6, u"01-2-2"_s}}),
         {Case::invalidCombination}},
        {"type 3 in USD", paymentFields({{3, u"USD"_s}}), {Case::invalidCurrency, 0, {}, u"USD"_s}},
        {"type 1 in XYZ",
         paymentFields({{0, u"1"_s}, {3, u"XYZ"_s}}),
         {Case::invalidCurrency, 0, {}, u"XYZ"_s}},
        {"type 6 in XYZ",
         paymentFields({{0, u"6"_s}, {3, u"XYZ"_s}}),
         {Case::invalidCurrencyISO, 0, {}, u"XYZ"_s}},
        {"type 4 in eur",
         paymentFields({{0, u"4"_s}, {3, u"eur"_s}}),
         {Case::invalidCurrencyDomestic, 0, {}, u"eur"_s}},
        // Several failures: the type comes first.
        {"bad type and currency",
         paymentFields({{0, u"7"_s}, {3, u"USD"_s}}),
         {Case::invalidType, 0, {}, u"7"_s}},
    };
    // One deserializer without a master data store reads all rows, so these refusals must work
    // without bank or postal records, and a refused line must not influence the ones after it.
    CSVPaymentDeserializer deserializer(fixture.importContext());
    for (const RejectedLine &line : lines) {
        const auto payment = deserializer.deserialize(line.fields);
        // Stops the test at the first line that is wrongly accepted, because the error read next
        // exists only when there is no payment.
        ASSERT_FALSE(payment.has_value()) << line.name;
        EXPECT_EQ(payment.error(), line.error) << line.name;
    }
    // A refused line must leave nothing half built in the import context, otherwise a later save
    // would store it along with the accepted payments.
    EXPECT_FALSE(fixture.importContext().hasChanges());
    EXPECT_TRUE(fixture.importPayments().isEmpty());

    // The reason names what the line wrote, so that the user finds it in the file; a broken
    // file's whole line in the type column is cut short.
    EXPECT_EQ((CSVPaymentDeserializer::Error{Case::invalidDebitAccount, 0, {}, u"CH11"_s}.text()),
              u"Belastungskonto CH11: Im Dokument ist kein fertig erfasstes Belastungskonto mit "
              u"dieser Nummer."_s);
    // Of the 60 characters, the first 40 are shown, followed by an ellipsis inside the quotation
    // marks.
    EXPECT_EQ((CSVPaymentDeserializer::Error{Case::invalidType, 0, {}, QString(60, u'x')}.text()),
              u"Unbekannte Zahlungsart «"_s + QString(40, u'x') +
                  u"…»; erlaubt sind 1, 2, 2.1, 2.2, 3, 4 und 6."_s);
}

// The other side of the refusals above. Type 1 may fill both account columns if they hold the same
// number, "usd" and "chf" count in lower case, and a debit account written in groups of four is
// found because its blanks are dropped.
TEST_F(CSVPaymentDeserializerTest, AcceptsTheSameLinesWhereTheChecksAllow)
{
    const QList<QMap<int, QString>> lines = {
        {{0, u"1"_s}, {5, u""_s}, {6, u"01-1-1"_s}},
        {{0, u"1"_s}, {5, u"01-1-1"_s}, {6, u"01-1-1"_s}},
        {{0, u"4"_s}, {3, u"usd"_s}},
        {{0, u"6"_s}, {3, u"chf"_s}},
        {{1, u"CH93 0076 2011 6238 5295 7"_s}},
    };
    for (const auto &changes : lines)
        EXPECT_NE(accepted(changes), nullptr);
}

// Code "2" alone leaves the form open: a filled column 6 or a bank name in column 20 makes it 22,
// and without either it is 21. "2.1" and "2.2" settle it directly, whatever those columns hold in
// the default line.
TEST_F(CSVPaymentDeserializerTest, GivesEachTypeCodeItsKindAndForm)
{
    // The two numbers are the raw stored values of the payment's type and view type. Several types
    // share a view type, for example 3 and 4 both have 2, so both are checked.
    struct Expected {
        QMap<int, QString> changes;
        qint32 rawType;
        qint32 rawViewType;
    };
    const QList<Expected> cases = {
        {{{0, u"1"_s}}, 1, 0},
        {{{0, u"2"_s}, {6, u"01-1-1"_s}}, 22, 1},
        {{{0, u"2"_s}, {20, u"Bank"_s}}, 22, 1},
        {{{0, u"2"_s}}, 21, 1},
        {{{0, u"2.1"_s}}, 21, 1},
        {{{0, u"2.2"_s}}, 22, 1},
        {{{0, u"3"_s}}, 3, 2},
        {{{0, u"4"_s}, {3, u"USD"_s}}, 4, 2},
        {{{0, u"6"_s}, {3, u"USD"_s}}, 6, 3},
    };
    for (const Expected &item : cases) {
        Payment *payment = accepted(item.changes);
        // Ends the test before the payment is used, since accepted() returns null for a refused
        // line.
        ASSERT_NE(payment, nullptr);
        EXPECT_EQ(payment->rawType(), item.rawType) << item.changes.value(0).toStdString();
        EXPECT_EQ(payment->rawViewType(), item.rawViewType);
    }
    // The agent account tells three cases apart: the number from column 6, an empty text for a
    // two-stage slip that has only the bank's address, and no value at all for a one-stage slip.
    // Code that tests only for emptiness would mix up the last two.
    Payment *twoStage = accepted({{0, u"2"_s}, {6, u"01-1-1"_s}});
    EXPECT_EQ(twoStage->creditorAgentAccountID(), u"01-1-1"_s);
    Payment *byAddresses = accepted({{0, u"2"_s}, {20, u"Bank"_s}});
    EXPECT_EQ(byAddresses->creditorAgentAccountID(), u""_s);
    Payment *oneStage = accepted({{0, u"2"_s}});
    EXPECT_EQ(oneStage->creditorAgentAccountID(), std::nullopt);
}

// Where the number lands depends on whether a bank takes part. Column 5 alone is the creditor's
// account, but with a bank name in column 20 the same number becomes the agent's account and the
// creditor's stays unset.
TEST_F(CSVPaymentDeserializerTest, PlacesTheAccountsOfAnOrangeSlip)
{
    Payment *own = accepted({{0, u"1"_s}, {5, u"01-1-1"_s}});
    EXPECT_EQ(own->creditorAccountID(), u"01-1-1"_s);
    EXPECT_EQ(own->creditorAgentAccountID(), std::nullopt);
    Payment *throughBank = accepted({{0, u"1"_s}, {5, u"01-1-1"_s}, {20, u"Bank"_s}});
    EXPECT_EQ(throughBank->creditorAccountID(), std::nullopt);
    EXPECT_EQ(throughBank->creditorAgentAccountID(), u"01-1-1"_s);
    // A number in column 6 alone belongs to the agent as well, and the creditor's account has no
    // value instead of an empty text.
    Payment *agentOnly = accepted({{0, u"1"_s}, {5, u""_s}, {6, u"01-2-2"_s}});
    EXPECT_EQ(agentOnly->creditorAccountID(), std::nullopt);
    EXPECT_EQ(agentOnly->creditorAgentAccountID(), u"01-2-2"_s);
    // The same number in both columns counts as one account, that of the agent. The reference
    // number loses its surrounding blanks, so " 12 " becomes "12".
    Payment *same = accepted({{0, u"1"_s}, {5, u"01-1-1"_s}, {6, u"01-1-1"_s}, {25, u" 12 "_s}});
    EXPECT_EQ(same->creditorAccountID(), std::nullopt);
    EXPECT_EQ(same->creditorAgentAccountID(), u"01-1-1"_s);
    EXPECT_EQ(same->referenceNumber(), u"12"_s);
}

// A creditor's country the line leaves out is Switzerland's, or Liechtenstein's, only where the
// line shows an address there; a creditor in Köln is kept for the user to name his country,
// and the list says which field is missing.
TEST_F(CSVPaymentDeserializerTest, TakesTheCreditorsCountryOnlyFromASwissAddress)
{
    {
        // The rows are written through a separate context on the master data store and saved
        // there, because the deserializers made later by accepted() are given only the store and
        // can see no unsaved rows of this context.
        auto master = platform::ObjectContext::create(fixture.masterDataStore());
        ASSERT_TRUE(master.has_value());
        for (const auto &[code, town, country] : {std::tuple(u"8001"_s, u"Zürich"_s, u"CH"_s),
                                                  std::tuple(u"9490"_s, u"Vaduz"_s, u"LI"_s)}) {
            platform::ManagedObject *row = (*master)->insertObject(u"PostalCode"_s);
            row->setValue(u"code"_s, code);
            row->setValue(u"townShortName"_s, town);
            row->setValue(u"townLongName"_s, town);
            row->setValue(u"countryCode"_s, country);
        }
        ASSERT_TRUE((*master)->save().has_value());
    }
    // Builds a type 6 line in EUR to a German IBAN, so neither the account nor the currency points
    // to Switzerland and only the postal code and town are left to decide.
    const auto abroad = [](int postalCode, const QString &code, int city, const QString &town) {
        return QMap<int, QString>{{0, u"6"_s},
                                  {3, u"EUR"_s},
                                  {5, u"DE89370400440532013000"_s},
                                  {postalCode, code},
                                  {city, town}};
    };
    // No value in country means that the payment must come in without one. Code and town have to
    // fit together: 8001 with "zürich" gives CH in spite of the lower case, but 8001 with "Köln"
    // gives nothing.
    const struct {
        const char *what;
        QMap<int, QString> fields;
        std::optional<QString> country;
    } cases[] = {
        {"a payment at home to a Swiss IBAN", {}, u"CH"_s},
        {"a payment abroad from Zürich", abroad(17, u"8001"_s, 18, u"zürich"_s), u"CH"_s},
        {"a payment abroad from Vaduz", abroad(17, u"9490"_s, 18, u"Vaduz"_s), u"LI"_s},
        {"a payment abroad from Köln", abroad(17, u"50667"_s, 18, u"Köln"_s), std::nullopt},
        {"a Swiss postal code before a town elsewhere", abroad(17, u"8001"_s, 18, u"Köln"_s),
         std::nullopt},
        {"a payment at home to a German IBAN",
         {{0, u"3"_s}, {5, u"DE89370400440532013000"_s}, {17, u"50667"_s}, {18, u"Köln"_s}},
         std::nullopt},
    };
    // Put together from the same localized strings the reasons use, so a change of wording does
    // not break the comparison.
    const QString countryMissing = LocalizedStrings::formatTwoValues(
        u"import_csv.reason.missing"_s, LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
        LocalizedStrings::lookup(u"import_csv.field.country"_s));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Payment *payment = accepted(c.fields);
        ASSERT_TRUE(payment && payment->creditorAddress());
        EXPECT_EQ(payment->creditorAddress()->countryCode(), c.country);
        const QStringList reasons = CSVPaymentReasons::failures(*payment);
        // Checked in both directions: the reason must appear when the country is missing and must
        // be absent when it was found, so a reason listed for every payment would fail too.
        EXPECT_EQ(reasons.contains(countryMissing), !c.country)
            << reasons.join(u"; "_s).toStdString();
        // Only the missing country is tied to the done mark. A payment whose country was found may
        // still lack something else, so nothing is expected of it here.
        if (!c.country) {
            EXPECT_FALSE(payment->isDone());
        }
    }
    // A country the line names is taken as it is.
    QMap<int, QString> named = abroad(17, u"50667"_s, 18, u"Köln"_s);
    named.insert(19, u"DE"_s);
    EXPECT_EQ(accepted(named)->creditorAddress()->countryCode(), u"DE"_s);
}

// Follows where the agent's number and address come from: the IBAN, column 7, the master data or
// the bank columns of the line. Which of them counts depends on the payment type and on how much
// of the bank's address the line gives.
TEST_F(CSVPaymentDeserializerTest, TakesTheClearingNumberAndBankAddress)
{
    // The IBAN's clearing number, then the bank of that number from the master data.
    Payment *national = accepted({});
    // In a Swiss IBAN the five digits after the check digits are the clearing number: CH93 00762
    // 011623852957 gives 00762, with its leading zeros kept.
    EXPECT_EQ(national->creditorAgentID(), u"00762"_s);
    Address *bank = national->creditorAgentAddress();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->name(), u"Test Bank AG"_s);
    EXPECT_EQ(bank->street(), u"Bahnhofstrasse"_s);
    EXPECT_EQ(bank->buildingNo(), u"12a"_s);
    EXPECT_EQ(bank->postalCode(), u"9490"_s);
    EXPECT_EQ(bank->city(), u"Vaduz"_s);
    EXPECT_EQ(bank->countryCode(), u"LI"_s);

    // A record without postal code: the name stays, the address is Swiss.
    Payment *lacking = accepted({{7, u"8390"_s}, {20, u"My Bank"_s}});
    EXPECT_EQ(lacking->creditorAgentID(), u"8390"_s);
    EXPECT_EQ(lacking->creditorAgentAddress()->name(), u"Alternative Bank"_s);
    EXPECT_EQ(lacking->creditorAgentAddress()->postalCode(), std::nullopt);
    EXPECT_EQ(lacking->creditorAgentAddress()->countryCode(), u"CH"_s);

    // With name, postal code and town the line describes the bank by itself, so these are kept and
    // no record replaces them. The country it leaves out becomes CH.
    Payment *complete = accepted({{20, u"Own Bank"_s}, {22, u"3000"_s}, {23, u"Bern"_s}});
    EXPECT_EQ(complete->creditorAgentAddress()->name(), u"Own Bank"_s);
    EXPECT_EQ(complete->creditorAgentAddress()->countryCode(), u"CH"_s);

    // On this type 6 line to the default account no clearing number is taken from the IBAN. The
    // agent's number is an empty text, not an absent value, and no address is created.
    Payment *abroad = accepted({{0, u"6"_s}, {3, u"EUR"_s}});
    EXPECT_EQ(abroad->creditorAgentID(), u""_s);
    EXPECT_EQ(abroad->creditorAgentAddress(), nullptr);

    // On a two-stage red slip column 7 is kept as written, without being filled up to five digits,
    // and no bank is looked up for it.
    Payment *redSlip = accepted({{0, u"2.2"_s}, {7, u"762"_s}});
    EXPECT_EQ(redSlip->creditorAgentID(), u"762"_s);
    EXPECT_EQ(redSlip->creditorAgentAddress(), nullptr);
}

// Day and month have one or two digits, the year exactly four, and blanks are allowed only around
// the whole date. "29.2.2028" is read because 2028 is a leap year and "29.2.2027" is not; a letter
// O in the year or a leading plus sign also gives no date.
TEST_F(CSVPaymentDeserializerTest, ReadsDatesOfDayMonthAndFourDigitYear)
{
    const QList<std::pair<QString, std::optional<QDate>>> cases = {
        {u"1.2.2027"_s, QDate(2027, 2, 1)},     {u" 01.02.2027\t"_s, QDate(2027, 2, 1)},
        {u"31.12.2027"_s, QDate(2027, 12, 31)}, {u"29.2.2028"_s, QDate(2028, 2, 29)},
        {u"29.2.2027"_s, std::nullopt},         {u"1.2.27"_s, std::nullopt},
        {u"1.2.20270"_s, std::nullopt},         {u"001.2.2027"_s, std::nullopt},
        {u"1.002.2027"_s, std::nullopt},        {u"1..2027"_s, std::nullopt},
        {u".1.2027"_s, std::nullopt},           {u"1.2.2027."_s, std::nullopt},
        {u"1.2.3.2027"_s, std::nullopt},        {u"1.2"_s, std::nullopt},
        {u"1.2.2O27"_s, std::nullopt},          {u"1 .2.2027"_s, std::nullopt},
        {u"+1.2.2027"_s, std::nullopt},         {u""_s, std::nullopt},
    };
    for (const auto &[text, date] : cases) {
        // A date is stored as midnight in local time, so the expected value is built the same way.
        // Text that is no date does not refuse the line; the payment merely has no execution date.
        const std::optional<QDateTime> expected =
            date ? std::optional(QDateTime(*date, QTime(0, 0))) : std::nullopt;
        EXPECT_EQ(accepted({{4, text}})->executionDate(), expected) << text.toStdString();
    }
}

// Shows which columns are tidied and which are taken literally. The accounting text keeps its
// blanks and the currency its lower case, while flags are read without regard to blanks and case.
TEST_F(CSVPaymentDeserializerTest, ConvertsTheOtherColumns)
{
    // 31.02.2027 has the right form but is no day of the calendar, so the invoice date stays
    // unset. Column 12 says "true", yet this type 6 line must not become a salary payment.
    Payment *payment = accepted({{0, u"6"_s},
                                 {2, u"1234.50"_s},
                                 {3, u"eur"_s},
                                 {4, u"1.2.2027"_s},
                                 {8, u" Yes "_s},
                                 {9, u" text "_s},
                                 {11, u"31.02.2027"_s},
                                 {12, u"true"_s},
                                 {13, u"a, b,,c"_s},
                                 {26, u"shar"_s},
                                 {27, u"TRUE"_s}});
    EXPECT_EQ(payment->amount(), platform::Decimal::fromString(u"1234.50").value());
    EXPECT_EQ(payment->currency(), u"eur"_s);
    EXPECT_EQ(payment->executionDate(), QDateTime(QDate(2027, 2, 1), QTime(0, 0)));
    EXPECT_EQ(payment->invoiceDate(), std::nullopt);
    EXPECT_EQ(payment->accountingText(), u" text "_s);
    EXPECT_FALSE(payment->isSalaryPayment());
    EXPECT_TRUE(payment->isCreditorAgentBIC());
    EXPECT_EQ(payment->rawChargeBearer(), 3);
    EXPECT_EQ(payment->rawServiceLevelCode(), 4);
    QStringList tags;
    for (const Tag *tag : payment->tags())
        tags.append(tag->stringValue().value_or(QString()));
    // Sorted before comparing, so the test does not depend on the order in which a payment returns
    // its tags. The empty part in "a, b,,c" gives no tag.
    tags.sort();
    EXPECT_EQ(tags, (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    // The payments of one reading that name a tag share it; a name written twice on a line is
    // one tag.
    CSVPaymentDeserializer reading(fixture.importContext(), fixture.masterDataStore());
    const auto first = reading.deserialize(paymentFields({{13, u"a,b"_s}}));
    const auto second = reading.deserialize(paymentFields({{13, u"b,a, a"_s}}));
    ASSERT_TRUE(first && second);
    // Kept in local lists so that begin() and end() below belong to the same list. The sets hold
    // pointers, so equality proves that both payments use the same tag objects and not just equal
    // names.
    const QList<Tag *> firstTags = (*first)->tags();
    const QList<Tag *> secondTags = (*second)->tags();
    EXPECT_EQ(secondTags.size(), 2);
    EXPECT_EQ(QSet(secondTags.begin(), secondTags.end()), QSet(firstTags.begin(), firstTags.end()));

    EXPECT_EQ(accepted({{0, u"6"_s}, {3, u"EUR"_s}, {26, u"sha"_s}})->rawChargeBearer(), 0);
    EXPECT_TRUE(accepted({{12, u"1"_s}})->isSalaryPayment());
    for (const QString &flag : {u"y"_s, u"on"_s, u"2"_s, u""_s})
        EXPECT_FALSE(accepted({{12, flag}})->isSalaryPayment()) << flag.toStdString();
}

// With two kinds of separator the last one is the decimal sign, so "1.234,50" and "1'234.50" are
// the same amount. An apostrophe or a repeated comma can only group thousands. "0.125" has one
// reading, since no thousands group follows a lone zero.
TEST_F(CSVPaymentDeserializerTest, ReadsAmountsWithTheThousandsSeparatorsPeopleWrite)
{
    const struct {
        QString text;
        const char16_t *amount;
    } read[] = {
        {u"-12.5"_s, u"-12.5"},           {u"1234.50"_s, u"1234.50"},
        {u"1,234.50"_s, u"1234.50"},      {u"1'234.50"_s, u"1234.50"},
        {u"1\u2019234.50"_s, u"1234.50"}, {u"1\u2009234\u2009567.05"_s, u"1234567.05"},
        {u"1 234.50"_s, u"1234.50"},      {u"1.234,50"_s, u"1234.50"},
        {u"1'234,50"_s, u"1234.50"},      {u"12,50"_s, u"12.50"},
        {u"1,234,567"_s, u"1234567"},     {u"1'234"_s, u"1234"},
        {u"0.125"_s, u"0.125"},
    };
    for (const auto &c : read) {
        const Payment *payment = accepted({{2, c.text}});
        ASSERT_NE(payment, nullptr) << c.text.toStdString();
        EXPECT_EQ(payment->amount(), platform::Decimal::fromString(c.amount).value())
            << c.text.toStdString();
    }
    // Not amounts: the payment comes in incomplete and the list says so.
    for (const QString &text : {u"12abc"_s, u"abc"_s, u""_s, u"."_s})
        EXPECT_EQ(accepted({{2, text}})->amount(), std::nullopt) << text.toStdString();

    // Two readings, or separators that group no thousands: the line is refused with its reason,
    // as the amount field refuses the same text.
    CSVPaymentDeserializer deserializer(fixture.importContext());
    // "1,234" could be 1234 or 1.234, so no value is guessed. In "12,34,5" or "1'23.50" the groups
    // do not have three digits, which makes the separators meaningless as thousands separators.
    for (const QString &text : {u"1,234"_s, u"1.234"_s, u"12,34,5"_s, u"1'23.50"_s, u"1,23.50"_s,
                                u"1.234,5.6"_s, u"1'2 34"_s}) {
        const auto payment = deserializer.deserialize(paymentFields({{2, text}}));
        ASSERT_FALSE(payment.has_value()) << text.toStdString();
        EXPECT_EQ(payment.error().kind, Case::ambiguousAmount) << text.toStdString();
        EXPECT_EQ(payment.error().text(), AmountFormatter().objectValueOrError(text).error());
    }
    // The message must offer both readings. Decimal::fromParts(1234, -3) is 1.234, and both
    // numbers go through AmountFormatter so that they are compared in the form the user sees.
    const auto twice = deserializer.deserialize(paymentFields({{2, u"1,234"_s}}));
    ASSERT_FALSE(twice.has_value());
    const AmountFormatter shown;
    EXPECT_TRUE(twice.error().text().contains(shown.text(platform::Decimal(1234))))
        << twice.error().text().toStdString();
    EXPECT_TRUE(twice.error().text().contains(shown.text(platform::Decimal::fromParts(1234, -3))))
        << twice.error().text().toStdString();
    // An error of this kind built without a text still has to say something.
    EXPECT_FALSE(CSVPaymentDeserializer::Error{Case::ambiguousAmount}.text().isEmpty());
}

// The length of a message line depends on the payment's form and on the format of the debit
// account. Breaks go between words where possible, and text beyond the usual number of lines is
// kept for the user to shorten.
TEST_F(CSVPaymentDeserializerTest, WrapsTheMessageForFormAndFormatAndKeepsAllOfIt)
{
    fixture.addImportAccount(u"DTA1"_s, 2);
    // The file holds a backslash followed by the letter n, not a line break, and the deserializer
    // turns the pair into one.
    Payment *international = accepted({{0, u"6"_s}, {3, u"EUR"_s}, {14, u"one\\ntwo"_s}});
    EXPECT_EQ(international->message(), u"one\ntwo"_s);

    const QString words = u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm "
                          u"nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww xxxx"_s;
    // With 28 characters a line takes five of the four-letter words, 5 × 4 + 4 blanks = 24, as a
    // sixth would make 29. The 24 words therefore fill five lines, and joining these with blanks
    // must give back the original text.
    Payment *red = accepted({{0, u"2.1"_s}, {1, u"DTA1"_s}, {14, words}});
    const QStringList lines = red->message()->split(u'\n');
    EXPECT_EQ(lines.size(), 5);
    for (const QString &line : lines)
        EXPECT_LE(line.size(), 28);
    EXPECT_EQ(lines.first(), u"aaaa bbbb cccc dddd eeee"_s);
    EXPECT_EQ(lines.join(u' '), words);
    // The default line allows 34 characters, exactly seven words with their six blanks, so the
    // same 24 words need only four lines.
    Payment *national = accepted({{14, words}});
    EXPECT_EQ(national->message()->split(u'\n').size(), 4);
    EXPECT_EQ(national->message()->split(u'\n').first(), u"aaaa bbbb cccc dddd eeee ffff gggg"_s);
    EXPECT_EQ(accepted({{14, u""_s}})->message(), std::nullopt);

    // Five lines, a word longer than a line and a long address: nothing is shortened.
    const QString longWord(50, u'L');
    const QString longName = u"Genossenschaft für gemeinnützigen Wohnungsbau und "_s
                             u"Quartierentwicklung der Region Nordwestschweiz"_s;
    const QString longStreet = u"Unterer Rebbergweg bei der alten Ziegelei Nordquartier"_s;
    // The word of 50 letters fits on no line, so it starts a new one after "drei" and is split
    // into 34 and 16 letters. The message ends up with seven lines. The house number "125b" is
    // separated, but the street keeps its full length.
    Payment *full = accepted({{15, longName},
                              {16, longStreet + u" 125b"_s},
                              {14, u"eins\\nzwei\\ndrei "_s + longWord + u"\\nvier\\nfünf"_s}});
    EXPECT_EQ(full->message(), u"eins\nzwei\ndrei\n"_s + longWord.left(34) + u"\n"_s +
                                   longWord.mid(34) + u"\nvier\nfünf"_s);
    ASSERT_NE(full->creditorAddress(), nullptr);
    EXPECT_EQ(full->creditorAddress()->name(), longName);
    EXPECT_EQ(full->creditorAddress()->street(), longStreet);

    EXPECT_EQ(maxMessageLineLength(PaymentViewType::red, std::nullopt), 28);
    EXPECT_EQ(maxMessageLineLength(PaymentViewType::international, DebitAccountFormat::dta), 30);
    EXPECT_EQ(maxMessageLineLength(PaymentViewType::international, DebitAccountFormat::iso), 34);
    // For this form the function returns -1 and not a length, so callers must test for it before
    // using the result to wrap text.
    EXPECT_EQ(maxMessageLineLength(PaymentViewType::qr, DebitAccountFormat::iso), -1);
}

// Passes in its own validation function to see which checks the deserializer asks for. A file may
// hold old payments, so a past date or a weekend must not keep a payment from being done.
TEST_F(CSVPaymentDeserializerTest, JudgesCompletenessWithoutDateInPastOrWeekend)
{
    PaymentValidator::Errors asked;
    const CSVPaymentDeserializer::Validation validation =
        [&asked](const PaymentCheckValues &, const PaymentValidator::Errors &checks) {
            // Notes the requested checks and reports no errors. Whatever still keeps a payment
            // from being done in this test was found by something other than this function.
            asked = checks;
            return PaymentValidator::Errors();
        };
    CSVPaymentDeserializer deserializer(fixture.importContext(), {}, validation);
    // Without the master data's postal directory, the line names the creditor's country.
    const auto dated =
        deserializer.deserialize(paymentFields({{4, u"01.01.2020"_s}, {19, u"CH"_s}}));
    ASSERT_TRUE(dated.has_value());
    EXPECT_TRUE((*dated)->isDone());
    EXPECT_FALSE(asked.contains(PaymentValidator::Error::dateInPast));
    EXPECT_FALSE(asked.contains(PaymentValidator::Error::weekendDate));
    // Together with the two checks above this proves that nothing else was left out: the set is
    // the full one less exactly those two.
    EXPECT_EQ(asked.size(), PaymentValidator::allChecks().size() - 2);
    const auto undated = deserializer.deserialize(paymentFields({{4, u"2020-01-01"_s}}));
    ASSERT_TRUE(undated.has_value());
    EXPECT_FALSE((*undated)->isDone());
}

// Here the real validation runs, with the master data available. The accepted lines come in
// whatever their gaps, and only the done mark shows whether they could be paid as they are.
TEST_F(CSVPaymentDeserializerTest, MarksPaymentsThePaymentValidatorRefuses)
{
    // 2 January 2021 was a Saturday and is past, so this one line covers both checks that are left
    // out.
    EXPECT_TRUE(accepted({{4, u"02.01.2021"_s}})->isDone());
    // The last digit is 8 where the valid IBAN has 7, which the check digits reveal. The line is
    // not refused for this, only its payment is not done.
    EXPECT_FALSE(accepted({{5, u"CH9300762011623852958"_s}})->isDone());
    EXPECT_FALSE(accepted({{2, u"abc"_s}})->isDone());
    EXPECT_FALSE(accepted({{4, u"2027-01-15"_s}})->isDone());
    EXPECT_FALSE(accepted({{15, u""_s}, {16, u""_s}, {17, u""_s}, {18, u""_s}})->isDone());

    // What the bank refuses is not valid either, and the payment says why.
    using Error = PaymentValidator::Error;
    const struct {
        QMap<int, QString> changes;
        Error error;
    } refused[] = {
        {{{2, u"10.0050"_s}}, Error::amountDecimals},
        {{{15, u"\U0001F600"_s}}, Error::firstAddressName},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(int(c.error));
        Payment *payment = accepted(c.changes);
        ASSERT_NE(payment, nullptr);
        EXPECT_FALSE(payment->isDone());
        // The stored failures must hold this one error and no other, which also shows that the
        // rest of the default line passes. 10.0050 has a third decimal that is not zero.
        EXPECT_EQ(PaymentValidator::storedFailures(*payment), PaymentValidator::Errors{c.error});
    }
    // A currency not in circulation is refused with its line, which the list of errors names.
    CSVPaymentDeserializer deserializer(fixture.importContext(), fixture.masterDataStore());
    EXPECT_FALSE(deserializer.deserialize(paymentFields({{3, u"XXX"_s}})).has_value());
}

// Of four document accounts two may be copied: CH2 is unfinished and another has no number. A
// missing holder does not matter, and format 7 of CH3 arrives as 0 while format 2 of CH1 is kept.
TEST(CSVDebitAccountsPreparing, CopiesOnlyFinishedAccountsWithANumber)
{
    CSVFixture fixture;
    DebitAccount *done = fixture.addDocumentAccount(u"CH1"_s, true, 2);
    done->setAddress(nullptr);
    fixture.addDocumentAccount(u"CH2"_s, false);
    fixture.addDocumentAccount(QString(), true);
    fixture.addDocumentAccount(u"CH3"_s, true, 7);
    CSVDebitAccountsPreparing(fixture.importContext(), fixture.documentContext()).prepare();

    // prepare() has to save its copies itself. Copies still pending would otherwise be counted
    // among the changes the import makes.
    EXPECT_FALSE(fixture.importContext().hasChanges());
    const auto copies = fixture.importContext().fetch(DebitAccount::fetchRequest());
    ASSERT_TRUE(copies.has_value());
    QMap<QString, qint32> formats;
    QMap<QString, QString> holders;
    for (platform::ManagedObject *object : *copies) {
        const auto *account = dynamic_cast<DebitAccount *>(object);
        EXPECT_TRUE(account->isDone());
        EXPECT_TRUE(account->isActive());
        // An account without number would appear here under an empty key, so the comparison of the
        // whole map below also shows that it was not copied.
        formats.insert(account->number().value_or(QString()), account->rawFormat());
        // The holder, whom the files name as the one who orders, comes along.
        holders.insert(account->number().value_or(QString()),
                       account->address() ? account->address()->name().value_or(QString())
                                          : QString());
    }
    EXPECT_EQ(formats, (QMap<QString, qint32>{{u"CH1"_s, 2}, {u"CH3"_s, 0}}));
    EXPECT_EQ(holders, (QMap<QString, QString>{{u"CH1"_s, QString()}, {u"CH3"_s, u"Muster AG"_s}}));
}

} // namespace
} // namespace tarnwick
