/*
 * Checks the read-only display of stored payments, from the store to the text of single labels. A
 * test fills a view model, saves it, finds the payment this created and shows it in a details
 * view, which holds a metadata pane and, for most payment types, a view for that type. The
 * expectations cover how accounts, addresses, amounts and dates are written, which parts hide when
 * empty, and that nothing can be edited. Two tests without a store feed models straight to the
 * type views and the address formatter. The last ones follow a shown payment through changes and
 * deletion and check the Escape key.
 */
#include <support/rules/entryfixture.h>

#include <entry/readonlyinternationalviewcontroller.h>
#include <entry/readonlymetadataviewcontroller.h>
#include <entry/readonlynationalviewcontroller.h>
#include <entry/readonlyorangeviewcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <entry/readonlyqrviewcontroller.h>
#include <entry/readonlyredviewcontroller.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <rules/addressviewmodel.h>
#include <rules/amountformatter.h>
#include <rules/paymentviewmodel.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Value = PaymentViewModel::Value;

// Makes the expected text with the application's own formatter, so the tests do not depend on its
// separators. The argument must be a valid number, as the parsed value is used unchecked.
QString amountText(const char *amount)
{
    const auto decimal = platform::Decimal::fromString(QString::fromLatin1(amount));
    return AmountFormatter()
        .stringForObjectValue(QVariant::fromValue(*decimal))
        .value_or(QString());
}

// Sets all five parts, so an empty string here means that the address lacks that part.
void fillAddress(AddressViewModel *address, const QString &name, const QString &street,
                 const QString &buildingNo, const QString &postalCode, const QString &city)
{
    address->setName(name);
    address->setStreet(street);
    address->setBuildingNo(buildingNo);
    address->setPostalCode(postalCode);
    address->setCity(city);
}

class ReadonlyPaymentDetails : public ::testing::Test {
protected:
    // Registers the scenes before any test body runs, and so before the first details view is
    // created.
    ReadonlyPaymentDetails() { registerReadonlyPaymentScenes(); }

