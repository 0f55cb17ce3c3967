#include <support/rules/csvfixture.h>
#include <support/rules/paymentrulesfixture.h>

#include <import/csv/csvpaymentdeserializer.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/storedcodes.h>
#include <rules/addressviewmodel.h>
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
    const char *what = "";
    QString currency = {};
    QString amount = {};
    QString account = {};
    QString bic = {};
    QString bankID = {};
    QString bankName = {};
    QString bankTown = {};
    QString bankCountry = {};
    QString creditorCountry = u"DE"_s;
    QString charges = {};
    QString date = u"12.06.2025"_s;
    QString debitAccount = u"CH9300762011623852957"_s;
    // What every door must say.
    bool passes = true;
    std::optional<PaymentKind> kind = {};
};

// The account without a holder's name that some lines pay from.
const QString namelessAccount = u"CH5604835012345678009"_s;

QStringList csvLine(const ForeignPayment &p)
{
    QStringList fields(28);
    fields[0] = u"6"_s;
    fields[1] = p.debitAccount;
    fields[2] = p.amount;
    fields[3] = p.currency;
    fields[4] = p.date;
    fields[5] = p.account;
    fields[7] = p.bic.isEmpty() ? p.bankID : p.bic;
    fields[8] = p.bic.isEmpty() ? u"no"_s : u"yes"_s;
    fields[15] = u"Muster GmbH"_s;
    fields[16] = u"Domstrasse 1"_s;
    fields[17] = u"50667"_s;
    fields[18] = u"Köln"_s;
    fields[19] = p.creditorCountry;
    fields[20] = p.bankName;
    fields[23] = p.bankTown;
    fields[24] = p.bankCountry;
    fields[26] = p.charges;
    return fields;
}

qint32 chargeBearer(const QString &code)
{
    const QStringList codes = {u"debt"_s, u"cred"_s, u"shar"_s, u"slev"_s};
    return qint32(codes.indexOf(code.toLower()) + 1);
}

// The form as a user fills it for the same payment: BIC mode unless a bank is named otherwise.
void fillForm(PaymentViewModel &model, const ForeignPayment &p, DebitAccount *account)
{
    model.setType(PaymentViewType::international);
    model.setDebitAccount(account);
    model.setAmount(platform::Decimal::fromString(p.amount).value());
    model.setCurrencyCode(p.currency);
    model.setExecutionDate(QDateTime(QDate::fromString(p.date, u"dd.MM.yyyy"_s), QTime(0, 0)));
    model.setFirstNumber(p.account);
    test::fillAddress(model.firstAddress(), u"Muster GmbH"_s, u"50667"_s, u"Köln"_s,
                      u"Domstrasse 1"_s);
    model.setCreditorCountryCode(p.creditorCountry);
    const bool byBIC = !p.bic.isEmpty() || (p.bankID.isEmpty() && p.bankName.isEmpty());
    model.setIsCreditorAgentIDIsBIC(byBIC);
    model.setCreditorAgentID(byBIC ? p.bic : p.bankID);
    test::fillAddress(model.secondAddress(), p.bankName, {}, p.bankTown);
    model.setCountryCode(p.bankCountry);
    model.setFee(chargeBearer(p.charges));
    model.setIsUrgent(false);
}

class OneJudge : public ::testing::Test {
protected:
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
        nameless = fixture.document().insert<DebitAccount>(u"DebitAccount"_s);
        nameless->setName(u"Without holder"_s);
        nameless->setNumber(namelessAccount);
        nameless->setRawFormat(qint32(DebitAccountFormat::iso));
        EXPECT_TRUE(fixture.document().save().has_value());
    }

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

PaymentValidator::Errors savingChecks()
{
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
        DebitAccount *payer = c.debitAccount == namelessAccount ? nameless : account;

        // The CSV import.
        Payment *line = imported(c);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->isDone(), c.passes) << "import";

        // The order step, on what the import stored.
        const bool orderable = PaymentValidator::isDone(*line) &&
                               !PaymentOrderability::judgeExecutionDate(
                                   *line, PaymentRulesFixture::pinnedNow(), std::nullopt);
        EXPECT_EQ(orderable, c.passes) << "order step";

        // The import's editor, checking and saving as the payment window does: a payment it
        // saves counts as ready when the judge of its file takes it.
        Payment *edited = imported(c);
        PaymentViewModel editor(PaymentViewModel::Value::forPayment(edited), fixture.document());
        EXPECT_EQ(editor.secondAddress()->hasContent(), !c.bankName.isEmpty())
            << "the editor shows a bank the line did not name";
        if (c.bankName.isEmpty() && c.bankID.isEmpty()) {
            EXPECT_TRUE(editor.isCreditorAgentIDIsBIC()) << "a bank named by the IBAN alone";
        }
        const bool editorSaves = PaymentValidator::validate(editor, savingChecks()).empty();
        if (editorSaves)
            editor.save();
        EXPECT_EQ(editorSaves && edited->isDone(), c.passes) << "editor";

        // The form, as a user types the payment.
        Payment *typed = Payment::insertNew(fixture.document());
        PaymentViewModel form(PaymentViewModel::Value::forPayment(typed), fixture.document());
        fillForm(form, c, payer);
        const bool formSaves = PaymentValidator::validate(form, savingChecks()).empty();
        if (formSaves)
            form.save();
        EXPECT_EQ(formSaves && typed->isDone(), c.passes) << "form";

        if (!c.passes)
            continue;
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
    const struct {
        const char *what;
        QMap<int, QString> fields;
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
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            fields[it.key()] = it.value();

        CSVPaymentDeserializer deserializer(fixture.document(), fixture.masterDataStore());
        const auto line = deserializer.deserialize(fields);
        ASSERT_TRUE(line.has_value());
        const bool importTakes = (*line)->isDone();
        if (const Address *bank = (*line)->creditorAgentAddress()) {
            if (bank->name()) {
                EXPECT_FALSE(bank->name()->trimmed().isEmpty()) << "a bank of blanks";
            }
            EXPECT_NE(bank->countryCode().value_or(QString()).trimmed().size(), 0)
                << "a bank without country";
        }

        const auto again = CSVPaymentDeserializer(fixture.document(), fixture.masterDataStore())
                               .deserialize(fields);
        ASSERT_TRUE(again.has_value());
        PaymentViewModel editor(PaymentViewModel::Value::forPayment(*again), fixture.document());
        const bool editorSaves = PaymentValidator::validate(editor, savingChecks()).empty();
        if (editorSaves)
            editor.save();
        const bool editorTakes = editorSaves && (*again)->isDone();
        EXPECT_EQ(importTakes, editorTakes);
        if (c.passes) {
            EXPECT_EQ(importTakes, *c.passes);
        }
    }
}

} // namespace
} // namespace tarnwick
