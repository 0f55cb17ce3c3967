/*
 * Puts the same payment through the CSV deserializer, a view model loaded from the imported
 * payment, a view model filled by hand and the check of the stored payment, and requires one
 * verdict from them. Each table row becomes both a line of 28 CSV columns and a set of form
 * values. The view models are validated first, saved only when nothing failed, and the stored
 * payment is then asked whether it is done. All payments of a test live in the one document of its
 * fixture, so each route gets a payment of its own. The last test skips the import and forms and
 * judges payments built field by field.
 */
#include <support/rules/csvfixture.h>
#include <support/rules/paymentrulesfixture.h>

#include <import/csv/csvpaymentdeserializer.h>
#include <import/csv/csvpaymentreasons.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <resources/localizedstrings.h>
#include <rules/addressviewmodel.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/paymentorderability.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>

#include <QMap>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::PaymentRulesFixture;
using Error = PaymentValidator::Error;

// A payment abroad as a CSV line holds it, and as a user types it into the form.
struct ForeignPayment {
    // Goes to SCOPED_TRACE, so a failed expectation inside the loop names the row it belongs to.
    const char *what = "";
    QString currency = {};
    QString amount = {};
    QString account = {};
    QString bic = {};
    QString bankID = {};
    QString bankName = {};
    QString bankPostalCode = {};
    QString bankTown = {};
    QString bankCountry = {};
    // Germany fits the fixed Köln address that csvLine and fillForm both write. A row that sets
    // another country changes only this code, while town and postal code stay those of Köln.
    QString creditorCountry = u"DE"_s;
    QString charges = {};
    // Has to keep the form dd.MM.yyyy: the CSV line carries the text as it is, while fillForm
    // parses it with exactly that pattern.
    QString date = u"12.06.2025"_s;
    // The CSV line carries this number, but the form gets an account object, chosen by comparing
    // with namelessAccount. A third number here would reach the form as the fixture's ordinary
    // account.
    QString debitAccount = u"CH9300762011623852957"_s;
    // What every door must say.
    bool passes = true;
    // Compared only for rows that pass, so the refused rows leave it empty.
    std::optional<PaymentKind> kind = {};
};

// The account without a holder's name that some lines pay from.
const QString namelessAccount = u"CH5604835012345678009"_s;

// Lays a payment out in the columns of a type 6 line. Columns not assigned here stay empty
// strings, which is how a row says that something is missing, for example the bank name in column
// 20.
QStringList csvLine(const ForeignPayment &p)
{
    // Sized up front because the assignments below index into the list, which does not grow by
    // indexing. The highest column used is 26, so 28 entries cover them.
    QStringList fields(28);
    fields[0] = u"6"_s;
    fields[1] = p.debitAccount;
    fields[2] = p.amount;
    fields[3] = p.currency;
    fields[4] = p.date;
    fields[5] = p.account;
    // One column holds either the BIC or another bank number, and column 8 tells which. With a BIC
    // the pair is the BIC and "yes"; with the sort code 60-16-13 it is that code and "no". A row
    // naming neither gives an empty column 7 and "no", and a row with both would lose its bank
    // number.
    fields[7] = p.bic.isEmpty() ? p.bankID : p.bic;
    fields[8] = p.bic.isEmpty() ? u"no"_s : u"yes"_s;
    fields[15] = u"Muster GmbH"_s;
    fields[16] = u"Domstrasse 1"_s;
    fields[17] = u"50667"_s;
    fields[18] = u"Köln"_s;
    fields[19] = p.creditorCountry;
    fields[20] = p.bankName;
    fields[22] = p.bankPostalCode;
    fields[23] = p.bankTown;
    fields[24] = p.bankCountry;
    fields[26] = p.charges;
    return fields;
}

// Turns the charges code of a CSV line into the number the form's fee takes: its place in the list
// plus one, whatever the case. "CRED" becomes "cred", is found at index 1 and gives 2.
qint32 chargeBearer(const QString &code)
{
    const QStringList codes = {u"debt"_s, u"cred"_s, u"shar"_s, u"slev"_s};
    // indexOf returns -1 for a code not in the list, so an empty or unknown one ends up as 0. The
    // order of the list therefore fixes the numbers and cannot be rearranged freely.
    return qint32(codes.indexOf(code.toLower()) + 1);
}