    /// A payment of \a type written to the store with what \a fill sets.
    Payment *storedPayment(PaymentViewType type,
                           const std::function<void(PaymentViewModel &)> &fill)
    {
        // Works on the fixture's context, the same one that payments() searches, so the saved
        // payment can be found there.
        PaymentViewModel model(Value::forPayment(), *fixture.context);
        model.setType(type);
        // A fixed date, which the metadata test relies on. Type and date are set before the
        // callback runs, so it can still override them.
        model.setExecutionDate(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        fill(model);
        // The payment is identified as the difference between the store before and after the save.
        // This also proves that one save makes exactly one payment.
        const QSet<Payment *> before = payments();
        model.save();
        const QSet<Payment *> made = payments() - before;
        EXPECT_EQ(made.size(), 1);
        // A null result follows a failure already recorded above.
        return made.isEmpty() ? nullptr : *made.begin();
    }

    // Collects the payments known to the context. The set holds plain pointers that stay owned by
    // the store, good for comparing and not for keeping beyond a deletion.
    QSet<Payment *> payments()
    {
        QSet<Payment *> found;
        const auto fetched = fixture.context->fetch(Payment::fetchRequest());
        EXPECT_TRUE(fetched.has_value());
        for (platform::ManagedObject *object : *fetched) {
            if (auto *payment = dynamic_cast<Payment *>(object))
                found.insert(payment);
        }
        return found;
    }

    ReadonlyPaymentDetailsViewController *show(Payment *payment)
    {
        // Replaces the view of an earlier call and destroys it, so pointers to its labels or type
        // view are invalid afterwards and have to be fetched again.
        details = std::make_unique<ReadonlyPaymentDetailsViewController>();
        details->setPaymentViewModel(
            new PaymentViewModel(Value::forPayment(payment), *fixture.context));
        details->show();
        // Waits until the window is on screen, so that layout and first drawing are done before
        // the checks.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(details.get()));
        return details.get();
    }

    // Gives the type view as the class expected. A view of another class, or none at all, yields
    // null with a failure recorded; callers still have to stop before using it.
    template<class T>
    T *typeView()
    {
        auto *view = dynamic_cast<T *>(details->controller());
        EXPECT_NE(view, nullptr);
        return view;
    }

    // Asks whether the widget would be seen when the details are, so a hidden container counts as
    // hiding what it holds.
    bool shows(const QWidget *widget) const { return widget->isVisibleTo(details.get()); }

    /// Nothing in the view takes typing, a choice or a click.
    void expectNothingEditable()
    {
        // The search goes through all descendants, so it covers the type view and the metadata
        // pane together. It looks at the view shown at the moment of the call.
        EXPECT_TRUE(details->findChildren<QLineEdit *>().isEmpty());
        EXPECT_TRUE(details->findChildren<QTextEdit *>().isEmpty());
        EXPECT_TRUE(details->findChildren<QPlainTextEdit *>().isEmpty());
        EXPECT_TRUE(details->findChildren<QAbstractSpinBox *>().isEmpty());
        EXPECT_TRUE(details->findChildren<QComboBox *>().isEmpty());
        EXPECT_TRUE(details->findChildren<QAbstractButton *>().isEmpty());
        // Labels may let their text be selected, but not edited.
        for (const QLabel *label : details->findChildren<QLabel *>())
            EXPECT_FALSE(label->textInteractionFlags() & Qt::TextEditable)
                << label->text().toStdString();
    }

    test::EntryFixture fixture;
    // Declared after the fixture and therefore destroyed before it, while the context its model
    // uses still exists.
    std::unique_ptr<ReadonlyPaymentDetailsViewController> details;
};

TEST_F(ReadonlyPaymentDetails, AnOrangeSlipInEurosShowsItsSlipReadOnly)
{
    DebitAccount *account = fixture.account(u"Hauptkonto"_s, u"CH9300762011623852957"_s);
    // Takes the address away to reach the case of a debit account without one.
    account->setAddress(nullptr);
    show(storedPayment(PaymentViewType::orange, [&](PaymentViewModel &m) {
        m.setDebitAccount(account);
        m.setFirstNumber(u"010001628"_s);
        m.setReferenceNumber(u"210000000003139471430009017"_s);
        // Mixed case on purpose: the slip must show EUR and recognise the currency for its euro
        // sign.
        m.setCurrencyCode(u"eUr"_s);
        m.setAmount(*platform::Decimal::fromString(u"1250.5"_s));
        fillAddress(m.firstAddress(), u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"1268"_s,
                    u"2501"_s, u"Biel"_s);
        // A building number alone still makes a street line; a town alone its own line.
        fillAddress(m.secondAddress(), u"Pia Rutschmann"_s, QString(), u"7"_s, QString(),
                    u"Rorschach"_s);
    }));
    expectNothingEditable();
    auto *view = typeView<ReadonlyOrangeViewController>();
    ASSERT_NE(view, nullptr);
    // The nine digits split into two, six and one: 010001628 becomes 01-000162-8, with the zeros
    // kept.
    EXPECT_EQ(view->postAccountLabel()->text(), u"01-000162-8"_s);
    // The groups of five count from the right, so of 27 digits the first two stand alone.
    EXPECT_EQ(view->referenceNumberLabel()->text(), u"21 00000 00003 13947 14300 09017"_s);
    EXPECT_EQ(view->firstAddressLabel()->text(),
              u"Robert Schneider AG\nRue du Lac 1268\n2501 Biel"_s);
    EXPECT_EQ(view->secondAddressLabel()->text(), u"Pia Rutschmann\n7\nRorschach"_s);
    // An account without address gives the empty address: one line break.
    EXPECT_EQ(view->fromAddressLabel()->text(), u"\n"_s);
    // The store keeps currency codes in capitals.
    EXPECT_EQ(view->amountField()->text(), u"EUR "_s + amountText("1250.5"));
    EXPECT_TRUE(shows(view->euroSignView()));
    EXPECT_FALSE(shows(view->salaryTextLabel()));
    // The slip keeps its paper look.
    EXPECT_EQ(view->palette().color(QPalette::Window), QColor(Qt::white));
    // Name and IBAN of the account, joined by a dash; the IBAN is written in groups of four.
    EXPECT_EQ(details->metadata()->debitAccountLabel()->text(),
              u"Hauptkonto \u2013 CH93 0076 2011 6238 5295 7"_s);
}

TEST_F(ReadonlyPaymentDetails, ARedSlipShowsItsIBANOrTheRawAccountWithTheBank)
{
    show(storedPayment(PaymentViewType::red, [](PaymentViewModel &m) {
        m.setFirstNumber(u"010001628"_s);
        // On a red slip the first number is the postal account and the second the account of the
        // creditor; each goes to its own label.
        m.setSecondNumber(u"CH9300762011623852957"_s);
        m.setCurrencyCode(u"CHF"_s);
        m.setIsSalary(true);
        m.setMessage(u"Lohn Januar"_s);
        fillAddress(m.firstAddress(), u"UBS Switzerland AG"_s, QString(), QString(), u"8098"_s,
                    u"Zürich"_s);
        fillAddress(m.secondAddress(), u"Pia Rutschmann"_s, u"Marktgasse"_s, u"28"_s, u"9400"_s,
                    u"Rorschach"_s);
    }));
    expectNothingEditable();
    auto *view = typeView<ReadonlyRedViewController>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->postalAccountLabel()->text(), u"01-000162-8"_s);
    EXPECT_EQ(view->ibanAccountLabel()->text(), u"CH93 0076 2011 6238 5295 7"_s);
    // With neither street nor building number the street line is left out altogether, not left
    // blank.
    EXPECT_EQ(view->firstAddressLabel()->text(), u"UBS Switzerland AG\n8098 Z\u00fcrich"_s);
    // The counterpart of the orange slip: francs hide the euro sign, and the salary flag brings up
    // its text.
    EXPECT_FALSE(shows(view->euroSignView()));
    EXPECT_TRUE(shows(view->salaryTextLabel()));
    EXPECT_EQ(view->messageLabel()->text(), u"Lohn Januar"_s);
    // No debit account was set. Name and number are both empty, but the dash and its spaces
    // remain.
    EXPECT_EQ(details->metadata()->debitAccountLabel()->text(), u" \u2013 "_s);
}

