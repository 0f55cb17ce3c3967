/*
 * Checks what scripts see of a document: its payments, payment orders, their currency groups and
 * the specifiers that name each object. DocumentScripting is built from a context, the specifier
 * of the document and a set of hooks for selection and display; its lists hand specifiers to the
 * objects they return, and these pass them on to what is reached from them. The export tests
 * install such an object in a script engine, run a script and compare the file it writes. The name
 * of that file is state of ScriptingApplication, set before and cleared after each of these tests.
 */
#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>
#include <resources/localizedstrings.h>
#include <scripting/documentscripting.h>
#include <scripting/paymentinstructionscripting.h>
#include <scripting/script.h>
#include <scripting/scriptingapplication.h>
#include <scripting/scriptingdocument.h>
#include <support/model/documentfixture.h>
#include <support/testenvironment.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using test::DocumentFixture;

// Names the first document, documents[0], which is the root of the specifiers checked below.
ScriptingReference documentSpecifier()
{
    ScriptingReference specifier;
    specifier.form = ScriptingReference::Form::Index;
    specifier.keyClass = u"document"_s;
    specifier.key = u"documents"_s;
    specifier.index = 0;
    return specifier;
}

// Keeps the order of the groups, since that order is itself under test. A group without a currency
// shows as "-".
QStringList currencies(const QList<PaymentsGroup *> &groups)
{
    QStringList result;
    for (PaymentsGroup *group : groups)
        result.append(group->currency().value_or(u"-"_s));
    return result;
}

TEST(PaymentInstructionScripting, GroupsByCurrencyAndTheirSpecifiers)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, u"CH9300762011623852957"_s);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    // One account and one date give a single order, whose three currencies become its three
    // groups. They are passed in unsorted to show that the groups are sorted.
    const QList<PaymentInstruction *> orders =
        makePaymentInstructions({document.payment(account, "1", u"usd"_s, date),
                                 document.payment(account, "2", u"CHF"_s, date),
                                 document.payment(account, "3", u"EUR"_s, date)},
                                *document.context, false);
    ASSERT_EQ(orders.size(), 1);
    PaymentInstruction &order = *orders.at(0);

    // Without a specifier of its own, nothing reached from the order can be named.
    const QList<PaymentsGroup *> groups = scriptingChilds(order);
    EXPECT_EQ(currencies(groups), (QStringList{u"CHF"_s, u"EUR"_s, u"usd"_s}));
    EXPECT_FALSE(groups.at(1)->objectSpecifier());
    ASSERT_EQ(scriptingDebitAccount(order), account);
    EXPECT_FALSE(account->objectSpecifier());

    // Asking for the list of orders is what gives the order its specifier. The groups and the
    // account have to be fetched again afterwards, because they take theirs from the order at the
    // time of the call.
    DocumentScripting scripting(document.context.get(), documentSpecifier(), {});
    ASSERT_TRUE(scripting.payInstructions());
    const auto eur = scriptingChilds(order).at(1)->objectSpecifier();
    ASSERT_TRUE(eur);
    EXPECT_EQ(eur->key, u"scriptingChilds"_s);
    // EUR is the second group after CHF, so its index, counted from zero, is 1.
    EXPECT_EQ(eur->index, 1);
    EXPECT_EQ(DocumentScripting::describe(*eur),
              u"scriptingChilds[1] of payInstructions[0] of documents[0]"_s);
    // Called for its effect on the account's specifier; the result is already known.
    scriptingDebitAccount(order);
    ASSERT_TRUE(account->objectSpecifier());
    EXPECT_EQ(account->objectSpecifier()->key, u"scriptingDebitAccount"_s);

    EXPECT_EQ(databaseName(order), u""_s);
    setDatabaseName(order, u"Printed"_s);
    EXPECT_EQ(databaseName(order), u"Printed"_s);

    // An order without payments has no account to answer with and no groups.
    PaymentInstruction *loose =
        document.context->insert<PaymentInstruction>(PaymentInstruction::entityName.toString());
    EXPECT_EQ(scriptingDebitAccount(*loose), nullptr);
    EXPECT_TRUE(scriptingChilds(*loose).isEmpty());
}