// The form as a user fills it for the same payment: BIC mode unless a bank is named otherwise.
void fillForm(PaymentViewModel &model, const ForeignPayment &p, DebitAccount *account)
{
    model.setType(PaymentViewType::international);
    model.setDebitAccount(account);
    // The amount must parse, since value() is taken without a check. Rows write it with a point
    // and no grouping, as in "250.00" or "150000000".
    model.setAmount(platform::Decimal::fromString(p.amount).value());
    model.setCurrencyCode(p.currency);
    // The form holds a date with a time, so the day of the row is taken at midnight.
    model.setExecutionDate(QDateTime(QDate::fromString(p.date, u"dd.MM.yyyy"_s), QTime(0, 0)));
    model.setFirstNumber(p.account);
    test::fillAddress(model.firstAddress(), u"Muster GmbH"_s, u"50667"_s, u"Köln"_s,
                      u"Domstrasse 1"_s);
    model.setCreditorCountryCode(p.creditorCountry);
    // BIC mode applies when a BIC is given, and also when the row names no bank at all, which
    // leaves an empty BIC in the form. A bank number or a bank name alone switches it off: the
    // bank in Papeete given by name and town goes in with the mode off and an empty ID.
    const bool byBIC = !p.bic.isEmpty() || (p.bankID.isEmpty() && p.bankName.isEmpty());
    model.setIsCreditorAgentIDIsBIC(byBIC);
    model.setCreditorAgentID(byBIC ? p.bic : p.bankID);
    // Filled for each row, so a row without a bank passes empty strings and leaves the second
    // address without content.
    test::fillAddress(model.secondAddress(), p.bankName, p.bankPostalCode, p.bankTown);
    model.setCountryCode(p.bankCountry);
    model.setFee(chargeBearer(p.charges));
    model.setIsUrgent(false);
}

// Holds the master data and the two paying accounts that the tests share. The fixture is declared
// before the account pointers and owns the document they point into, so the pointers are of use
// only while it lives.
class OneJudge : public ::testing::Test {
protected:
    // Adds the master data first, then both accounts, and saves the document once at the end,
    // before a test body runs. It uses EXPECT because GoogleTest's ASSERT macros return from the
    // function, which a constructor does not allow.
    OneJudge()
    {
        // The SEPA countries the lines pay to, besides the fixture's.
        for (const QString &country : {u"NL"_s, u"ES"_s})
            fixture.insert(u"SEPACountry"_s, {{u"iban"_s, country}, {u"bic"_s, country}});
        // The territories outside SEPA whose accounts have French IBANs, as the registry has
        // them.
        for (const QString &territory : {u"NC"_s, u"PF"_s, u"WF"_s})
            fixture.insert(u"IBANFormat"_s,
                           {{u"countryCode"_s, territory}, {u"format"_s, u"FR2!n5!n5!n11!c2!n"_s}});
        account = fixture.account();
        account->setRawFormat(qint32(DebitAccountFormat::iso));
        // Gets a name, a number and a format but no holder, so a payment from it can be refused
        // for that alone. The name set here is the account's own label.
        nameless = fixture.document().insert<DebitAccount>(u"DebitAccount"_s);
        nameless->setName(u"Without holder"_s);
        nameless->setNumber(namelessAccount);
        nameless->setRawFormat(qint32(DebitAccountFormat::iso));
        EXPECT_TRUE(fixture.document().save().has_value());
    }

    // Imports the row as a fresh payment at each call, with a deserializer of its own. Two calls
    // give two payments, so one can be edited and saved while the other keeps what the import
    // stored. A failed import is recorded as a test failure and gives nullptr.
    Payment *imported(const ForeignPayment &p)
    {
        CSVPaymentDeserializer deserializer(fixture.document(), fixture.masterDataStore());
        auto payment = deserializer.deserialize(csvLine(p));
        EXPECT_TRUE(payment.has_value());
        return payment ? *payment : nullptr;
    }

    PaymentRulesFixture fixture;
    DebitAccount *account = nullptr;
    DebitAccount *nameless = nullptr;
};

// The checks run on a form before it is saved: all of them but the one for an empty date. The same
// set type is used to ask for checks and to report failures, so an empty result of validate means
// that nothing asked for has failed.
PaymentValidator::Errors savingChecks()
{
    // Works on a local copy, so erasing the date check here does not change what allChecks gives
    // to others.
    PaymentValidator::Errors checks = PaymentValidator::allChecks();
    checks.erase(Error::emptyDate);
    return checks;
}