/// A type view showing \a model on its own, as the details show it.
template<class View>
std::unique_ptr<View> viewOf(PaymentViewModel &model)
{
    // The view gets a pointer to the caller's model, which must outlive it. The model is set
    // before reload(), which fills the labels from it.
    auto view = std::make_unique<View>();
    view->setPaymentViewModel(&model);
    view->reload();
    return view;
}

TEST(ReadonlyPaymentTypeViews, RawAccountsGoWithTheBankNumber)
{
    // A bank account that is no IBAN, and a postal account the formatter does not know.
    PaymentViewModel red;
    // Too short for the grouping of a postal account, so it is shown as entered.
    red.setFirstNumber(u"12345"_s);
    red.setSecondNumber(u"16 123.456.7"_s);
    red.setCreditorAgentID(u"00762"_s);
    const auto redView = viewOf<ReadonlyRedViewController>(red);
    EXPECT_EQ(redView->postalAccountLabel()->text(), u"12345"_s);
    // An account that is no IBAN is followed by four spaces and the bank number. The red slip
    // keeps its leading zeros: 00762 stays 00762.
    EXPECT_EQ(redView->ibanAccountLabel()->text(), u"16 123.456.7    00762"_s);

    // An IBAN in either field is shown alone, without the bank number. Otherwise the first number
    // is followed by four spaces and the bank number read as a number: 00700 gives 700, and "Bank"
    // gives nothing after the spaces. Without an account the text is empty, even if a bank number
    // is set.
    const struct {
        const char *name;
        QString secondNumber;
        QString firstNumber;
        QString creditorAgentID;
        QString shown;
    } cases[] = {
        {"iban", u"CH5604835012345678009"_s, u"16-123456-7"_s, u"700"_s,
         u"CH56 0483 5012 3456 7800 9"_s},
        {"account is an iban", QString(), u"CH5604835012345678009"_s, u"99"_s,
         u"CH56 0483 5012 3456 7800 9"_s},
        {"leading zeros drop", QString(), u"16-123456-7"_s, u"00700"_s, u"16-123456-7    700"_s},
        {"no number", QString(), u"16-123456-7"_s, u"Bank"_s, u"16-123456-7    "_s},
        {"nothing", QString(), QString(), u"700"_s, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PaymentViewModel national;
        national.setSecondNumber(c.secondNumber);
        national.setFirstNumber(c.firstNumber);
        national.setCreditorAgentID(c.creditorAgentID);
        // The temporary view lasts until the end of this statement, long enough for its text to be
        // compared.
        EXPECT_EQ(viewOf<ReadonlyNationalViewController>(national)->ibanAccountLabel()->text(),
                  c.shown);
    }
}

TEST(ReadonlyPaymentTypeViews, AddressTexts)
{
    // Name and town lines are there even when empty, which gives the single line break. The street
    // line between them appears once it has content: a building number of 7 turns "\nBiel" into
    // "\n7\n2501 Biel".
    AddressViewModel address(nullptr);
    EXPECT_EQ(ReadonlyPaymentTypeViewController::addressText(&address), u"\n"_s);
    address.setCity(u"Biel"_s);
    EXPECT_EQ(ReadonlyPaymentTypeViewController::addressText(&address), u"\nBiel"_s);
    address.setBuildingNo(u"7"_s);
    address.setPostalCode(u"2501"_s);
    EXPECT_EQ(ReadonlyPaymentTypeViewController::addressText(&address), u"\n7\n2501 Biel"_s);
    address.setName(u"Robert Schneider AG"_s);
    address.setStreet(u"Rue du Lac"_s);
    EXPECT_EQ(ReadonlyPaymentTypeViewController::addressText(&address),
              u"Robert Schneider AG\nRue du Lac 7\n2501 Biel"_s);
}

TEST_F(ReadonlyPaymentDetails, ANationalPaymentShowsItsCreditorAccount)
{
    show(storedPayment(PaymentViewType::national, [](PaymentViewModel &m) {
        // Here the IBAN is in the first number, and no second number is set; it must still be
        // shown as the account.
        m.setFirstNumber(u"CH5604835012345678009"_s);
        fillAddress(m.firstAddress(), u"Muster AG"_s, u"Bahnhofstrasse"_s, u"1"_s, u"8000"_s,
                    u"Z\u00fcrich"_s);
    }));
    expectNothingEditable();
    auto *view = typeView<ReadonlyNationalViewController>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ibanAccountLabel()->text(), u"CH56 0483 5012 3456 7800 9"_s);
    EXPECT_EQ(view->firstAddressLabel()->text(),
              u"Muster AG\nBahnhofstrasse 1\n8000 Z\u00fcrich"_s);
    // No bank address: its heading stands over nothing and goes with it.
    EXPECT_FALSE(view->secondAddressLabel()->parentWidget()->isVisibleTo(view));
}