TEST(DocumentScriptingTest, SelectionsAndDisplayCommands)
{
    DocumentFixture document;
    DebitAccount *account = document.account(u"Main"_s, u"CH9300762011623852957"_s);
    const QDateTime date = DocumentFixture::day(2025, 3, 10);
    Payment *payment = document.payment(account, "1", u"CHF"_s, date);
    const QList<PaymentInstruction *> orders =
        makePaymentInstructions({payment}, *document.context, false);

    // Without hooks the selection is unknown, which is nullopt and not an empty list.
    DocumentScripting closed(document.context.get(), documentSpecifier(), {});
    EXPECT_FALSE(closed.selectedPayInstructions());
    EXPECT_FALSE(closed.selectedPayments());

    QStringList shown;
    // A second context on the same document, so that its order cannot be in the list of the first
    // one.
    const auto elsewhere = document.newContext();
    PaymentInstruction *foreign =
        elsewhere->insert<PaymentInstruction>(PaymentInstruction::entityName.toString());
    QList<PaymentInstruction *> selectedOrders;
    DocumentScriptingHooks hooks;
    // Captures the list by reference, so the orders assigned further down are seen without
    // building a new object.
    hooks.selectedInstructions = [&] { return selectedOrders; };
    // The inner list is wrapped explicitly: the hook answers with an empty selection, not with
    // none.
    hooks.selectedPayments = [&] { return std::optional<QList<Payment *>>(QList<Payment *>()); };
    hooks.showPayments = [&] { shown.append(u"payments"_s); };
    hooks.showPaymentInstructions = [&] { shown.append(u"orders"_s); };
    DocumentScripting open(document.context.get(), documentSpecifier(), hooks);
    ASSERT_TRUE(open.selectedPayInstructions());
    EXPECT_TRUE(open.selectedPayInstructions()->isEmpty());
    ASSERT_TRUE(open.selectedPayments());
    EXPECT_TRUE(open.selectedPayments()->isEmpty());

    // An order not in the document's list is given no specifier rather than another's.
    selectedOrders = {orders.at(0), foreign};
    ASSERT_EQ(open.selectedPayInstructions()->size(), 2);
    EXPECT_EQ(orders.at(0)->objectSpecifier()->key, u"payInstructions"_s);
    EXPECT_FALSE(foreign->objectSpecifier());

    open.handleDisplayCommand(u"display payments window"_s);
    open.handleDisplayCommand(u"display payment instructions window"_s);
    // Commands are compared with their case, so this one shows nothing and the list below has just
    // two entries.
    open.handleDisplayCommand(u"Display payments window"_s);
    EXPECT_EQ(shown, (QStringList{u"payments"_s, u"orders"_s}));
}

TEST(DocumentScriptingTest, ListsAnswerNoneOnceTheDocumentIsGone)
{
    auto document = std::make_unique<DocumentFixture>();
    document->payment(nullptr, "1", u"CHF"_s, DocumentFixture::day(2025, 3, 10));
    DocumentScripting scripting(document->context.get(), documentSpecifier(), {});
    ASSERT_EQ(scripting.payments()->size(), 1);
    // The scripting object outlives the context here and has to notice that it is gone.
    document->context.reset();
    EXPECT_FALSE(scripting.payments());
    EXPECT_FALSE(scripting.payInstructions());
}