// The CSV import, the import's editor, the form and the order step give the same verdict on
// the same payment, and the payment goes as the same kind whichever door it came by.
TEST_F(OneJudge, EveryDoorGivesTheSameVerdict)
{
    const QString germanIBAN = u"DE89370400440532013000"_s;
    const QString frenchIBAN = u"FR7630006000011234567890189"_s;
    const QString swissIBAN = u"CH9300762011623852957"_s;
    // Many rows share one French IBAN and differ only in payee and bank, because that IBAN may
    // also belong to an account in NC, PF or WF. For a payee in NC, a BIC with FR as fifth and
    // sixth letters gives foreignSEPA, one with NC there gives foreign, and no bank at all is
    // refused. Refused rows set passes to false and no kind. The designated initializers must
    // follow the order of the struct's fields.
    const ForeignPayment cases[] = {
        {.what = "euros to a German IBAN without BIC or bank",
         .currency = u"EUR"_s,
         .amount = u"250.00"_s,
         .account = germanIBAN,
         .kind = PaymentKind::foreignSEPA},
        {.what = "euros to a Dutch IBAN, the payee bearing the charges",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = u"NL91ABNA0417164300"_s,
         .creditorCountry = u"NL"_s,
         .charges = u"CRED"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "euros to a French IBAN, dated today",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .creditorCountry = u"FR"_s,
         .date = u"11.06.2025"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "a payee in Nouméa at a Paris bank",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bic = u"BNPAFRPP"_s,
         .creditorCountry = u"NC"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "a payee at a bank in Nouméa",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bic = u"BNPANCNX"_s,
         .creditorCountry = u"NC"_s,
         .kind = PaymentKind::foreign},
        {.what = "a payee in Nouméa, his French IBAN naming no bank",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .creditorCountry = u"NC"_s,
         .passes = false},
        {.what = "a payee in Papeete, his French IBAN naming no bank",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .creditorCountry = u"PF"_s,
         .passes = false},
        {.what = "a payee in Wallis and Futuna, his French IBAN naming no bank",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .creditorCountry = u"WF"_s,
         .passes = false},
        {.what = "a payee at a bank in Papeete named by its address",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"Banque de Polynésie"_s,
         .bankTown = u"Papeete"_s,
         .bankCountry = u"PF"_s,
         .creditorCountry = u"PF"_s,
         .kind = PaymentKind::foreign},
        {.what = "a payee in Papeete at a Paris bank named by its address",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"BNP Paribas"_s,
         .bankTown = u"Paris"_s,
         .bankCountry = u"FR"_s,
         .creditorCountry = u"PF"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "a payee in Mata-Utu at a bank named by its town there, without its country",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"Banque de Wallis et Futuna"_s,
         .bankTown = u"Mata-Utu"_s,
         .creditorCountry = u"WF"_s,
         .passes = false},
        {.what = "a payee in Mata-Utu at a bank there, its country given",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"Banque de Wallis et Futuna"_s,
         .bankTown = u"Mata-Utu"_s,
         .bankCountry = u"WF"_s,
         .creditorCountry = u"WF"_s,
         .kind = PaymentKind::foreign},
        {.what = "a payee in Köln at a bank named by its town in Mata-Utu, without its country",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"Banque de Wallis et Futuna"_s,
         .bankTown = u"Mata-Utu"_s,
         .passes = false},
        {.what = "a payee in Nouméa at a bank named by its town in Paris, without its country",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"BNP Paribas"_s,
         .bankPostalCode = u"75009"_s,
         .bankTown = u"Paris"_s,
         .creditorCountry = u"NC"_s,
         .passes = false},
        {.what = "a bank named by a place of the postal directory, without its country",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bankName = u"Test Bank AG"_s,
         .bankPostalCode = u"8001"_s,
         .bankTown = u"Zürich"_s,
         .creditorCountry = u"FR"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "a payee in Köln, his country left out",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = germanIBAN,
         .bic = u"COBADEFFXXX"_s,
         .creditorCountry = {},
         .passes = false},
        {.what = "a payee at a bank in Wallis and Futuna by its BIC",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = frenchIBAN,
         .bic = u"BNPAWFWX"_s,
         .creditorCountry = u"WF"_s,
         .kind = PaymentKind::foreign},
        {.what = "euros to a Turkish IBAN at a bank with a German BIC",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = u"TR330006100519786457841326"_s,
         .bic = u"COBADEFFXXX"_s,
         .creditorCountry = u"TR"_s,
         .kind = PaymentKind::foreign},
        {.what = "euros to a German IBAN of a payee in Istanbul",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = germanIBAN,
         .creditorCountry = u"TR"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "a payee on the Canary Islands",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = u"ES9121000418450200051332"_s,
         .creditorCountry = u"IC"_s,
         .kind = PaymentKind::foreignSEPA},
        {.what = "dollars to a German IBAN without BIC or bank",
         .currency = u"USD"_s,
         .amount = u"80.00"_s,
         .account = germanIBAN,
         .passes = false},
        {.what = "dollars to a Swiss IBAN, which names its bank",
         .currency = u"USD"_s,
         .amount = u"80.00"_s,
         .account = swissIBAN,
         .creditorCountry = u"CH"_s,
         .kind = PaymentKind::foreign},
        {.what = "pounds to a bank by its sort code as printed",
         .currency = u"GBP"_s,
         .amount = u"80.00"_s,
         .account = u"GB29NWBK60161331926819"_s,
         .bankID = u"60-16-13"_s,
         .bankName = u"NatWest"_s,
         .bankTown = u"London"_s,
         .bankCountry = u"GB"_s,
         .creditorCountry = u"GB"_s,
         .kind = PaymentKind::foreign},
        {.what = "dollars to a bank by a routing number with a wrong check digit",
         .currency = u"USD"_s,
         .amount = u"80.00"_s,
         .account = u"123456789"_s,
         .bankID = u"026009594"_s,
         .bankName = u"Bank of Example"_s,
         .bankTown = u"New York"_s,
         .bankCountry = u"US"_s,
         .creditorCountry = u"US"_s,
         .passes = false},
        {.what = "150 million rupiah",
         .currency = u"IDR"_s,
         .amount = u"150000000"_s,
         .account = u"1234567890"_s,
         .bic = u"BMRIIDJA"_s,
         .creditorCountry = u"ID"_s,
         .kind = PaymentKind::foreign},
        {.what = "a hundred million francs and one",
         .currency = u"CHF"_s,
         .amount = u"100000001"_s,
         .account = germanIBAN,
         .bic = u"COBADEFFXXX"_s,
         .passes = false},
        {.what = "from an account without a holder's name",
         .currency = u"EUR"_s,
         .amount = u"80.00"_s,
         .account = germanIBAN,
         .debitAccount = namelessAccount,
         .passes = false},
    };
    for (const ForeignPayment &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the form needs the account as an object; the import finds it by the number in
        // column 1.
        DebitAccount *payer = c.debitAccount == namelessAccount ? nameless : account;

        // The CSV import.
        Payment *line = imported(c);
        // Fatal, because the checks below dereference the pointer. It ends the whole test, not
        // only this row.
        ASSERT_TRUE(line);
        EXPECT_EQ(line->isDone(), c.passes) << "import";

        // The order step, on what the import stored.
        const bool orderable = PaymentValidator::isDone(*line) &&
                               !PaymentOrderability::judgeExecutionDate(
                                   *line, PaymentRulesFixture::pinnedNow(), std::nullopt);
        // Orderable means that the stored payment is done and that the date check has no
        // objection, hence the negation above. The date is judged against the fixture's pinned
        // time and not the system clock, so the fixed days in June 2025 do not go stale. The row
        // dated 11.06.2025 covers a payment for the same day.
        EXPECT_EQ(orderable, c.passes) << "order step";

        // The import's editor, checking and saving as the payment window does: a payment it
        // saves counts as ready when the judge of its file takes it.
        Payment *edited = imported(c);
        PaymentViewModel editor(PaymentViewModel::Value::forPayment(edited), fixture.document());
        // Holds for rows whose IBAN implies a bank as well: the editor's second address may have
        // content only if the line itself gave a bank name.
        EXPECT_EQ(editor.secondAddress()->hasContent(), !c.bankName.isEmpty())
            << "the editor shows a bank the line did not name";
        if (c.bankName.isEmpty() && c.bankID.isEmpty()) {
            // The line of such a row has an empty column 7 and "no" in column 8, yet the editor
            // must open in BIC mode. That is also the mode fillForm picks for a row without a
            // bank, so both forms are validated under the same setting.
            EXPECT_TRUE(editor.isCreditorAgentIDIsBIC()) << "a bank named by the IBAN alone";
        }
        // Validation comes before saving and decides whether save is called at all. A refused edit
        // leaves the stored payment as the import made it.
        const bool editorSaves = PaymentValidator::validate(editor, savingChecks()).empty();
        if (editorSaves)
            editor.save();
        // Both halves are needed: the view model passed its checks, and the payment it wrote is
        // judged done as well. When nothing was saved the second half is not evaluated, so a
        // payment already done by the import cannot count for the editor.
        EXPECT_EQ(editorSaves && edited->isDone(), c.passes) << "editor";

        // The form, as a user types the payment.
        Payment *typed = Payment::insertNew(fixture.document());
        // Starts from a newly inserted payment, so nothing the import worked out can leak into the
        // typed version.
        PaymentViewModel form(PaymentViewModel::Value::forPayment(typed), fixture.document());
        fillForm(form, c, payer);
        const bool formSaves = PaymentValidator::validate(form, savingChecks()).empty();
        if (formSaves)
            form.save();
        EXPECT_EQ(formSaves && typed->isDone(), c.passes) << "form";

        // Only accepted payments are compared by kind, since a refused row has none to expect.
        if (!c.passes)
            continue;
        // The three payments were stored by different routes, so each is compared with the row's
        // kind. A difference between routes then shows up under the name of the one that is off.
        EXPECT_EQ(line->kind(), c.kind) << "import";
        EXPECT_EQ(edited->kind(), c.kind) << "editor";
        EXPECT_EQ(typed->kind(), c.kind) << "form";
    }
}