TEST_F(ReadonlyPaymentDetails, AQRPaymentHidesThePartsTheBillLacks)
{
    // A bill with no message, reference or debtor; the second payment below has all three, so each
    // part is checked both hidden and shown.
    show(storedPayment(PaymentViewType::qr, [](PaymentViewModel &m) {
        m.setFirstNumber(u"CH4431999123000889012"_s);
        m.setCurrencyCode(u"eur"_s);
        m.setAmount(*platform::Decimal::fromString(u"199.95"_s));
        fillAddress(m.firstAddress(), u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"1268"_s,
                    u"2501"_s, u"Biel"_s);
    }));
    expectNothingEditable();
    auto *view = typeView<ReadonlyQRViewController>();
    ASSERT_NE(view, nullptr);
    // The account is the first line of the creditor's text, in groups of four, with the address
    // below it.
    EXPECT_EQ(view->firstAddressLabel()->text(),
              u"CH44 3199 9123 0008 8901 2\nRobert Schneider AG\nRue du Lac 1268\n2501 Biel"_s);
    EXPECT_EQ(view->currencyField()->text(), u"EUR"_s);
    // The currency stands in its own field, not before the amount.
    EXPECT_EQ(view->amountField()->text(), amountText("199.95"));
    EXPECT_FALSE(shows(view->messageStackView()));
    EXPECT_FALSE(shows(view->referenceStackView()));
    EXPECT_FALSE(shows(view->ultimateDebtorStackView()));

    // Shows a second payment, which destroys the first view; the pointer is therefore fetched
    // again below.
    show(storedPayment(PaymentViewType::qr, [](PaymentViewModel &m) {
        m.setFirstNumber(u"CH4431999123000889012"_s);
        m.setReferenceNumber(u"210000000003139471430009017"_s);
        m.setMessage(u"Rechnung 4711"_s);
        // A town alone is enough to bring up the debtor part; its empty name line remains.
        m.secondAddress()->setCity(u"Rorschach"_s);
    }));
    view = typeView<ReadonlyQRViewController>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(shows(view->messageStackView()));
    EXPECT_EQ(view->messageLabel()->text(), u"Rechnung 4711"_s);
    EXPECT_TRUE(shows(view->referenceStackView()));
    // Compared without spaces, so the digits are checked and their grouping is left open.
    EXPECT_EQ(view->referenceField()->text().remove(u' '), u"210000000003139471430009017"_s);
    EXPECT_TRUE(shows(view->ultimateDebtorStackView()));
    EXPECT_EQ(view->secondAddressLabel()->text(), u"\nRorschach"_s);
}