// Provides a document with two orders, a temporary export file and a way to run the first built-in
// script on a chosen selection.
class AccountingExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DebitAccount *main = document.account(u"Main"_s, u"CH9300762011623852957"_s);
        main->setAccountingDebitID(u"1020"_s);
        DebitAccount *second = document.account(u"Second"_s, u"CH5604835012345678009"_s);
        second->setAccountingDebitID(u"1030"_s);
        const QDateTime march = DocumentFixture::day(2025, 3, 10);
        // An amount below one and a name with an umlaut and an ampersand, to check number format
        // and encoding in the written file.
        Payment *small = document.payment(main, "0.05", u"CHF"_s, march, u"Müller & Söhne"_s);
        small->setAccountingCreditID(u"4000"_s);
        // The tab here and the line break in the next name would split a column or a row if they
        // reached the file unchanged.
        small->setAccountingText(u"Rent\tMay"_s);
        Payment *big = document.payment(main, "1234.50", u"EUR"_s, march, u"Acme\nGmbH"_s);
        big->setAccountingCreditID(u"4100"_s);
        Payment *other = document.payment(second, "20.00", u"CHF"_s,
                                          DocumentFixture::day(2025, 4, 1), u"Zeta"_s);
        other->setAccountingCreditID(u"4200"_s);
        // The two payments of March share an account and form one order with CHF and EUR; the
        // payment of the second account forms the other.
        orders = makePaymentInstructions({small, big, other}, *document.context, false);
        ASSERT_EQ(orders.size(), 2);
        orders.at(0)->setName(u"Order A"_s);
        orders.at(1)->setName(u"Order B"_s);
        exportFile = folder.path() + u"/export.txt"_s;
        ScriptingApplication::setExportFileName(exportFile);
    }
    // The file name is shared by the whole process, so it is cleared before a later test could
    // write to it.
    void TearDown() override { ScriptingApplication::setExportFileName(QString()); }

    // Runs the script with the given orders as the selection and returns its error, if there is
    // one.
    platform::Expected<void, Script::Error> runBuiltIn(QList<PaymentInstruction *> selected)
    {
        DocumentScriptingHooks hooks;
        hooks.selectedInstructions = [selected] { return selected; };
        DocumentScripting scripting(document.context.get(), documentSpecifier(), hooks);
        const QList<Script> scripts = Script::builtInScripts();
        // Reports an error instead of reading the first entry of an empty list.
        if (scripts.isEmpty())
            return platform::Unexpected(Script::Error{u"missing"_s, {}});
        Script::Environment environment;
        // Makes the document known to the engine before the script starts. The references stay
        // valid because the script runs to its end inside this method.
        environment.prepare = [&](QJSEngine &engine) {
            ScriptingDocument::install(engine, scripting);
        };
        return scripts.at(0).run(environment);
    }

    DocumentFixture document;
    // The orders belong to the context of the document above; the list only points to them.
    QList<PaymentInstruction *> orders;
    // Deletes the folder with the export file when the test object is destroyed.
    QTemporaryDir folder;
    QString exportFile;
};

TEST_F(AccountingExportTest, WritesTheGoldenFile)
{
    const auto result = runBuiltIn(orders);
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    QFile written(exportFile);
    // Opened without text mode, so that the line ends are compared too.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile golden(test::fixturesFolder() + u"/scripts/accounting-export.txt"_s);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), golden.readAll().toStdString());
}

// A cell that starts with a formula character gets an apostrophe in front, which makes a
// spreadsheet show it as text.
TEST_F(AccountingExportTest, KeepsEveryTextThatASpreadsheetWouldRunAsText)
{
    DebitAccount *account = document.account(u"Third"_s, u"CH4431999123000889012"_s);
    account->setAccountingDebitID(u"-1040"_s);
    const QDateTime may = DocumentFixture::day(2025, 5, 2);
    // One text for each dangerous first character: equals sign, plus, minus, at sign, tab and
    // carriage return.
    const QStringList hostile = {u"=HYPERLINK(\"http://example.org\",\"x\")"_s,
                                 u"+41 1"_s,
                                 u"-2+3"_s,
                                 u"@SUM(A1)"_s,
                                 u"\tcmd"_s,
                                 u"\rcmd"_s};
    QList<Payment *> payments;
    for (const QString &text : hostile) {
        // The same text goes into the name, the booking text and the credit account, as each of
        // them becomes a column of its own.
        Payment *payment = document.payment(account, "7.5", u"CHF"_s, may, text);
        payment->setAccountingText(text);
        payment->setAccountingCreditID(text);
        payments.append(payment);
    }
    // Harmless texts stay as they are, a formula character further in included.
    Payment *plain = document.payment(account, "3", u"CHF"_s, may, u"A=B"_s);
    plain->setAccountingText(u" =spaced"_s);
    payments.append(plain);
    const QList<PaymentInstruction *> made =
        makePaymentInstructions(payments, *document.context, false);
    ASSERT_EQ(made.size(), 1);
    // The name of the order is exported as well and needs the same treatment.
    made.first()->setName(u"=1+1"_s);
    const auto result = runBuiltIn(made);
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();

    QFile written(exportFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Each row ends with CR and LF, so the split leaves one empty entry at the end, which is
    // checked and removed. The first row holds no payment and is dropped.
    QStringList lines = QString::fromUtf8(written.readAll()).split(u"\r\n"_s);
    ASSERT_EQ(lines.takeLast(), QString());
    lines.removeFirst();
    QStringList expected;
    for (const QString &text : hostile) {
        // The apostrophe is set because of the original first character, while tabs and carriage
        // returns become blanks: a tab followed by "cmd" ends up as an apostrophe, a blank and
        // "cmd".
        const QString kept = u"'"_s + QString(text).replace(u'\t', u' ').replace(u'\r', u' ');
        // The amount 7.5 is written with two decimals, and the debit account -1040 is quoted
        // although it looks like a number.
        expected.append(QStringList{u"02.05.2025"_s, kept, u"'-1040"_s, u"7.50"_s, u"CHF"_s, kept,
                                    kept, u"'=1+1"_s}
                            .join(u'\t'));
    }
    expected.append(QStringList{u"02.05.2025"_s, QString(), u"'-1040"_s, u"3.00"_s, u"CHF"_s,
                                u" =spaced"_s, u"A=B"_s, u"'=1+1"_s}
                        .join(u'\t'));
    // The order groups its payments in its own order.
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);
}