// Every CSV type as a line holds it, against the import's editor: a line the editor saves
// unchanged as ready is ready from the import too, and the other way round.
TEST_F(OneJudge, EveryCSVTypeIsTakenAsTheEditorTakesIt)
{
    // The bank master pads its fields: a Swiss bank's country is two blanks there.
    fixture.insert(u"BankRecord"_s, {{u"bcNo"_s, 8390},
                                     {u"branchID"_s, 0},
                                     {u"bank"_s, u"Alternative Bank Schweiz AG"_s},
                                     {u"zipCode"_s, u"4601"_s},
                                     {u"place"_s, u"Olten"_s},
                                     {u"countryCode"_s, u"  "_s}});
    // Each row lists only the columns that differ from the common line built in the loop. The IBAN
    // of row 4 carries the bank number 08390, which matches the record 8390 inserted above, the
    // one whose country is two blanks.
    const struct {
        const char *what;
        QMap<int, QString> fields;
        // Empty means that only agreement between import and editor is required, whatever the
        // verdict. A value fixes the verdict as well.
        std::optional<bool> passes;
    } cases[] = {
        {"1: an orange slip",
         {{0, u"1"_s}, {5, u"01-162-8"_s}, {25, u"210000000003139471430009017"_s}},
         std::nullopt},
        {"2.1: a red slip to a postal account", {{0, u"2.1"_s}, {5, u"01-162-8"_s}}, std::nullopt},
        {"2.2: a red slip through a bank",
         {{0, u"2.2"_s},
          {5, u"CH9300762011623852957"_s},
          {6, u"01-162-8"_s},
          {20, u"Test Bank AG"_s},
          {23, u"Zürich"_s}},
         std::nullopt},
        {"3: francs to a Swiss IBAN", {{0, u"3"_s}}, true},
        {"4: dollars to a Swiss IBAN, the bank fields empty",
         {{0, u"4"_s}, {3, u"USD"_s}, {5, u"CH4608390000123456789"_s}},
         true},
        {"6: euros to a German IBAN",
         {{0, u"6"_s}, {3, u"EUR"_s}, {5, u"DE89370400440532013000"_s}, {19, u"DE"_s}},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The common line pays 120.50 francs to a Swiss IBAN, so row 3 has to change nothing but
        // its type. The creditor's country in column 19 is left empty, and only row 6 fills it.
        QStringList fields(28);
        fields[1] = u"CH9300762011623852957"_s;
        fields[2] = u"120.50"_s;
        fields[3] = u"CHF"_s;
        fields[4] = u"12.06.2025"_s;
        fields[5] = u"CH9300762011623852957"_s;
        fields[15] = u"Hans Muster"_s;
        fields[16] = u"Seestrasse 4"_s;
        fields[17] = u"8000"_s;
        fields[18] = u"Zürich"_s;
        // Must run after the defaults, because it overwrites them column by column. Keys have to
        // stay below 28, the size of the list.
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            fields[it.key()] = it.value();

        CSVPaymentDeserializer deserializer(fixture.document(), fixture.masterDataStore());
        const auto line = deserializer.deserialize(fields);
        ASSERT_TRUE(line.has_value());
        // Taken from the payment the import stored, which the editor does not touch: it works on a
        // second import of the same columns.
        const bool importTakes = (*line)->isDone();
        // A line may lead to no bank address at all, and then there is nothing to check.
        if (const Address *bank = (*line)->creditorAgentAddress()) {
            if (bank->name()) {
                EXPECT_FALSE(bank->name()->trimmed().isEmpty()) << "a bank of blanks";
            }
            // Never the bank master's padding; where the line names none, the postal code's,
            // as the editor stores it (checked below).
            const std::optional<QString> country = bank->countryCode();
            // A missing country is accepted here. Only one that is present but consists of blanks
            // fails, such as the two blanks of the bank record if they were copied over.
            EXPECT_FALSE(country && country->trimmed().isEmpty()) << "a bank's country of blanks";
        }

        const auto again = CSVPaymentDeserializer(fixture.document(), fixture.masterDataStore())
                               .deserialize(fields);
        ASSERT_TRUE(again.has_value());
        PaymentViewModel editor(PaymentViewModel::Value::forPayment(*again), fixture.document());
        const bool editorSaves = PaymentValidator::validate(editor, savingChecks()).empty();
        if (editorSaves)
            editor.save();
        // Counts as taken only if the form passed its checks and the saved payment is done, the
        // same rule as for the editor in the test above.
        const bool editorTakes = editorSaves && (*again)->isDone();
        EXPECT_EQ(importTakes, editorTakes);
        // Compared only after a save, because before it the second payment still holds the
        // import's own result and the comparison would prove nothing.
        if (const Address *bank = (*line)->creditorAgentAddress(); bank && editorSaves) {
            EXPECT_EQ(bank->countryCode(), (*again)->creditorAgentAddress()->countryCode())
                << "the bank's country";
        }
        // Asks whether the row fixes a verdict, not what that verdict is; the value itself is read
        // in the next line.
        if (c.passes) {
            EXPECT_EQ(importTakes, *c.passes);
        }
    }
}

// A creditor's country a line leaves out is found as the form of the line's type finds it: a
// line at home by its postal code, as the domestic forms take it; a line abroad only where the
// postal directory lists the line's town under its postal code, whatever account the line pays.
// Where none is found every door asks for it in the same words, and what one door stores,
// another writes.
TEST_F(OneJudge, EveryDoorTakesTheCreditorsCountryAsItsFormDoes)
{
    fixture.insert(u"BankRecord"_s, {{u"bcNo"_s, 8390},
                                     {u"branchID"_s, 0},
                                     {u"bank"_s, u"Alternative Bank Schweiz AG"_s},
                                     {u"zipCode"_s, u"4601"_s},
                                     {u"place"_s, u"Olten"_s}});
    // Two expected countries for each place: one for the forms at home and one for the
    // international form. An empty one means that no country is found and the payment is refused.
    // Postal code 1010 with the town Wien gives CH at home, where the code alone decides, but
    // nothing abroad, where the town must match the code too.
    const struct {
        const char *what;
        QString postalCode;
        QString town;
        std::optional<QString> atHome;
        std::optional<QString> abroad;
    } places[] = {
        {"Zürich", u"8000"_s, u"Zürich"_s, u"CH"_s, u"CH"_s},
        {"Vaduz", u"9490"_s, u"Vaduz"_s, u"LI"_s, u"LI"_s},
        {"Genf, listed as Genève", u"1200"_s, u"Genf"_s, u"CH"_s, u"CH"_s},
        {"Basel, listed under other codes", u"8001"_s, u"Basel"_s, u"CH"_s, std::nullopt},
        {"Köln", u"50667"_s, u"Köln"_s, std::nullopt, std::nullopt},
        {"Köln with its country's code", u"DE-50667"_s, u"Köln"_s, u"DE"_s, std::nullopt},
        {"Vienna, whose 1010 is Lausanne's", u"1010"_s, u"Wien"_s, u"CH"_s, std::nullopt},
        {"Paris without postal code", {}, u"Paris"_s, std::nullopt, std::nullopt},
        {"Vaduz without postal code", {}, u"Vaduz"_s, std::nullopt, std::nullopt},
    };
    // The form decides which of the two expected countries applies and which form is filled by
    // hand. Type 4 pays dollars but belongs to the national form, so it is measured by the country
    // expected at home.
    const struct {
        const char *code;
        PaymentViewType form;
        QMap<int, QString> fields;
    } types[] = {
        {"1",
         PaymentViewType::orange,
         {{5, u"01-162-8"_s}, {25, u"210000000003139471430009017"_s}}},
        {"2.1", PaymentViewType::red, {{5, u"01-162-8"_s}}},
        {"3", PaymentViewType::national, {{5, u"CH9300762011623852957"_s}}},
        {"4", PaymentViewType::national, {{3, u"USD"_s}, {5, u"CH4608390000123456789"_s}}},
        {"6",
         PaymentViewType::international,
         {{3, u"EUR"_s}, {5, u"DE89370400440532013000"_s}, {7, u"COBADEFFXXX"_s}, {8, u"yes"_s}}},
    };
    // Built from the same party and field texts the import's reasons are expected to use, so the
    // comparison is one of finished wording and follows the localized strings.
    const QString countryMissing = LocalizedStrings::formatTwoValues(
        u"import_csv.reason.missing"_s, LocalizedStrings::lookup(u"import_csv.party.creditor"_s),
        LocalizedStrings::lookup(u"import_csv.field.country"_s));
    // The editor's form says it in the import's words.
    EXPECT_EQ(LocalizedStrings::lookup(PaymentValidator::messageKey(Error::creditorCountry)),
              countryMissing);
    // Each of the five line types meets each of the nine places, 45 combinations in all. Four
    // types use the country at home, which six places have, and one uses the country abroad, which
    // three have, so 27 are accepted and 18 refused.
    for (const auto &type : types) {
        for (const auto &place : places) {
            SCOPED_TRACE(testing::Message() << "type " << type.code << ", " << place.what);
            const std::optional<QString> country =
                type.form == PaymentViewType::international ? place.abroad : place.atHome;
            // Column 19, the creditor's country, is deliberately not filled for any type. The
            // other columns are complete, so the missing country is the only ground on which a
            // line should be refused.
            QStringList fields(28);
            fields[0] = QString::fromLatin1(type.code);
            fields[1] = u"CH9300762011623852957"_s;
            fields[2] = u"120.50"_s;
            fields[3] = u"CHF"_s;
            fields[4] = u"12.06.2025"_s;
            fields[15] = u"Hans Muster"_s;
            fields[16] = u"Seestrasse 4"_s;
            fields[17] = place.postalCode;
            fields[18] = place.town;
            for (auto it = type.fields.cbegin(); it != type.fields.cend(); ++it)
                fields[it.key()] = it.value();
            // The verdict follows from the country alone: found means accepted, not found means
            // refused.
            const bool passes = country.has_value();

            // The import.
            CSVPaymentDeserializer deserializer(fixture.document(), fixture.masterDataStore());
            const auto line = deserializer.deserialize(fields);
            ASSERT_TRUE(line.has_value());
            // The address must exist even when no country was found, since name, street and town
            // were given. It is fatal because the next line dereferences it.
            ASSERT_NE((*line)->creditorAddress(), nullptr);
            // Compares optionals, so where no country is expected the stored one must be absent.
            // An empty string in its place would fail.
            EXPECT_EQ((*line)->creditorAddress()->countryCode(), country) << "import";
            EXPECT_EQ((*line)->isDone(), passes) << "import";
            // The reason must appear exactly when the line is refused, so a reason listed for an
            // accepted line fails as well.
            EXPECT_EQ(CSVPaymentReasons::failures(**line).contains(countryMissing), !passes)
                << "import";

            // The order step, on what the import stored.
            EXPECT_EQ(PaymentValidator::isDone(**line), passes) << "order step";

            // The import's editor: unchanged, the line is saved exactly when the import took
            // it, and refused for the field the import named.
            const auto again = CSVPaymentDeserializer(fixture.document(), fixture.masterDataStore())
                                   .deserialize(fields);
            ASSERT_TRUE(again.has_value());
            PaymentViewModel editor(PaymentViewModel::Value::forPayment(*again),
                                    fixture.document());
            // Kept as a set because two things are asked of it: whether the country is among the
            // failures, and whether there are any failures at all.
            const PaymentValidator::Errors editorFails =
                PaymentValidator::validate(editor, savingChecks());
            EXPECT_EQ(editorFails.contains(Error::creditorCountry), !passes) << "editor";
            EXPECT_EQ(editorFails.empty(), passes) << "editor";
            if (editorFails.empty()) {
                editor.save();
                EXPECT_TRUE((*again)->isDone()) << "editor";
                // Saving from the editor must store the same country that the import found for the
                // untouched line.
                EXPECT_EQ((*again)->creditorAddress()->countryCode(), country) << "editor";
            }

            // The form, as a user types the same payment, the country left out.
            Payment *typed = Payment::insertNew(fixture.document());
            PaymentViewModel form(PaymentViewModel::Value::forPayment(typed), fixture.document());
            // Completes the form for its type first; the setters below then replace what the row
            // is about. Called later, it could overwrite them.
            test::makeComplete(form, type.form, account);
            form.setCurrencyCode(fields[3]);
            form.setFirstNumber(fields[5]);
            // Clears the country after the form was completed, so that it has to be found from
            // postal code and town, as for the CSV line with an empty column 19.
            form.setCreditorCountryCode(QString());
            if (type.form == PaymentViewType::red) {
                // A one-stage red slip: the first address is the creditor's.
                form.setSecondNumber(QString());
                test::fillAddress(form.secondAddress(), {}, {}, {});
            }
            // A national line here fills one address only, columns 15 to 18, so the second address
            // of the completed form is emptied to match.
            if (type.form == PaymentViewType::national)
                test::fillAddress(form.secondAddress(), {}, {}, {});
            // The arguments run name, postal code, town, street, which is not the order of the CSV
            // columns, where the street comes before the postal code.
            test::fillAddress(form.firstAddress(), u"Hans Muster"_s, place.postalCode, place.town,
                              u"Seestrasse 4"_s);
            const PaymentValidator::Errors formFails =
                PaymentValidator::validate(form, savingChecks());
            // Together the two checks say that an accepted form has no failure at all and a
            // refused one has at least the missing country among its failures.
            EXPECT_EQ(formFails.contains(Error::creditorCountry), !passes) << "form";
            EXPECT_EQ(formFails.empty(), passes) << "form";
            if (formFails.empty()) {
                form.save();
                EXPECT_TRUE(typed->isDone()) << "form";
                // Closes the circle: the country stored from the typed form equals the expected
                // one, which the import and the editor were measured against too.
                EXPECT_EQ(typed->creditorAddress()->countryCode(), country) << "form";
            }
        }
    }
}

// A payment stored as SEPA by an earlier build is judged by today's rules at the order step:
// where its account or its bank lies outside SEPA it is refused, with the country that keeps it
// out, and no file says SEPA for it. What the form would make of it now is left to the user.
TEST_F(OneJudge, AStoredSEPAKindIsJudgedAgainAtTheOrderStep)
{
    const struct {
        const char *what;
        QString account;
        QString bic;
        QString bankName;
        QString bankCountry;
        QString creditorCountry;
        // Empty means that no refusal for lying outside SEPA is expected. A value means exactly
        // one, whose detail is that text: TR for the Turkish IBAN, and no country code for the
        // bank whose country was not given.
        std::optional<QString> outside;
    } cases[] = {
        {"a Turkish IBAN at a bank with a German BIC",
         u"TR330006100519786457841326"_s,
         u"COBADEFFXXX"_s,
         {},
         {},
         u"TR"_s,
         u"TR"_s},
        {"a French IBAN of a bank in Nouméa by its BIC",
         u"FR7630006000011234567890189"_s,
         u"BNPANCNX"_s,
         {},
         {},
         u"NC"_s,
         u"NC"_s},
        {"a French IBAN of a payee in Papeete, no bank named",
         u"FR7630006000011234567890189"_s,
         {},
         {},
         {},
         u"PF"_s,
         u"PF"_s},
        {"a bank named by its address without its country",
         u"FR7630006000011234567890189"_s,
         {},
         u"Banque de Wallis et Futuna"_s,
         {},
         u"FR"_s,
         QString()},
        {"a German IBAN at a German bank",
         u"DE89370400440532013000"_s,
         u"COBADEFFXXX"_s,
         {},
         {},
         u"DE"_s,
         std::nullopt},
        {"a French IBAN of a payee in Paris",
         u"FR7630006000011234567890189"_s,
         {},
         {},
         {},
         u"FR"_s,
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Payment *payment = Payment::insertNew(fixture.document());
        payment->setDebitAccount(account);
        // The kind is written directly, past the import and the forms, so the payment claims
        // foreignSEPA even where today's rules would not give it that kind.
        payment->setRawType(qint32(PaymentKind::foreignSEPA));
        payment->setRawViewType(qint32(PaymentViewType::international));
        payment->setAmount(platform::Decimal(80));
        payment->setCurrency(u"EUR"_s);
        payment->setExecutionDate(PaymentRulesFixture::june(12));
        payment->setCreditorAccountID(c.account);
        // BIC mode unless the bank is named by its address. A row with neither BIC nor bank name
        // stays in BIC mode with an empty BIC, so only the IBAN and the payee's country are left
        // to judge by.
        payment->setIsCreditorAgentBIC(c.bankName.isEmpty());
        payment->setCreditorAgentID(c.bic);
        Address *creditor = Address::insertNew(fixture.document());
        creditor->setName(u"Muster SARL"_s);
        creditor->setStreet(u"Rue 1"_s);
        creditor->setPostalCode(u"98800"_s);
        creditor->setCity(u"Ville"_s);
        creditor->setCountryCode(c.creditorCountry);
        payment->setCreditorAddress(creditor);
        // Only a row that names a bank gets a bank address, and that address is stored with a town
        // but without a country, which is the point of that row.
        if (!c.bankName.isEmpty()) {
            Address *bank = Address::insertNew(fixture.document());
            bank->setName(c.bankName);
            bank->setCity(u"Mata-Utu"_s);
            payment->setCreditorAgentAddress(bank);
        }
        const PaymentOrderability judged =
            PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared());
        // Other reasons for refusal are left aside, so the count below concerns SEPA only and does
        // not depend on what else the judge objects to.
        QList<PaymentOrderability::Refusal> sepa;
        for (const auto &refusal : judged.refusals()) {
            if (refusal.reason == PaymentOrderability::Reason::notInSEPA)
                sepa.append(refusal);
        }
        // Fatal, because first() below needs an entry in the list.
        ASSERT_EQ(sepa.size(), c.outside ? 1 : 0);
        if (c.outside) {
            EXPECT_EQ(sepa.first().detail, *c.outside);
            // The validator must reach the same result as the orderability judge: a stored SEPA
            // kind does not make the payment done once its account or bank lies outside.
            EXPECT_FALSE(PaymentValidator::isDone(*payment));
        } else {
            EXPECT_TRUE(PaymentValidator::isDone(*payment));
        }
    }
}

} // namespace
} // namespace tarnwick