TEST_F(ReadonlyPaymentDetails, AnInternationalPaymentShowsBankFeesUrgencyAndItsSEPAMark)
{
    // Codes 1 to 3 name who bears the fees. 0 and 4 lie just outside that range and must give an
    // empty text instead of a wrong name.
    const struct {
        qint32 fee;
        QString shown;
    } fees[] = {
        {0, QString()},
        {1, LocalizedStrings::lookup(u"create_payments.international.fees.debtor"_s)},
        {2, LocalizedStrings::lookup(u"create_payments.international.fees.creditor"_s)},
        {3, LocalizedStrings::lookup(u"create_payments.international.fees.shared"_s)},
        {4, QString()},
    };
    for (const auto &f : fees) {
        SCOPED_TRACE(f.fee);
        show(storedPayment(PaymentViewType::international, [&](PaymentViewModel &m) {
            m.setFee(f.fee);
            m.setFirstNumber(u"DE89370400440532013000"_s);
            m.setCreditorAgentID(u"COBADEFFXXX"_s);
            // Only the payment with fee code 2 is urgent, which gives both states of the urgent
            // label and the combination that rules out SEPA.
            m.setIsUrgent(f.fee == 2);
            m.setCurrencyCode(u"EUR"_s);
        }));
        auto *view = typeView<ReadonlyInternationalViewController>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->feesLabel()->text(), f.shown);
        // Unlike the other types, this view shows the account as stored, without groups.
        EXPECT_EQ(view->accountLabel()->text(), u"DE89370400440532013000"_s);
        EXPECT_EQ(view->bicLabel()->text(), u"COBADEFFXXX"_s);
        EXPECT_EQ(shows(view->isUrgentLabel()), f.fee == 2);
        // The mark is compared with the checker's own answer, so this tests that picture and
        // answer agree. The answer itself is fixed only for fee code 2.
        const bool isSEPA = view->sepaChecker().isSEPA().value();
        EXPECT_EQ(view->sepaImageView()->pixmap().toImage(),
                  ImageAsset{isSEPA ? u"SEPAValid"_s : u"SEPAInvalid"_s}.image().toImage());
        // An urgent payment whose creditor bears the fees is no SEPA payment.
        if (f.fee == 2) {
            EXPECT_FALSE(isSEPA);
        }
    }
    // Runs once after the loop, on the view of the last fee code.
    expectNothingEditable();
}

TEST_F(ReadonlyPaymentDetails, ACashPaymentHasNoTypeView)
{
    show(storedPayment(PaymentViewType::internationalCash,
                       [](PaymentViewModel &m) { m.setAccountingNumber(u"4711"_s); }));
    // With no type view the details consist of the metadata pane alone, and code using the
    // controller has to expect null.
    EXPECT_EQ(details->controller(), nullptr);
    // An accounting number without any text is enough to show the accounting area.
    EXPECT_TRUE(shows(details->metadata()->accountingContainer()));
    expectNothingEditable();
}