// The script changes the database name and tries to change the name of the order. The second
// attempt must have no effect, but must not stop the script either.
TEST_F(AccountingExportTest, ScriptsMayWriteOnlyTheDatabaseName)
{
    DocumentScriptingHooks hooks;
    hooks.selectedInstructions = [this] { return orders; };
    DocumentScripting scripting(document.context.get(), documentSpecifier(), hooks);
    const QString path = folder.path() + u"/names.js"_s;
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("var order = document.selectedPayInstructions[1];"
                 "var before = order.databaseName;"
                 "order.databaseName = 'Kasse';"
                 "order.name = 'changed';"
                 "var group = order.scriptingChilds[0];"
                 "app.writeExportFile([before === '', order.databaseName, "
                 " document.selectedPayInstructions[1].name, group.scriptingPayments[0].amount,"
                 " order.objectSpecifier, document.selectedPayments].join('|'));");
    // Writes the buffered text to disk before the script is loaded from the same path.
    source.close();
    Script::Environment environment;
    environment.prepare = [&](QJSEngine &engine) { ScriptingDocument::install(engine, scripting); };
    const auto result = Script(std::nullopt, path).run(environment);
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    QFile written(exportFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The parts are, in order: the database name was empty at first, it now reads Kasse, the name
    // is unchanged, 20.00 arrives as the number 20, and the specifier is given as text. The last
    // part is empty because no hook for selected payments is set, and join writes a missing value
    // as nothing.
    EXPECT_EQ(written.readAll().toStdString(),
              "true|Kasse|Order B|20|payInstructions[1] of documents[0]|");
    // The change has to reach the order in the model, not just the object the script holds.
    EXPECT_EQ(databaseName(*orders.at(1)), u"Kasse"_s);
    EXPECT_EQ(orders.at(1)->name(), u"Order B"_s);
}

TEST(DocumentScriptingTest, PaymentsComeActiveFirstThenLatestThenByTitle)
{
    DocumentFixture document;
    // Has the latest date and the first title, so only its inactive state can put it last.
    Payment *inactiveLate =
        document.payment(nullptr, "1", u"CHF"_s, DocumentFixture::day(2025, 6, 1));
    inactiveLate->setIsActive(false);
    inactiveLate->setTitle(u"A"_s);
    Payment *early = document.payment(nullptr, "1", u"CHF"_s, DocumentFixture::day(2025, 3, 1));
    early->setTitle(u"B"_s);
    // Shares its date with the next payment, which leaves the title to decide. It is created
    // first, so the order of creation would give the wrong result.
    Payment *laterB = document.payment(nullptr, "1", u"CHF"_s, DocumentFixture::day(2025, 4, 1));
    laterB->setTitle(u"B"_s);
    Payment *laterA = document.payment(nullptr, "1", u"CHF"_s, DocumentFixture::day(2025, 4, 1));
    laterA->setTitle(u"A"_s);
    DocumentScripting scripting(document.context.get(), documentSpecifier(), {});
    const auto payments = scripting.payments();
    ASSERT_TRUE(payments);
    EXPECT_EQ(*payments, (QList<Payment *>{laterA, laterB, early, inactiveLate}));
    // The index counts from zero in the sorted list, where two later payments come first.
    EXPECT_EQ(early->objectSpecifier()->index, 2);
}

TEST_F(AccountingExportTest, WithoutSelectionNothingIsWritten)
{
    // An empty selection makes the script fail with a runtime error before it creates the export
    // file.
    const auto result = runBuiltIn({});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().title, LocalizedStrings::lookup(u"export_script.runtime_error"_s));
    EXPECT_FALSE(QFile::exists(exportFile));
}

} // namespace
} // namespace tarnwick