TEST_F(ReadonlyPaymentDetails, TheMetadataPaneShowsInvoiceAccountingAndTags)
{
    // Written with the application's formatter, so the test holds whatever the date format is.
    const QString date = mediumDateFormatter().string(QDate(2025, 1, 15));
    // With number and date the template joins them; with one of them that one stands alone,
    // without template text; with neither the label is empty and its area hides.
    const struct {
        const char *name;
        QString number;
        std::optional<QDate> date;
        QString shown;
    } invoices[] = {
        {"both", u"R-77"_s, QDate(2025, 1, 15),
         LocalizedStrings::lookup(u"payment_details.metadata.readonly.invoice_template"_s)
             .replace(u"${INVOICE}"_s, u"R-77"_s)
             .replace(u"${DATE}"_s, date)},
        {"number", u"R-77"_s, std::nullopt, u"R-77"_s},
        {"date", QString(), QDate(2025, 1, 15), date},
        {"neither", QString(), std::nullopt, QString()},
    };
    for (const auto &invoice : invoices) {
        SCOPED_TRACE(invoice.name);
        show(storedPayment(PaymentViewType::national, [&](PaymentViewModel &m) {
            m.setInvoiceNumber(invoice.number);
            m.setInvoiceDate(invoice.date);
        }));
        ReadonlyMetadataViewController *metadata = details->metadata();
        EXPECT_EQ(metadata->invoiceLabel()->text(), invoice.shown);
        EXPECT_EQ(shows(metadata->invoiceContainer()), !invoice.shown.isEmpty());
        // Neither accounting text nor number: the accounting area is hidden.
        EXPECT_FALSE(shows(metadata->accountingContainer()));
        EXPECT_TRUE(metadata->tagsLabel()->text().isEmpty());
    }
    // Guards the first case: if the template had no date placeholder, the replacement would do
    // nothing and the comparison would pass without a date being shown.
    EXPECT_TRUE(LocalizedStrings::lookup(u"payment_details.metadata.readonly.invoice_template"_s)
                    .contains(u"${DATE}"_s));

    // Only one of the two tags exists beforehand, so the payment is saved with one known and one
    // new tag, and both must appear.
    fixture.tag(u"Miete"_s);
    show(storedPayment(PaymentViewType::national, [](PaymentViewModel &m) {
        // Expanded for the execution date (February 2025), not for today (January).
        m.setAccountingText(u"Miete ${MONTH} ${NEXT_YEAR}"_s);
        m.setTags({u"Miete"_s, u"Haus"_s});
    }));
    ReadonlyMetadataViewController *metadata = details->metadata();
    // The execution date of 3 February 2025 turns the month into 02/2025 and the next year into
    // 2026.
    EXPECT_EQ(metadata->accountingText()->text(), u"Miete 02/2025 2026"_s);
    EXPECT_TRUE(shows(metadata->accountingContainer()));
    EXPECT_EQ(metadata->executionDateLabel()->text(),
              mediumDateFormatter().string(QDate(2025, 2, 3)));
    // Tags are compared as a set, since their order is not fixed. The split relies on a comma and
    // a space between them.
    const QStringList tags = metadata->tagsLabel()->text().split(u", "_s);
    EXPECT_EQ(QSet<QString>(tags.begin(), tags.end()), (QSet<QString>{u"Miete"_s, u"Haus"_s}));
}

TEST_F(ReadonlyPaymentDetails, AChangeOfTheStoredPaymentRedrawsTheView)
{
    Payment *payment = storedPayment(PaymentViewType::red, [](PaymentViewModel &m) {
        m.setAmount(platform::Decimal(10));
        m.setCurrencyCode(u"CHF"_s);
    });
    show(payment);
    // Kept for comparison only: the view answers a change by taking a new model, so another
    // pointer is the sign of a redraw.
    PaymentViewModel *first = details->paymentViewModel();
    // Both changes are made before events run again, and without a save: the view must follow the
    // object in the context.
    payment->setAmount(platform::Decimal(25));
    payment->setCurrency(u"EUR"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->paymentViewModel() != first; }));
    // Fetched after the redraw, as the type view may have been rebuilt with the new model.
    auto *view = typeView<ReadonlyRedViewController>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->amountField()->text(), u"EUR "_s + amountText("25.00"));
    EXPECT_TRUE(shows(view->euroSignView()));

    // Reading the payment anew changes nothing in the store, so the view settles.
    PaymentViewModel *second = details->paymentViewModel();
    // Processed twice so that work queued during the first round is also done. A redraw that
    // caused another would show as a new model here.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(details->paymentViewModel(), second);

    // A payment deleted from the store leaves the last state on screen.
    fixture.context->deleteObject(payment);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(details->paymentViewModel(), second);
    // Uses the type view fetched before the deletion, which is still there because the model was
    // not replaced.
    EXPECT_EQ(view->amountField()->text(), u"EUR "_s + amountText("25.00"));
}

TEST_F(ReadonlyPaymentDetails, EscapeGoesNoFurther)
{
    // Nothing beyond type and date is set; an orange payment is used because it has a type view to
    // send the key to.
    show(storedPayment(PaymentViewType::orange, [](PaymentViewModel &) {}));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    for (QWidget *view :
         {static_cast<QWidget *>(details.get()), static_cast<QWidget *>(details->metadata()),
          static_cast<QWidget *>(details->controller())}) {
        // The same event is sent three times, so its flag is cleared for each: one left accepted
        // by the previous round would hide a failure. Qt passes an ignored key on to the parent
        // widgets, so it counts as accepted if any widget up to the details takes it.
        escape.ignore();
        QCoreApplication::sendEvent(view, &escape);
        EXPECT_TRUE(escape.isAccepted());
    }
}

} // namespace
} // namespace tarnwick
