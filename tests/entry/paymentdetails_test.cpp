/*
 * Drives the payment editor through its widgets and compares what reaches the view model, the undo
 * history and the store. A test opens an editor on a view model and takes the form from
 * details->controller(); another account or type can bring a new form, so that pointer is fetched
 * again afterwards. Typed text reaches the model when its field is left, which is why tests move
 * the focus before they read the model. Master data, user defaults and the default locale are
 * shared state that the editor reads, so tests set them before they open it.
 */
#include <support/rules/entryfixture.h>
#include "paymentformfixture.h"

#include <support/datetyping.h>
#include <support/timezones.h>

#include <ui/fieldserrorviewcontroller.h>
#include <rules/ibanformatter.h>
#include <entry/internationalpaymentviewcontroller.h>
#include <entry/nationalpaymenttypeviewcontroller.h>
#include <entry/orangepaymenttypeviewcontroller.h>
#include <entry/paymentdetailsviewcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/paymentmetadataviewcontroller.h>
#include <entry/paymentorderabilitytexts.h>
#include <entry/qrpaymenttypeviewcotroller.h>
#include <entry/referencenumberborder.h>
#include <entry/regionname.h>
#include <entry/redpaymenttypeviewcontroller.h>
#include <model/address.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/newpaymentdefaults.h>
#include <paymentfiles/dta/dtafields.h>
#include <platform/calendarday.h>
#include <platform/decimal.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/masterdatacontext.h>
#include <rules/paymentorderability.h>
#include <rules/paymentviewmodel.h>
#include <ui/errordatepicker.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using namespace std::chrono_literals;

// A failed fetch gives an empty list, just as a store without payments does. The order of the
// result is not fixed, so callers use first() only after they have checked that there is one
// payment.
QList<Payment *> storedPayments(platform::ObjectContext &context)
{
    QList<Payment *> payments;
    const auto fetched = context.fetch(Payment::fetchRequest());
    if (fetched) {
        for (platform::ManagedObject *object : *fetched) {
            if (auto *payment = dynamic_cast<Payment *>(object))
                payments.append(payment);
        }
    }
    return payments;
}

// Gives the text alone and drops whether it is a warning or an error; tests for which that matters
// compare hint() itself. No value means that the control carries no hint.
std::optional<QString> hintText(const ErrorDisplayable *control)
{
    const auto hint = control->hint();
    return hint ? std::optional(hint->text) : std::nullopt;
}

// Taking the focus ends the editing of the field that had it, so the previous field's text reaches
// the model here, while the text typed now waits for the next change of focus. The keys replace
// the selected text one by one and so meet the field's length limit, which setText() goes past. An
// empty text sends no keys and leaves the old text in place.
void type(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

class PaymentDetails : public test::PaymentFormTest {
protected:
    // With the base fixture's debit there are two active accounts to choose from, so a test can
    // switch between them and see what the switch does to the form.
    PaymentDetails() { other = activeAccount(u"Lohnkonto"_s, u"CH5604835012345678009"_s); }

    PaymentViewModel *newPayment(PaymentViewType viewType)
    {
        auto *model = new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context);
        model->setType(viewType);
        // A Monday, after the pinned today.
        model->setExecutionDate(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        return model;
    }

    /// A new payment of \a viewType from \a from, shown; its form if it is a \a Form.
    template<class Form>
    Form *openForm(PaymentViewType viewType, DebitAccount *from)
    {
        // The form is read after the account has been chosen, because the choice can replace it. A
        // form of another class gives null, which the callers assert against.
        open(newPayment(viewType));
        chooseAccount(from);
        return dynamic_cast<Form *>(details->controller());
    }

    void typeCreditorAndAmount(const QString &account, const QString &amount)
    {
        // Moving on to the amount ends the editing of the account, so whatever the account brings
        // with it, such as a bank or a currency, has happened on return. The amount itself still
        // has the focus.
        type(details->metadataViewController()->creditorAccountField(), account);
        type(details->metadataViewController()->amountField(), amount);
    }

    // Finds the account by its name and so takes the first of two that share one. The assertion
    // leaves only this helper; the test goes on with the account it had.
    void chooseAccount(DebitAccount *account)
    {
        ErrorPopUpButton *popup = details->metadataViewController()->debitAccountButton();
        const int index = popup->findText(account->name().value_or(QString()));
        ASSERT_GE(index, 0);
        popup->setCurrentIndex(index);
        // QComboBox emits activated only for a choice the user makes, not for setCurrentIndex(),
        // so the signal the editor acts on is sent by hand. The other popups in these tests are
        // driven the same way.
        Q_EMIT popup->activated(index);
    }

    // The city field keeps the focus at the end; its text reaches the model when another field is
    // entered or the payment is saved.
    void fillAddress(PaymentTypeViewController &form, const QString &name, const QString &street,
                     const QString &postalCode, const QString &city)
    {
        type(form.firstAddressNameField(), name);
        type(form.firstAddressStreetField(), street);
        type(form.firstAddressPostalCodeField(), postalCode);
        type(form.firstAddressCityField(), city);
    }

    /// The bundled master data's word that a PostFinance account may pay \a country in
    /// \a currency, the payer bearing all fees where \a ourCost says so.
    void allowPostFinanceTo(const char16_t *country, const char16_t *currency,
                            const QVariant &ourCost)
    {
        platform::ObjectContext *masterData = masterDataViewContext();
        ASSERT_NE(masterData, nullptr);
        platform::ManagedObject *row = masterData->insertObject(u"InternationalPayment"_s);
        row->setValue(u"product"_s, u"gi"_s);
        row->setValue(u"rawAccountType"_s, 1);
        row->setValue(u"countryCode"_s, QString::fromUtf16(country));
        row->setValue(u"currencyCode"_s, QString::fromUtf16(currency));
        // Takes three states: true, false, and a null variant for master data that does not say.
        // The fee popup treats the last two alike in what it offers but explains only the unknown
        // one.
        row->setValue(u"isOurCost"_s, ourCost);
        row->setValue(u"isUrgent"_s, false);
        ASSERT_TRUE(masterData->save().has_value());
    }

    /// A finished CHF account of PostFinance writing pain.001 files.
    DebitAccount *postalAccount()
    {
        // The bank row carries number 9000, which is also the clearing number in the account's
        // IBAN: "CH05 0900 0000" holds 09000. Null is returned when there is no master data or the
        // row cannot be saved, and the callers assert on it.
        platform::ObjectContext *masterData = masterDataViewContext();
        if (!masterData)
            return nullptr;
        platform::ManagedObject *bank = masterData->insertObject(u"BankRecord"_s);
        bank->setValue(u"bcNo"_s, 9000);
        bank->setValue(u"branchID"_s, 0);
        bank->setValue(u"bank"_s, u"PostFinance AG"_s);
        if (!masterData->save())
            return nullptr;
        DebitAccount *postal = activeAccount(u"Postkonto"_s, u"CH0509000000071271000"_s);
        postal->setRawFormat(1);
        postal->setCurrency(u"CHF"_s);
        return postal;
    }

    // Tests that compare file formats give this account raw format 2, which writes DTA records,
    // and give debit raw format 1, which writes pain.001 files. Choosing one or the other then
    // switches the limits of the form.
    DebitAccount *other = nullptr;
};

// Types a whole bill, saves it and reads the stored payment through a view model of its own, so
// that the comparison cannot be met by values still held in the editor.
TEST_F(PaymentDetails, AQRBillTypedIntoTheFormIsStoredAndReadsBackEqual)
{
    open(newPayment(PaymentViewType::qr));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    EXPECT_EQ(details->saveButton()->text(), LocalizedStrings::lookup(u"general.button.create"_s));
    // A new payment offers to become a template too, unticked.
    EXPECT_FALSE(details->templateCheckboxButton()->isChecked());
    EXPECT_EQ(details->templateCheckboxButton()->text(),
              LocalizedStrings::lookup(u"payment_details.metadata.save_template_checkbox"_s));
    // Another account brings a new form.
    chooseAccount(other);
    auto *form = dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller());
    ASSERT_NE(form, nullptr);
    // Installed after the change of account, so it records the typing alone. The list it is
    // compared with has one entry: the creditor account is left once, when the amount takes the
    // focus.
    test::NotificationRecorder ended(paymentNotifications::didEndEditingFirstNumber);
    type(metadata->creditorAccountField(), u"CH9300762011623852957"_s);
    type(metadata->amountField(), u"1250.50"_s);
    // Only this payment's forms hear that its creditor account was left.
    EXPECT_EQ(ended.senders, QList<const void *>{details->paymentViewModel()});
    fillAddress(*form, u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"2501"_s, u"Biel"_s);
    type(form->secondAddressNameField(), u"Pia Rutschmann"_s);
    // Currency and reference are typed in small letters, and the stored values are expected in
    // capitals.
    type(form->currencyField(), u"eur"_s);
    type(form->referenceField(), u"rf18539007547034"_s);
    type(form->messageField(), u"Rechnung 4711"_s);
    // The reference shows in its groups once its editing has ended.
    EXPECT_EQ(form->referenceField()->text(), u"RF18 5390 0754 7034"_s);

    details->saveButton()->click();
    EXPECT_FALSE(details->isVisible());

    const QList<Payment *> payments = storedPayments(*fixture.context);
    // Asserted before first() is used, which must not be called on an empty list.
    ASSERT_EQ(payments.size(), 1);
    const PaymentViewModel stored(PaymentViewModel::Value::forPayment(payments.first()),
                                  *fixture.context);
    EXPECT_EQ(stored.type(), PaymentViewType::qr);
    EXPECT_EQ(stored.debitAccount(), other);
    EXPECT_EQ(stored.firstNumber().remove(u' '), u"CH9300762011623852957"_s);
    EXPECT_EQ(stored.amount(), *platform::Decimal::fromString(u"1250.50"_s));
    EXPECT_EQ(stored.currencyCode(), u"EUR"_s);
    // The creditor reference as the creditor issued it, not padded.
    EXPECT_EQ(stored.referenceNumber(), u"RF18539007547034"_s);
    EXPECT_EQ(stored.message(), u"Rechnung 4711"_s);
    EXPECT_EQ(stored.firstAddress()->name(), u"Robert Schneider AG"_s);
    EXPECT_EQ(stored.firstAddress()->street(), u"Rue du Lac"_s);
    EXPECT_EQ(stored.firstAddress()->postalCode(), u"2501"_s);
    EXPECT_EQ(stored.firstAddress()->city(), u"Biel"_s);
    EXPECT_EQ(stored.secondAddress()->name(), u"Pia Rutschmann"_s);
}

// Two histories are in play: the editor has its own for changes to the form, while this test gives
// the context a second one, standing for the document, in which the whole save is a single step
// under the title of a new payment.
TEST_F(PaymentDetails, ASavedPaymentIsOneStepOfTheDocumentNamedAfterIt)
{
    platform::UndoManager history;
    // Attached before the editor opens, so that the insertion of the payment and of its parts is
    // recorded.
    fixture.context->setUndoManager(&history);
    open(newPayment(PaymentViewType::qr));
    chooseAccount(other);
    typeCreditorAndAmount(u"CH9300762011623852957"_s, u"80"_s);
    fillAddress(*details->controller(), u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"2501"_s,
                u"Biel"_s);
    details->saveButton()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(storedPayments(*fixture.context).size(), 1);
    EXPECT_EQ(history.undoActionName(),
              LocalizedStrings::lookup(u"payment_details.title.payment.new"_s));
    ASSERT_TRUE(history.undo());
    EXPECT_TRUE(storedPayments(*fixture.context).isEmpty());
    EXPECT_EQ(history.redoActionName(),
              LocalizedStrings::lookup(u"payment_details.title.payment.new"_s));
    // The history is a local object and the context lives on in the fixture, so it is detached
    // before it goes out of scope.
    fixture.context->setUndoManager(nullptr);
}

// Covers how one message text is spread over three fields and put together again. "Erste", an
// empty line, "Dritte" and "Vierte" give the fields "Erste", nothing, and "Dritte" with "Vierte"
// behind a line break.
TEST_F(PaymentDetails, ANationalMessageKeepsItsFilledLinesAndOneUndoRestoresIt)
{
    auto *form = openForm<NationalPaymentTypeViewController>(PaymentViewType::national, debit);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = details->paymentViewModel();
    model->setMessage(u"Erste\n\nDritte\nVierte"_s);
    EXPECT_EQ(form->firstMessageField()->text(), u"Erste"_s);
    EXPECT_TRUE(form->secondMessageField()->text().isEmpty());
    // A fourth line stays, in the last field.
    EXPECT_EQ(form->thridMessageField()->text(), u"Dritte\nVierte"_s);

    // No line takes more than 34 characters.
    type(form->secondMessageField(), QString(40, u'x'));
    EXPECT_EQ(form->secondMessageField()->text().size(), 34);
    // Leaves the second field, which writes the message as one undo step. The third field now has
    // the focus, and when it is left in turn further down the message is written again.
    form->thridMessageField()->setFocus();
    EXPECT_EQ(model->message(), u"Erste\n"_s + QString(34, u'x') + u"\nDritte\nVierte"_s);

    // Undo has to reach the field as well as the model; otherwise the next edit would write the
    // undone line back.
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_EQ(model->message(), u"Erste\n\nDritte\nVierte"_s);
    EXPECT_TRUE(form->secondMessageField()->text().isEmpty());

    // Saving writes the national payment with its creditor and bank.
    typeCreditorAndAmount(u"CH9300762011623852957"_s, u"80"_s);
    fillAddress(*form, u"Muster AG"_s, u"Bahnhofstrasse 1"_s, u"3000"_s, u"Bern"_s);
    type(form->secondAddressNameField(), u"UBS"_s);
    type(form->secondAddressPostalCodeField(), u"8098"_s);
    type(form->secondAddressCityField(), u"Bern"_s);
    details->saveButton()->click();
    const QList<Payment *> payments = storedPayments(*fixture.context);
    ASSERT_EQ(payments.size(), 1);
    const PaymentViewModel stored(PaymentViewModel::Value::forPayment(payments.first()),
                                  *fixture.context);
    EXPECT_EQ(stored.type(), PaymentViewType::national);
    EXPECT_EQ(stored.secondAddress()->name(), u"UBS"_s);
    // Leaving the third line's field ended its editing: the filled lines only.
    EXPECT_EQ(stored.message(), u"Erste\nDritte\nVierte"_s);
}

// The first half checks that the bank is filled in from the clearing number in the IBAN, the
// second that a national payment is saved with the bank left empty when the number is not in the
// master data.
TEST_F(PaymentDetails, ANationalIBANBringsItsBankAndNeedsNoBankAddressBeside)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    ASSERT_NE(masterData, nullptr);
    platform::ManagedObject *bank = masterData->insertObject(u"BankRecord"_s);
    // The IBAN typed below, "CH93 0076 2011", holds the clearing number 00762, which finds this
    // row. The other, "CH56 0483 5012", holds 04835, for which no row is inserted here.
    bank->setValue(u"bcNo"_s, 762);
    bank->setValue(u"branchID"_s, 0);
    bank->setValue(u"bank"_s, u"Test Bank AG"_s);
    bank->setValue(u"zipCode"_s, u"8000"_s);
    bank->setValue(u"place"_s, u"Zürich"_s);
    bank->setValue(u"postalAddress"_s, u"Paradeplatz 8"_s);
    ASSERT_TRUE(masterData->save().has_value());

    // A known clearing number fills the empty bank.
    auto *form = openForm<NationalPaymentTypeViewController>(PaymentViewType::national, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"CH93 0076 2011 6238 5295 7"_s, u"80"_s);
    fillAddress(*form, u"Muster AG"_s, u"Bahnhofstrasse 1"_s, u"3000"_s, u"Bern"_s);
    // Ends the editing of the address, so the save below finds nothing half typed.
    form->firstMessageField()->setFocus();
    EXPECT_EQ(form->secondAddressNameField()->text(), u"Test Bank AG"_s);
    EXPECT_EQ(form->secondAddressCityField()->text(), u"Zürich"_s);
    details->saveButton()->click();
    QList<Payment *> payments = storedPayments(*fixture.context);
    ASSERT_EQ(payments.size(), 1);
    ASSERT_NE(payments.first()->creditorAgentAddress(), nullptr);
    EXPECT_EQ(payments.first()->creditorAgentAddress()->postalCode(), u"8000"_s);
    // The master data keeps street and number in one text, "Paradeplatz 8"; in the address the
    // street stands alone.
    EXPECT_EQ(payments.first()->creditorAgentAddress()->street(), u"Paradeplatz"_s);

    // One the master data does not know leaves the bank empty; the Swiss IBAN names the bank
    // by its clearing number, which the files carry, so nobody has to make up its address.
    form = openForm<NationalPaymentTypeViewController>(PaymentViewType::national, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"CH56 0483 5012 3456 7800 9"_s, u"80"_s);
    fillAddress(*form, u"Muster AG"_s, u"Bahnhofstrasse 1"_s, u"3000"_s, u"Bern"_s);
    EXPECT_TRUE(form->secondAddressNameField()->text().isEmpty());
    details->saveButton()->click();
    EXPECT_EQ(hintText(form->secondAddressNameField()), std::nullopt);
    EXPECT_EQ(hintText(form->secondAddressCityField()), std::nullopt);
    payments = storedPayments(*fixture.context);
    // Two payments are stored, so the second one was saved with no bank name and no mark on the
    // bank's fields.
    EXPECT_EQ(payments.size(), 2);
}

// Follows the marks through their whole life: set by a failed save, listed in a sheet, cleared
// while the user types, and still there for the field that has not been mended. The creditor's
// name stays empty to the end, so nothing is stored even after the other fields are right.
TEST_F(PaymentDetails, AnInvalidEntryShowsItsErrorsAndSavesNothing)
{
    open(newPayment(PaymentViewType::qr));
    PaymentMetadataViewController *metadata = details->metadataViewController();
    chooseAccount(debit);
    auto *form = dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller());
    ASSERT_NE(form, nullptr);
    // The last digit is wrong: the valid number typed further down ends in 2. The two digits of
    // the reference are far too few, so both fields fail for reasons of their own.
    type(metadata->creditorAccountField(), u"CH44 3199 9123 0008 8901 3"_s);
    type(form->referenceField(), u"12"_s);
    // The form shows once its window has had its turn, as before any click of the user's.
    QCoreApplication::processEvents();
    details->saveButton()->click();

    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(storedPayments(*fixture.context).isEmpty());
    // The account names the check it failed, in the debit-account editor's words.
    const std::optional<LocalizedMessage> ibanReason =
        IBANFormatter({u"CH"_s, u"LI"_s}).error(u"CH44 3199 9123 0008 8901 3"_s);
    ASSERT_TRUE(ibanReason.has_value());
    EXPECT_EQ(hintText(metadata->creditorAccountField()), ibanReason->text());
    EXPECT_EQ(hintText(dynamic_cast<ErrorDisplayable *>(metadata->amountField())),
              LocalizedStrings::lookup(u"create_payments.error.little_amount"_s));
    const QString referenceReason =
        LocalizedStrings::lookup(u"create_payments.error.orange.reference_invalid"_s);
    EXPECT_EQ(hintText(form->referenceField()), referenceReason);
    EXPECT_EQ(hintText(form->firstAddressNameField()),
              LocalizedStrings::lookup(u"create_payments.error.name"_s));
    EXPECT_EQ(hintText(metadata->debitAccountButton()), std::nullopt);
    // A sheet says which fields need attention and why, until the user turns it off.
    const auto sheets = details->findChildren<FieldsErrorViewController *>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.first()->isVisible());
    const auto *reasons = sheets.first()->findChild<QLabel *>(u"reasons"_s);
    ASSERT_NE(reasons, nullptr);
    EXPECT_TRUE(reasons->text().contains(referenceReason)) << reasons->text().toStdString();
    EXPECT_TRUE(reasons->text().contains(ibanReason->text())) << reasons->text().toStdString();
    // Ticks the box against showing the sheet again, which is remembered in the user defaults when
    // the sheet is accepted. The next failed save must then mark its fields without a sheet.
    sheets.first()->findChild<QCheckBox *>()->click();
    sheets.first()->accept();
    // Carries out pending deleteLater() requests at once, so a closed sheet is not found among the
    // children later on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The focus waits in the first marked field, where its reason shows.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return details->window()->focusWidget() == metadata->creditorAccountField();
    })) << (details->window()->focusWidget()
                ? details->window()->focusWidget()->metaObject()->className()
                : "none");

    // A mark goes as soon as the value is right, before any save.
    type(metadata->creditorAccountField(), u"CH44 3199 9123 0008 8901 2"_s);
    // These are the first 25 of the reference's 27 digits, so the mark has to stay. The "17" typed
    // next completes it, and the mark goes while the field still has the focus.
    type(form->referenceField(), u"2100000000031394714300090"_s);
    EXPECT_EQ(hintText(form->referenceField()), referenceReason) << "not yet right";
    QTest::keyClicks(form->referenceField(), u"17"_s);
    EXPECT_EQ(hintText(form->referenceField()), std::nullopt) << "right, and still in the field";
    form->firstAddressNameField()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hintText(metadata->creditorAccountField()); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !hintText(form->referenceField()).has_value(); }))
        << hintText(form->referenceField()).value_or(QString()).toStdString();
    EXPECT_EQ(hintText(form->firstAddressNameField()),
              LocalizedStrings::lookup(u"create_payments.error.name"_s));

    // Mended, the field loses its error at the next save.
    type(metadata->amountField(), u"10"_s);
    details->saveButton()->click();
    EXPECT_TRUE(details->findChildren<FieldsErrorViewController *>().isEmpty());
    // The setting is shared with the tests that follow; left in place, it would keep the sheet
    // from them too.
    platform::UserDefaults::standard().remove(FieldsErrorViewController::dontShowDefaultKey());
    EXPECT_EQ(hintText(dynamic_cast<ErrorDisplayable *>(metadata->amountField())), std::nullopt);
    EXPECT_TRUE(storedPayments(*fixture.context).isEmpty());
}

// The editor works on the values in its view model, and the stored payment changes only with a
// save. Both are compared here after typing, after a cancelled close and after a discarded one.
TEST_F(PaymentDetails, CancelLeavesTheStoredPaymentAsItWas)
{
    Payment *payment = Payment::insertNew(*fixture.context);
    payment->setDebitAccount(debit);
    payment->setRawViewType(qint32(PaymentViewType::qr));
    payment->setAmount(*platform::Decimal::fromString(u"5"_s));
    payment->setMessage(u"Alt"_s);
    // Saved before the editor opens, so that a context without changes at the end proves the
    // editor wrote nothing into it.
    ASSERT_TRUE(fixture.context->save().has_value());

    open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
    EXPECT_EQ(details->saveButton()->text(), LocalizedStrings::lookup(u"general.button.save"_s));
    EXPECT_FALSE(details->templateCheckboxButton()->isChecked());
    EXPECT_EQ(details->templateCheckboxButton()->text(),
              LocalizedStrings::lookup(u"payment_details.metadata.update_template_checkbox"_s));
    auto *form = dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->messageField()->text(), u"Alt"_s);
    type(form->messageField(), u"Neu"_s);
    type(details->metadataViewController()->amountField(), u"99"_s);
    // Ends the editing of the amount, the field typed into last, so that both changes are in the
    // model when the window is asked to close.
    form->firstAddressNameField()->setFocus();
    EXPECT_EQ(details->paymentViewModel()->message(), u"Neu"_s);

    // Closing with changes asks first: Cancel keeps the window and the typing.
    QList<PaymentDetailsViewController::CloseAnswer> answers = {
        PaymentDetailsViewController::CloseAnswer::cancel,
        PaymentDetailsViewController::CloseAnswer::discard};
    int asked = 0;
    // Answers in place of the question to the user, one prepared answer for each time it is asked.
    // The counter shows that neither way of closing skips it and that it is not put twice.
    details->setCloseQuestion([&](QWidget *) {
        ++asked;
        return answers.takeFirst();
    });
    details->cancelButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(details->paymentViewModel()->message(), u"Neu"_s);
    // Escape asks too; "Don't Save" closes and leaves the stored payment alone.
    QTest::keyClick(form->firstAddressNameField(), Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(payment->message(), u"Alt"_s);
    EXPECT_EQ(payment->amount(), *platform::Decimal::fromString(u"5"_s));
    EXPECT_FALSE(fixture.context->hasChanges());
}

// Type and execution date are set before the editor opens and must not count as changes of the
// user's. Once something has been typed, Cancel leads to the question, and the answer to save goes
// through the same checks and the same storing as the button.
TEST_F(PaymentDetails, AnUntouchedEditorClosesUnaskedAndSaveFromTheQuestionSaves)
{
    open(newPayment(PaymentViewType::qr));
    int asked = 0;
    details->setCloseQuestion([&](QWidget *) {
        ++asked;
        return PaymentDetailsViewController::CloseAnswer::save;
    });
    EXPECT_FALSE(details->hasUnsavedChanges());

    chooseAccount(debit);
    auto *form = dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller());
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"CH9300762011623852957"_s, u"12"_s);
    fillAddress(*form, u"Muster AG"_s, u"Weg 1"_s, u"3000"_s, u"Bern"_s);
    EXPECT_TRUE(details->hasUnsavedChanges());
    details->cancelButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(storedPayments(*fixture.context).size(), 1);
}

// Shows that the block sits in the save action and not only in the disabled button. The action is
// called directly, because a click on a disabled button would not arrive.
TEST_F(PaymentDetails, SaveDoesNothingWhileSubmitIsDisabled)
{
    auto *form = openForm<QRPaymentTypeViewCotroller>(PaymentViewType::qr, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"CH9300762011623852957"_s, u"12"_s);
    fillAddress(*form, u"Muster AG"_s, u"Weg 1"_s, u"3000"_s, u"Bern"_s);

    details->disableSubmit(2000ms);
    EXPECT_FALSE(details->saveButton()->isEnabled());
    details->saveAction();
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(storedPayments(*fixture.context).isEmpty());
    // Nothing was checked either.
    EXPECT_EQ(hintText(form->firstAddressNameField()), std::nullopt);

    // The spy is in place before the timer is started again. Starting it with 0 replaces the two
    // seconds, so the block ends with the next turn of the event loop.
    QSignalSpy over(details->submitTimer(), &QTimer::timeout);
    details->submitTimer()->start(0);
    ASSERT_TRUE(over.wait());
    EXPECT_TRUE(details->saveButton()->isEnabled());
    details->saveButton()->click();
    EXPECT_EQ(storedPayments(*fixture.context).size(), 1);
}

// Nothing has been entered yet, so the type changes without the question a filled form would
// bring. The form belongs to the type: the change and its undo each lead to another controller,
// which is therefore read anew both times.
TEST_F(PaymentDetails, ChangingTheTypeOfAnEmptyFormSwapsTheFormAndUndoSwapsItBack)
{
    open(newPayment(PaymentViewType::qr));
    QComboBox *types = details->metadataViewController()->typeButton();
    const int national =
        types->findText(LocalizedStrings::lookup(u"payment_details.metadata.types.national"_s));
    ASSERT_GE(national, 0);
    types->setCurrentIndex(national);
    // The type popup acts on activated, which a choice made in code has to send itself.
    Q_EMIT types->activated(national);
    EXPECT_EQ(details->paymentViewModel()->type(), PaymentViewType::national);
    EXPECT_NE(dynamic_cast<NationalPaymentTypeViewController *>(details->controller()), nullptr);

    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_EQ(details->paymentViewModel()->type(), PaymentViewType::qr);
    EXPECT_NE(dynamic_cast<QRPaymentTypeViewCotroller *>(details->controller()), nullptr);
    EXPECT_EQ(types->currentText(),
              LocalizedStrings::lookup(u"payment_details.metadata.types.qr"_s));
}

// Changes made elsewhere reach the editor when the context processes its pending changes, so a
// call to that follows each change. A new message leaves the window open; a payment no longer
// active, or deleted, closes it.
TEST_F(PaymentDetails, TheWindowClosesWhenItsPaymentIsTrashedOrDeletedElsewhere)
{
    Payment *payment = Payment::insertNew(*fixture.context);
    payment->setDebitAccount(debit);
    payment->setRawViewType(qint32(PaymentViewType::national));
    payment->setIsActive(true);
    ASSERT_TRUE(fixture.context->save().has_value());
    // Gets the insertion out of the way before the editor opens, so that what the editor hears of
    // later are the changes made below.
    fixture.context->processPendingChanges();

    open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
    payment->setMessage(u"Anders"_s);
    fixture.context->processPendingChanges();
    EXPECT_TRUE(details->isVisible());
    // This is what putting a payment into the trash amounts to here: the object still exists, in
    // contrast to the deletion below.
    payment->setIsActive(false);
    fixture.context->processPendingChanges();
    EXPECT_FALSE(details->isVisible());

    open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
    fixture.context->deleteObject(payment);
    fixture.context->processPendingChanges();
    EXPECT_FALSE(details->isVisible());
}

// One save with the box ticked stores two objects, the payment and a template. Message and
// creditor go into the template; the amount belongs to the single payment and is left out.
TEST_F(PaymentDetails, TheTemplateCheckboxMakesATemplateWithTheMessageButNotThePaymentData)
{
    auto *form = openForm<QRPaymentTypeViewCotroller>(PaymentViewType::qr, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"CH9300762011623852957"_s, u"12"_s);
    fillAddress(*form, u"Muster AG"_s, u"Weg 1"_s, u"3000"_s, u"Bern"_s);
    type(form->messageField(), u"Monatsmiete"_s);
    details->templateCheckboxButton()->setChecked(true);
    details->saveButton()->click();

    ASSERT_EQ(storedPayments(*fixture.context).size(), 1);
    const auto templates = fixture.context->fetch(PaymentTemplate::fetchRequest());
    ASSERT_TRUE(templates.has_value());
    ASSERT_EQ(templates->size(), 1);
    auto *made = dynamic_cast<PaymentTemplate *>(templates->first());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->message().value_or(QString()), u"Monatsmiete"_s);
    EXPECT_EQ(made->amount(), std::nullopt);
    // The creditor's address is optional, so a template without one gives no value and fails the
    // comparison instead of following a null pointer.
    EXPECT_EQ(made->creditorAddress() ? made->creditorAddress()->name() : std::nullopt,
              std::optional(u"Muster AG"_s));
}

// The position is kept in the user defaults under one name for the window, whatever it shows: a
// new payment closes it and a new template opens in the same place. The entry is removed before
// and after, so that neither an earlier run nor this one has a say in where a window opens.
TEST_F(PaymentDetails, TheWindowIsTitledAfterItsPaymentAndReopensWhereItWasClosed)
{
    platform::UserDefaults::standard().remove(PaymentDetailsWindowController::frameSaveName());
    auto first = std::make_unique<PaymentDetailsWindowController>();
    auto *content = dynamic_cast<PaymentDetailsViewController *>(first->contentViewController());
    ASSERT_NE(content, nullptr);
    // The payment is empty; without this the editor would check it as it appears.
    content->setShouldValidateWhenAppear(false);
    content->setPaymentViewModel(newPayment(PaymentViewType::qr));
    first->showWindow();
    EXPECT_EQ(first->windowTitle(),
              LocalizedStrings::lookup(u"payment_details.title.payment.new"_s));
    // Where the whole window fits on the (small, offscreen) screen.
    first->move(12, 145);
    // Taken with the window's frame, as it is compared below, and after the move, because the
    // place actually given may differ from the one asked for.
    const QPoint corner = first->frameGeometry().topLeft();
    first->close();

    auto second = std::make_unique<PaymentDetailsWindowController>();
    auto *edited = dynamic_cast<PaymentDetailsViewController *>(second->contentViewController());
    edited->setShouldValidateWhenAppear(false);
    edited->setPaymentViewModel(
        new PaymentViewModel(PaymentViewModel::Value::forTemplate(), *fixture.context));
    second->showWindow();
    EXPECT_EQ(second->windowTitle(),
              LocalizedStrings::lookup(u"payment_details.title.template.new"_s));
    EXPECT_EQ(second->frameGeometry().topLeft(), corner);
    second->close();
    platform::UserDefaults::standard().remove(PaymentDetailsWindowController::frameSaveName());
}

// The slip is paid to a postal account number in place of an IBAN. Its 27 digits are shown in
// groups, two digits and then five times five, once the field is left, and are compared in the
// store without the blanks.
TEST_F(PaymentDetails, AnOrangeSlipWithItsReferenceIsStored)
{
    auto *form = openForm<OrangePaymentTypeViewController>(PaymentViewType::orange, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"01-162-8"_s, u"10"_s);
    type(form->referenceField(), u"210000000003139471430009017"_s);
    form->firstAddressNameField()->setFocus();
    EXPECT_EQ(form->referenceField()->text(), u"21 00000 00003 13947 14300 09017"_s);
    // Asks whether the sign would be visible if the form were, so the answer does not depend on
    // the window itself being shown.
    EXPECT_FALSE(form->euroSignView()->isVisibleTo(form));
    // Written in mixed case, the currency must still count as euros. The form follows the model
    // here, with no popup involved.
    details->paymentViewModel()->setCurrencyCode(u"Eur"_s);
    EXPECT_TRUE(form->euroSignView()->isVisibleTo(form));
    details->paymentViewModel()->setCurrencyCode(u"CHF"_s);
    details->saveButton()->click();

    const QList<Payment *> payments = storedPayments(*fixture.context);
    ASSERT_EQ(payments.size(), 1);
    const PaymentViewModel stored(PaymentViewModel::Value::forPayment(payments.first()),
                                  *fixture.context);
    EXPECT_EQ(stored.type(), PaymentViewType::orange);
    EXPECT_EQ(stored.referenceNumber().remove(u' '), u"210000000003139471430009017"_s);
    EXPECT_EQ(stored.firstNumber(), u"01-162-8"_s);
}

// The format of the chosen account decides how long a line may be: 28 characters for raw format 2
// and 34 for raw format 1. In both cases 40 are typed, and the field drops those beyond its limit.
TEST_F(PaymentDetails, ARedSlipLimitsItsLinesByTheFormatAndKeepsATypedIBAN)
{
    other->setRawFormat(2);
    debit->setRawFormat(1);
    auto *form = openForm<RedPaymentTypeViewController>(PaymentViewType::red, other);
    ASSERT_NE(form, nullptr);
    type(form->messageField(0), QString(40, u'a'));
    EXPECT_EQ(form->messageField(0)->text().size(), 28);

    // Any text reaches the model as typed; the check comes with the save.
    type(form->ibanNumberField(), u"DE89370400440532013000"_s);
    // Leaves the IBAN field, so that its text is in the model. The first message line got there
    // earlier, when the IBAN field took the focus.
    form->messageField(1)->setFocus();
    EXPECT_EQ(details->paymentViewModel()->secondNumber().remove(u' '),
              u"DE89370400440532013000"_s);
    EXPECT_EQ(details->paymentViewModel()->message(), QString(28, u'a'));
    // The IBAN was the last field written, so it is what this undo takes back, from the model and
    // from the field.
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_TRUE(details->paymentViewModel()->secondNumber().isEmpty());
    EXPECT_TRUE(form->ibanNumberField()->text().isEmpty());

    chooseAccount(debit);
    // The earlier pointer belongs to the form for the other account, so the form is fetched again
    // before its limit is tried.
    form = dynamic_cast<RedPaymentTypeViewController *>(details->controller());
    ASSERT_NE(form, nullptr);
    type(form->messageField(0), QString(40, u'a'));
    EXPECT_EQ(form->messageField(0)->text().size(), 34);
}

// The address fields warn exactly where the writer of the account's format would refuse: a
// pain.001 file takes 70 characters of street and 35 of town, a DTA record of an orange slip 20
// on each line, where street and building number, postal code and town share one.
TEST_F(PaymentDetails, AddressLengthWarningsFollowTheWriterOfTheAccountsFormat)
{
    other->setRawFormat(2);
    debit->setRawFormat(1);
    // Counts warnings only. An error on the same field would come from a save and says nothing
    // about the length.
    const auto warned = [](const ErrorTextField *field) {
        return field->hint().has_value() && field->hint()->state == Hint::State::warning;
    };
    auto *form = openForm<PaymentTypeViewController>(PaymentViewType::orange, debit);
    ASSERT_NE(form, nullptr);
    // These are the longest values that pass, 70 and 35; the ones typed after them are one
    // character longer.
    type(form->firstAddressStreetField(), QString(70, u's'));
    type(form->firstAddressCityField(), QString(35, u't'));
    EXPECT_FALSE(warned(form->firstAddressStreetField()));
    EXPECT_FALSE(warned(form->firstAddressCityField()));
    type(form->firstAddressStreetField(), QString(71, u's'));
    type(form->firstAddressCityField(), QString(36, u't'));
    EXPECT_TRUE(warned(form->firstAddressStreetField()));
    EXPECT_TRUE(warned(form->firstAddressCityField()));
    // Counted as written: "Œ", which the banks do not take, goes to them as "OE".
    form->firstAddressCityField()->setText(QString(34, u't') + u"Œ"_s);
    EXPECT_TRUE(warned(form->firstAddressCityField()));

    chooseAccount(other);
    form = dynamic_cast<PaymentTypeViewController *>(details->controller());
    ASSERT_NE(form, nullptr);
    // A record line joins two fields with a blank. "Industriestrasse 12" takes 16 + 1 + 2 = 19 of
    // the 20 characters, and "8400 Winterthur" takes 15.
    type(form->firstAddressStreetField(), u"Industriestrasse"_s);
    type(form->firstAddressBuildingField(), u"12"_s);
    type(form->firstAddressPostalCodeField(), u"8400"_s);
    type(form->firstAddressCityField(), u"Winterthur"_s);
    EXPECT_FALSE(warned(form->firstAddressStreetField()));
    EXPECT_FALSE(warned(form->firstAddressCityField()));
    // Now "Industriestrasse 123a" needs 16 + 1 + 4 = 21 and "8400 Winterthur Seen 1" needs 4 + 1 +
    // 17 = 22, each more than 20. No single field is too long; the line they share is.
    type(form->firstAddressBuildingField(), u"123a"_s);
    type(form->firstAddressCityField(), u"Winterthur Seen 1"_s);
    EXPECT_TRUE(warned(form->firstAddressBuildingField()));
    EXPECT_TRUE(warned(form->firstAddressCityField()));
    // The warning says what the order step would: the field and the record's width.
    const QString said = hintText(form->firstAddressCityField()).value_or(QString());
    EXPECT_TRUE(said.contains(
        LocalizedStrings::lookup(u"master_data.payment_templates.table_header.city"_s)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"20"_s)) << said.toStdString();
}

// A payment to a Swiss IBAN goes into a TA 836, whose lines hold 35 characters: the form warns
// by the record the payment goes into, not by the narrowest of its form.
TEST_F(PaymentDetails, AddressLengthWarningsFollowTheRecordThePaymentGoesInto)
{
    // The same DTA account refused lines above 20 for an orange slip. On the QR form 35 characters
    // of a name must pass and 36 must not, so the limit has to come from the record and cannot be
    // a fixed one for the format.
    other->setRawFormat(2);
    auto *form = openForm<PaymentTypeViewController>(PaymentViewType::qr, other);
    ASSERT_NE(form, nullptr);
    type(form->firstAddressNameField(), QString(35, u'n'));
    EXPECT_EQ(hintText(form->firstAddressNameField()), std::nullopt);
    type(form->firstAddressNameField(), QString(36, u'n'));
    const QString said = hintText(form->firstAddressNameField()).value_or(QString());
    EXPECT_TRUE(said.contains(LocalizedStrings::lookup(u"debit_account.address.name"_s)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(u"35"_s)) << said.toStdString();
}

// Each case puts its lines into a form, sets the currency and compares whether the message field
// carries a warning. The lengths sit on either side of a limit, mostly with "Œ" as the letter that
// makes the written line longer than the typed one.
TEST_F(PaymentDetails, MessageLengthWarningFollowsTheWriterOfTheAccountsFormat)
{
    other->setRawFormat(2);
    debit->setRawFormat(1);
    const QString oe = u"\u0152"_s; // Written as "OE": one character typed, two in the file.
    const auto repeated = [](int count, char16_t c) { return QString(count, QChar(c)); };
    // The national lines have at most 34 typed characters and the red ones at most 28, so they fit
    // their fields. With 33 letters and one "Œ" the third national line is written with 35
    // characters and fits; with 32 and two it needs 36. Likewise 26 and one "Œ" fill the 28 of a
    // red line, while 25 and two need 29, which still fits a line of 30 in euros.
    const struct {
        PaymentViewType viewType;
        // Chooses the account: true takes the one that writes DTA files, false the one that writes
        // pain.001.
        bool dta;
        QStringList lines;
        bool warned;
        // The cases that leave this out are in francs. For a red slip the currency decides on the
        // record, so the same four lines are refused in francs and accepted in euros.
        QString currency = u"CHF"_s;
    } cases[] = {
        // pain.001 takes 140 characters of free text.
        {PaymentViewType::qr, false, {repeated(140, u'm')}, false},
        {PaymentViewType::qr, false, {repeated(141, u'm')}, true},
        // A payment to an IBAN: three lines of 35.
        {PaymentViewType::qr, true, {repeated(105, u'm')}, false},
        {PaymentViewType::qr, true, {repeated(106, u'm')}, true},
        {PaymentViewType::national,
         true,
         {repeated(34, u'a'), repeated(34, u'b'), repeated(33, u'c') + oe},
         false},
        {PaymentViewType::national,
         true,
         {repeated(34, u'a'), repeated(34, u'b'), repeated(32, u'c') + oe + oe},
         true},
        // A red slip in francs to a postal account: four lines of 28; a longer line goes on in
        // the next, which is refused only when no line is left.
        {PaymentViewType::red,
         true,
         {repeated(28, u'a'), repeated(28, u'b'), repeated(28, u'c'), repeated(26, u'd') + oe},
         false},
        {PaymentViewType::red,
         true,
         {repeated(28, u'a'), repeated(28, u'b'), repeated(28, u'c'), repeated(25, u'd') + oe + oe},
         true},
        {PaymentViewType::red,
         true,
         {repeated(28, u'a'), repeated(25, u'd') + oe + oe, repeated(28, u'c')},
         false},
        // In another currency it goes into a record of four lines of 30.
        {PaymentViewType::red,
         true,
         {repeated(28, u'a'), repeated(28, u'b'), repeated(28, u'c'), repeated(25, u'd') + oe + oe},
         false,
         u"EUR"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.viewType) << (c.dta ? " DTA " : " pain.001 ")
                                        << c.lines.join(u'|').toStdString());
        auto *form = openForm<PaymentTypeViewController>(c.viewType, c.dta ? other : debit);
        ASSERT_NE(form, nullptr);
        QList<QLineEdit *> fields;
        // The forms have different numbers of message fields and no common accessor for them, so
        // the list is put together by the class of the form. A form that none of the branches
        // knows leaves it empty and fails the assertion below.
        if (auto *qr = dynamic_cast<QRPaymentTypeViewCotroller *>(form))
            fields = {qr->messageField()};
        else if (auto *red = dynamic_cast<RedPaymentTypeViewController *>(form))
            fields = {red->messageField(0), red->messageField(1), red->messageField(2),
                      red->messageField(3)};
        else if (auto *national = dynamic_cast<NationalPaymentTypeViewController *>(form))
            fields = {national->firstMessageField(), national->secondMessageField(),
                      national->thridMessageField()};
        ASSERT_GE(fields.size(), c.lines.size());
        // Set directly, so that the field's own limit takes no part: the QR case has to get its
        // 141st character in.
        for (qsizetype line = 0; line < c.lines.size(); ++line)
            fields.at(line)->setText(c.lines.at(line));
        // Chosen after the text: the warning follows the record the currency leads to.
        form->paymentViewModel()->setCurrencyCode(c.currency);
        // Each form names the field that carries the warning for the message as a whole, which
        // need not be the field with the longest line.
        const ErrorTextField *warning = form->messageWarningField();
        ASSERT_NE(warning, nullptr);
        const auto hint = warning->hint();
        EXPECT_EQ(hint.has_value() && hint->state == Hint::State::warning, c.warned);
        // Said as the order step says it: the field by its label, and what the file takes.
        if (c.warned && hint) {
            EXPECT_TRUE(hint->text.contains(LocalizedStrings::lookup(u"create_payments.message"_s)))
                << hint->text.toStdString();
            // The number in the text is the limit of the line or of the whole message, depending
            // on the format: 140 for pain.001, 35 or 28 for the DTA records of these cases.
            EXPECT_TRUE(hint->text.contains(c.dta ? u"35"_s : u"140"_s) ||
                        hint->text.contains(u"28"_s))
                << hint->text.toStdString();
        }
    }
}

// The message is held to the record the payment will be written in, and rechecked when what
// decides the record changes: the account of an international payment, the final beneficiary of
// a red slip.
TEST_F(PaymentDetails, MessageLengthWarningFollowsTheRecordThePaymentGoesInto)
{
    // Both halves stay within DTA and change just what selects the record, first one way and then
    // back, so that a warning which appears but does not go away again would also fail.
    other->setRawFormat(2);
    const auto warned = [](const ErrorTextField *field) {
        return field->hint().has_value() && field->hint()->state == Hint::State::warning;
    };
    // "Œ" goes to the bank as "OE": lines of 31, 30 and 31 characters. Three lines of 35 (a
    // TA 836, to an IBAN) keep them; four of 30 (a TA 830, to another account) do not.
    auto *international =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, other);
    ASSERT_NE(international, nullptr);
    PaymentViewModel *model = international->paymentViewModel();
    // Set in the model rather than typed. The form has to follow the model's changes for the
    // warning to be recomputed.
    model->setFirstNumber(u"DE89370400440532013000"_s);
    international->messageField(0)->setText(QString(29, u'a') + u"\u0152"_s);
    international->messageField(1)->setText(QString(30, u'b'));
    international->messageField(2)->setText(QString(29, u'c') + u"\u0152"_s);
    EXPECT_FALSE(warned(international->messageWarningField()));
    // A plain account number is no IBAN and leads to the record with lines of 30. The first and
    // the third line, with 31 characters each as written, no longer fit.
    model->setFirstNumber(u"1234567890"_s);
    EXPECT_TRUE(warned(international->messageWarningField()));
    model->setFirstNumber(u"DE89370400440532013000"_s);
    EXPECT_FALSE(warned(international->messageWarningField()));

    // A red slip in francs to a postal account takes four lines of 28 (TA 827); with a final
    // beneficiary it goes into a TA 836 of three lines.
    auto *red = openForm<RedPaymentTypeViewController>(PaymentViewType::red, other);
    ASSERT_NE(red, nullptr);
    // Fills the four lines to their last character. That makes 112 characters, more than the 105
    // that three lines of 35 can hold, so the move to the other record has to bring the warning.
    for (int line = 0; line < 4; ++line)
        red->messageField(line)->setText(QString(28, QChar(u'a' + line)));
    EXPECT_FALSE(warned(red->messageWarningField()));
    // The name reaches the model when the field is left.
    type(red->secondAddressNameField(), u"Erika Muster"_s);
    red->secondAddressCityField()->setFocus();
    EXPECT_TRUE(warned(red->messageWarningField()));
    red->secondAddressNameField()->setFocus();
    red->secondAddressNameField()->selectAll();
    // The name is deleted with a key, because typing an empty text would send none and leave the
    // name standing.
    QTest::keyClick(red->secondAddressNameField(), Qt::Key_Delete);
    red->secondAddressCityField()->setFocus();
    // Makes sure that the beneficiary is really gone from the model; otherwise the check below
    // would judge the wrong case.
    ASSERT_TRUE(red->paymentViewModel()->secondAddress()->name().isEmpty());
    EXPECT_FALSE(warned(red->messageWarningField()));
}

// A stored line longer than its field is shown whole and survives an edit of another line; the
// message warning is what tells the user.
TEST_F(PaymentDetails, StoredMessageLinesAreNeitherCutNorLostByAnEditOfAnotherLine)
{
    // Longer than the 34 characters these forms let the user type with this account. It can only
    // come from the model, as a stored or imported text does.
    const QString longLine = QString(40, u'a');
    auto *red = openForm<RedPaymentTypeViewController>(PaymentViewType::red, debit);
    ASSERT_NE(red, nullptr);
    red->paymentViewModel()->setMessage(longLine + u"\nsecond"_s);
    EXPECT_EQ(red->messageField(0)->text(), longLine);
    type(red->messageField(1), u"2"_s);
    // Leaving the field makes the form write the message from its fields, and that is the moment
    // at which the long first line could be cut.
    red->messageField(2)->setFocus();
    EXPECT_TRUE(red->paymentViewModel()->message().startsWith(longLine + u"\n"_s));
    // Without this the test would also pass if the edit of the second line had never reached the
    // model.
    EXPECT_NE(red->paymentViewModel()->message(), longLine + u"\nsecond"_s);

    auto *national = openForm<NationalPaymentTypeViewController>(PaymentViewType::national, debit);
    ASSERT_NE(national, nullptr);
    national->paymentViewModel()->setMessage(longLine + u"\nsecond"_s);
    EXPECT_EQ(national->firstMessageField()->text(), longLine);
    type(national->secondMessageField(), u"2"_s);
    national->thridMessageField()->setFocus();
    EXPECT_TRUE(national->paymentViewModel()->message().startsWith(longLine + u"\n"_s));
}

// A message stored with more lines than the form has fields (from an import or a template) keeps
// them all: the last field holds the rest, line breaks shown as blanks, and an edit of another
// line saves them back unchanged. Where the bank file takes fewer lines the message warning says
// so, and the order refuses the payment until the message is shortened.
TEST_F(PaymentDetails, AMessageOfMoreLinesThanTheFormHasKeepsThemAllWhenALineIsEdited)
{
    // The warning depends on this: the six lines exceed the four or three of the DTA records,
    // while pain.001 counts the text as a whole, here 47 characters with the line breaks.
    other->setRawFormat(2);
    const QString tail = u"Zeile 4\nZeile 5\nZeile 6"_s;
    const QString stored = u"Zeile 1\nZeile 2\nZeile 3\n"_s + tail;
    // Each form comes once from the DTA account and once from the other. The number of fields is
    // stated as well, so that a field list put together wrongly shows up before the contents are
    // compared.
    const struct {
        const char *what;
        PaymentViewType viewType;
        PaymentKind kind;
        const char *account;
        DebitAccount *from;
        int fields;
        bool warned;
    } cases[] = {
        {"red slip, DTA", PaymentViewType::red, PaymentKind::is1, "01-162-8", other, 4, true},
        {"red slip, pain.001", PaymentViewType::red, PaymentKind::is1, "01-162-8", debit, 4, false},
        {"national, DTA", PaymentViewType::national, PaymentKind::iban, "CH9300762011623852957",
         other, 3, true},
        {"national, pain.001", PaymentViewType::national, PaymentKind::iban,
         "CH9300762011623852957", debit, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Payment *payment = Payment::insertNew(*fixture.context);
        payment->setDebitAccount(c.from);
        payment->setRawViewType(qint32(c.viewType));
        payment->setRawType(qint32(c.kind));
        payment->setCurrency(u"CHF"_s);
        payment->setAmount(*platform::Decimal::fromString(u"50"_s));
        payment->setExecutionDate(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        payment->setCreditorAccountID(QString::fromUtf8(c.account));
        Address *creditor = Address::insertNew(*fixture.context);
        creditor->setName(u"Verein Alpenrose"_s);
        creditor->setPostalCode(u"3800"_s);
        creditor->setCity(u"Interlaken"_s);
        payment->setCreditorAddress(creditor);
        // The national form shows the bank as its second address, so this payment is given one to
        // be complete enough to save.
        if (c.viewType == PaymentViewType::national) {
            Address *bank = Address::insertNew(*fixture.context);
            bank->setName(u"UBS"_s);
            bank->setPostalCode(u"8098"_s);
            bank->setCity(u"Zürich"_s);
            payment->setCreditorAgentAddress(bank);
        }
        payment->setMessage(stored);
        ASSERT_TRUE(fixture.context->save().has_value());

        open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
        auto *form = dynamic_cast<PaymentTypeViewController *>(details->controller());
        ASSERT_NE(form, nullptr);
        QList<QLineEdit *> fields;
        if (auto *red = dynamic_cast<RedPaymentTypeViewController *>(form))
            fields = {red->messageField(0), red->messageField(1), red->messageField(2),
                      red->messageField(3)};
        else if (auto *national = dynamic_cast<NationalPaymentTypeViewController *>(form))
            fields = {national->firstMessageField(), national->secondMessageField(),
                      national->thridMessageField()};
        ASSERT_EQ(fields.size(), c.fields);
        // Every stored line is in a field: the last one holds the rest.
        QStringList shown;
        for (const QLineEdit *field : std::as_const(fields))
            shown.append(field->text());
        // Joining the fields with line breaks gives back the stored text exactly, so the last
        // field must hold real line breaks and not the blanks it displays.
        EXPECT_EQ(shown.join(u'\n'), stored);
        EXPECT_TRUE(fields.constLast()->text().endsWith(u"Zeile 6"_s));
        const auto hint = form->messageWarningField()->hint();
        EXPECT_EQ(hint.has_value() && hint->state == Hint::State::warning, c.warned);

        // Replaces the first line and leaves the field; the lines that were not touched have to
        // come out of the save as they went in. The DTA cases are saved too: a message with too
        // many lines is a warning in the form, not a refusal.
        type(fields.at(0), u"Rechnung 17"_s);
        fields.at(1)->setFocus();
        details->saveButton()->click();
        // Read from the payment of this case, because the payments of the earlier cases are still
        // in the store.
        EXPECT_EQ(payment->message(), u"Rechnung 17\nZeile 2\nZeile 3\n"_s + tail);
        details.reset();
    }
}

// The forms with message lines write them alike: an edited line is one undo step of the form,
// and undo and redo show the message in that form's fields.
TEST_F(PaymentDetails, AnEditedMessageLineIsOneUndoStepOfEveryFormWithLines)
{
    for (const PaymentViewType viewType :
         {PaymentViewType::national, PaymentViewType::red, PaymentViewType::international}) {
        SCOPED_TRACE(int(viewType));
        // Opens each form from the same account, so the type is the one thing that differs between
        // the rounds.
        auto *form = openForm<PaymentTypeViewController>(viewType, debit);
        ASSERT_NE(form, nullptr);
        QList<QLineEdit *> fields;
        // Two fields are enough: one to edit and one to take the focus. They are picked by the
        // class of the form, as the forms have no common way to reach their lines.
        if (auto *red = dynamic_cast<RedPaymentTypeViewController *>(form))
            fields = {red->messageField(0), red->messageField(1)};
        else if (auto *national = dynamic_cast<NationalPaymentTypeViewController *>(form))
            fields = {national->firstMessageField(), national->secondMessageField()};
        else if (auto *international = dynamic_cast<InternationalPaymentViewController *>(form))
            fields = {international->messageField(0), international->messageField(1)};
        ASSERT_EQ(fields.size(), 2);
        PaymentViewModel *model = form->paymentViewModel();
        // Set in the model without a field being edited, which gives the undo below the text it
        // must return to.
        model->setMessage(u"Erste\nZweite"_s);

        type(fields.at(1), u"Neu"_s);
        // Ends the editing, with which the changed line becomes an undo step. Until then the new
        // text is only in the field.
        fields.at(0)->setFocus();
        EXPECT_EQ(model->message(), u"Erste\nNeu"_s);
        ASSERT_TRUE(details->undoManager()->undo());
        EXPECT_EQ(model->message(), u"Erste\nZweite"_s);
        EXPECT_EQ(fields.at(1)->text(), u"Zweite"_s);
        // Redo must fill the field again as well as the model, or the next edit would write the
        // older line.
        ASSERT_TRUE(details->undoManager()->redo());
        EXPECT_EQ(model->message(), u"Erste\nNeu"_s);
        EXPECT_EQ(fields.at(1)->text(), u"Neu"_s);
        details.reset();
    }
}

// The last field holds more than a line may take, and it can still be shortened: only an edit
// that makes a line longer than the limit is refused, and nothing is cut.
TEST_F(PaymentDetails, AMessageFieldHoldingMoreThanALineCanBeShortenedButNotLengthened)
{
    auto *form = openForm<NationalPaymentTypeViewController>(PaymentViewType::national, debit);
    ASSERT_NE(form, nullptr);
    const QString longLine = QString(40, u'a');
    // Four lines for three fields: the last one holds 40 letters, a line break and "letzte". Its
    // first line is already over the limit of 34 before a key is pressed.
    form->paymentViewModel()->setMessage(u"1\n2\n"_s + longLine + u"\nletzte"_s);
    QLineEdit *last = form->thridMessageField();
    ASSERT_EQ(last->text(), longLine + u"\nletzte"_s);
    last->setFocus();
    last->end(false);
    // Takes the final "e" away. The first line is still too long afterwards, so the limit may not
    // simply be applied to the result of an edit.
    QTest::keyClick(last, Qt::Key_Backspace);
    EXPECT_EQ(last->text(), longLine + u"\nletzt"_s);
    last->home(false);
    // A letter at the start would bring the first line from 40 to 41 characters. It is refused as
    // a whole, and no other letter is dropped to make room.
    QTest::keyClicks(last, u"b"_s);
    EXPECT_EQ(last->text(), longLine + u"\nletzt"_s);
    form->firstMessageField()->setFocus();
    EXPECT_EQ(form->paymentViewModel()->message(), u"1\n2\n"_s + longLine + u"\nletzt"_s);
}

// DTA records keep the start of the accounting text only (9 characters in a TA 836, 30 in a
// TA 827): the field says so, counted as the record counts, with the date variables expanded.
TEST_F(PaymentDetails, AccountingTextWarnsWhenTheDTARecordKeepsOnlyItsStart)
{
    other->setRawFormat(2);
    debit->setRawFormat(1);
    // Asks for the field anew with each call, because opening another form replaces the controller
    // behind details.
    const auto hintOf = [this] {
        return details->metadataViewController()->accountingTextField()->hint();
    };
    // The text that is expected wherever the record has room for 9 characters of it. It names that
    // number, so a warning for another record would not match.
    const QString shortened =
        LocalizedStrings::formatInt(u"payment_details.metadata.accounting_text_shortened"_s, 9);

    auto *form = openForm<PaymentTypeViewController>(PaymentViewType::national, other);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = form->paymentViewModel();
    model->setAccountingText(u"Löhne"_s);
    EXPECT_EQ(hintOf(), std::nullopt);
    // "${MONTH}" is written "02/2025": 13 characters.
    model->setAccountingText(u"Löhne ${MONTH}"_s);
    ASSERT_TRUE(hintOf().has_value());
    EXPECT_EQ(hintOf()->state, Hint::State::warning);
    EXPECT_EQ(hintOf()->text, shortened);
    // pain.001 files carry no accounting text to the bank.
    chooseAccount(debit);
    EXPECT_EQ(hintOf(), std::nullopt);

    form = openForm<PaymentTypeViewController>(PaymentViewType::red, other);
    ASSERT_NE(form, nullptr);
    form->paymentViewModel()->setAccountingText(u"Löhne ${MONTH}"_s);
    // The same 13 characters are within the 30 of the record for a red slip, so the same text
    // draws no warning here.
    EXPECT_EQ(hintOf(), std::nullopt);
    // With a final beneficiary the slip goes into a TA 836.
    type(form->secondAddressNameField(), u"Erika Muster"_s);
    // The beneficiary's name gets into the model when its field is left, and only then does the
    // payment belong to the other record.
    form->secondAddressCityField()->setFocus();
    ASSERT_TRUE(hintOf().has_value());
    EXPECT_EQ(hintOf()->text, shortened);
}

// Covers what the popup does when an account is added while the editor is open, and that a
// template has no account to choose.
TEST_F(PaymentDetails, TheAccountPopupFollowsTheStoreAndHasNoChoiceForTemplates)
{
    open(newPayment(PaymentViewType::qr));
    chooseAccount(other);
    ErrorPopUpButton *popup = details->metadataViewController()->debitAccountButton();
    ASSERT_EQ(popup->count(), 2);
    DebitAccount *added = fixture.account(u"Alpha"_s, u"CH5604835012345678009"_s);
    // The account has to be finished and active to be offered. The popup takes it up when the
    // context processes its changes, without a save.
    added->setIsDone(true);
    added->setIsActive(true);
    fixture.context->processPendingChanges();
    ASSERT_EQ(popup->count(), 3);
    // "Alpha" sorts first and moves the chosen account down by one. The selection must follow the
    // account and not its former index.
    EXPECT_EQ(popup->itemText(0), u"Alpha"_s);
    EXPECT_EQ(popup->currentText(), u"Lohnkonto"_s);
    EXPECT_EQ(details->paymentViewModel()->debitAccount(), other);

    open(new PaymentViewModel(PaymentViewModel::Value::forTemplate(), *fixture.context));
    popup = details->metadataViewController()->debitAccountButton();
    // A template shows a single fixed text in place of an account. It has no account, and that
    // must not be marked as an error.
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->currentText(),
              LocalizedStrings::lookup(u"payment_details.metadata.automatic_number"_s));
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_EQ(details->paymentViewModel()->debitAccount(), nullptr);
    EXPECT_EQ(hintText(popup), std::nullopt);
    EXPECT_TRUE(details->metadataViewController()->titleField()->isVisibleTo(details.get()));
    EXPECT_FALSE(details->templateCheckboxButton()->isVisibleTo(details.get()));
}

// Uses two accounts that a name cannot tell apart, and a currency code, to show that undo puts
// back the value itself and not merely something displayed alike.
TEST_F(PaymentDetails, UndoRestoresTheVeryAccountAndCurrencyChosenBefore)
{
    // Two accounts of one name: the choice and its undo go by the account, not by its name.
    DebitAccount *twin = fixture.account(u"Lohnkonto"_s, u"CH9300762011623852957"_s);
    twin->setIsDone(true);
    twin->setIsActive(true);
    PaymentViewModel *model = newPayment(PaymentViewType::national);
    model->setCurrencyCode(u"USD"_s);
    open(model);
    ErrorPopUpButton *accounts = details->metadataViewController()->debitAccountButton();
    // Entries of the same name stand next to each other, and the search finds the first, so the
    // twin is at the next index.
    const int first = accounts->findText(u"Lohnkonto"_s);
    ASSERT_GE(first, 0);
    accounts->setCurrentIndex(first + 1);
    Q_EMIT accounts->activated(first + 1);
    DebitAccount *chosen = model->debitAccount();
    // Which of the two comes first is not fixed, so either is accepted; what counts is that undo
    // returns to this one.
    ASSERT_TRUE(chosen == other || chosen == twin);
    accounts->setCurrentIndex(first);
    Q_EMIT accounts->activated(first);
    EXPECT_NE(model->debitAccount(), chosen);
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_EQ(model->debitAccount(), chosen);
    EXPECT_EQ(accounts->currentIndex(), first + 1);

    // The currency comes back by its code.
    ErrorPopUpButton *currencies = details->metadataViewController()->currencyButton();
    EXPECT_EQ(currencies->currentText(), u"USD"_s);
    const int euro = currencies->findText(u"EUR"_s);
    currencies->setCurrentIndex(euro);
    Q_EMIT currencies->activated(euro);
    // The model was given dollars before the editor opened. That currency is not the popup's first
    // entry, so an undo that only went back to the start of the list would show.
    EXPECT_EQ(model->currencyCode(), u"EUR"_s);
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_EQ(model->currencyCode(), u"USD"_s);
    EXPECT_EQ(currencies->currentText(), u"USD"_s);
}

// The question is asked after the popup has already moved. A no therefore has to put the popup
// back as well as leave the model alone; a yes changes the type and empties the creditor account.
TEST_F(PaymentDetails, ChangingTheTypeOfAFilledFormAsksFirst)
{
    open(newPayment(PaymentViewType::qr));
    PaymentViewModel *model = details->paymentViewModel();
    model->setFirstNumber(u"CH9300762011623852957"_s);
    QComboBox *types = details->metadataViewController()->typeButton();
    const int national =
        types->findText(LocalizedStrings::lookup(u"payment_details.metadata.types.national"_s));
    const auto choose = [&] {
        types->setCurrentIndex(national);
        Q_EMIT types->activated(national);
        // The alert does not hold the call up, so it can be looked for as soon as the signal has
        // been sent.
        auto *alert = details->findChild<QMessageBox *>();
        EXPECT_NE(alert, nullptr);
        return alert;
    };

    // Goes by the role of the button, so neither its label nor the order in which the platform
    // places the buttons matters. A box that lacks the role is reported instead of leaving the
    // test waiting.
    const auto press = [](QMessageBox *alert, QMessageBox::ButtonRole role) {
        for (QAbstractButton *button : alert->buttons()) {
            if (alert->buttonRole(button) == role)
                return button->click();
        }
        ADD_FAILURE() << "no button of the role";
    };

    QMessageBox *alert = choose();
    ASSERT_NE(alert, nullptr);
    press(alert, QMessageBox::RejectRole);
    // Removes the answered alert, so that the search in the second round finds the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->type(), PaymentViewType::qr);
    EXPECT_EQ(types->currentText(),
              LocalizedStrings::lookup(u"payment_details.metadata.types.qr"_s));
    EXPECT_EQ(model->firstNumber(), u"CH9300762011623852957"_s);

    alert = choose();
    ASSERT_NE(alert, nullptr);
    press(alert, QMessageBox::AcceptRole);
    EXPECT_EQ(model->type(), PaymentViewType::national);
    EXPECT_TRUE(model->firstNumber().isEmpty());
    EXPECT_NE(dynamic_cast<NationalPaymentTypeViewController *>(details->controller()), nullptr);
}

// An inactive account is normally no choice for a payment. One in the archive must go on showing
// the account it was paid from, and the popup is disabled, so nothing can be changed and nothing
// is marked.
TEST_F(PaymentDetails, AnArchivedPaymentKeepsItsAccountEvenAnInactiveOne)
{
    Payment *payment = Payment::insertNew(*fixture.context);
    payment->setDebitAccount(other);
    payment->setRawViewType(qint32(PaymentViewType::qr));
    payment->setInArchive(true);
    other->setIsActive(false);
    ASSERT_TRUE(fixture.context->save().has_value());

    open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
    ErrorPopUpButton *popup = details->metadataViewController()->debitAccountButton();
    EXPECT_EQ(popup->currentText(), u"Lohnkonto"_s);
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_EQ(details->paymentViewModel()->debitAccount(), other);
    EXPECT_EQ(hintText(popup), std::nullopt);
}

// The IBAN has correct check digits and is refused for its bank alone: no master data row is added
// for clearing number 762. That check runs beside the window, so the click on save returns first
// and the mark follows later.
TEST_F(PaymentDetails, ARedSlipsIBANIsCheckedWithoutHoldingTheWindow)
{
    auto *form = openForm<RedPaymentTypeViewController>(PaymentViewType::red, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"01-162-8"_s, u"10"_s);
    fillAddress(*form, u"Post AG"_s, u"Weg 1"_s, u"3000"_s, u"Bern"_s);
    type(form->secondAddressNameField(), u"Pia Rutschmann"_s);
    type(form->secondAddressPostalCodeField(), u"3000"_s);
    type(form->secondAddressCityField(), u"Bern"_s);
    // No bank of the master data has its clearing number.
    type(form->ibanNumberField(), u"ch9300762011623852957"_s);
    EXPECT_EQ(form->ibanNumberField()->text(), u"CH93 0076 2011 6238 5295 7"_s);
    details->saveButton()->click();
    // Waits for the result of the check. Looking at the window or the store before it has come
    // would prove nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ibanNumberField()->hint().has_value(); }));
    EXPECT_EQ(hintText(form->ibanNumberField()),
              LocalizedStrings::lookup(u"debit_account.account_number.is_invalid"_s));
    EXPECT_TRUE(details->isVisible());
    EXPECT_TRUE(storedPayments(*fixture.context).isEmpty());
}

// The list of currencies belongs to the type of the payment. A currency that the type does not
// allow is replaced as the editor opens, and the missing message box shows that the user is not
// asked about it.
TEST_F(PaymentDetails, TheCurrencyPopupOffersWhatThePaymentTypeAllows)
{
    PaymentViewModel *model = newPayment(PaymentViewType::qr);
    // Dollars are not allowed for a QR bill, so francs, the first entry of its list, take their
    // place.
    model->setCurrencyCode(u"usd"_s);
    open(model);
    ErrorPopUpButton *currencies = details->metadataViewController()->currencyButton();
    // A QR bill is paid in francs or euros; a type's own rule replaces the currency silently.
    ASSERT_EQ(currencies->count(), 2);
    EXPECT_EQ(currencies->itemText(0), u"CHF"_s);
    EXPECT_EQ(currencies->itemText(1), u"EUR"_s);
    EXPECT_EQ(model->currencyCode(), u"CHF"_s);
    EXPECT_EQ(currencies->currentText(), u"CHF"_s);
    EXPECT_EQ(details->window()->findChild<QMessageBox *>(), nullptr);

    // A national payment from an account of another bank than the postal bank may use any
    // common currency.
    QComboBox *types = details->metadataViewController()->typeButton();
    const int national =
        types->findText(LocalizedStrings::lookup(u"payment_details.metadata.types.national"_s));
    types->setCurrentIndex(national);
    Q_EMIT types->activated(national);
    // The long list still begins with francs and euros; dollars have to come after these two. The
    // currency stays in francs, because the new type allows them as well.
    EXPECT_GT(currencies->count(), 100);
    EXPECT_EQ(currencies->itemText(1), u"EUR"_s);
    EXPECT_GE(currencies->findText(u"USD"_s), 2);
    EXPECT_EQ(model->currencyCode(), u"CHF"_s);
}

// Each language writes a date in its own order, and the same day has to come out of both.
TEST_F(PaymentDetails, TheExecutionDateIsTypedKeyByKeyInEachLanguage)
{
    // A default-constructed QLocale is a copy of the current default, which is put back after the
    // loop.
    const QLocale previous;
    for (const char *name : {"de_CH", "en_US"}) {
        // Set before the editor opens, because the date field is made under the locale then in
        // force.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        open(newPayment(PaymentViewType::qr));
        ErrorDatePicker *picker = details->metadataViewController()->executionDatePicker();
        test::typeDate(picker, QDate(2025, 2, 24));
        EXPECT_EQ(details->paymentViewModel()->executionDate().date(), QDate(2025, 2, 24)) << name;
        EXPECT_EQ(picker->date(), QDate(2025, 2, 24)) << name;
    }
    QLocale::setDefault(previous);
}

// A whole date typed in one go is that date wherever the cursor stood; one that is no day, or
// that the rules do not save, keeps the window open with the field named, as any other field.
TEST_F(PaymentDetails, AWholeDateTypedAnywhereInTheDateIsThatDateOrIsRefusedAtSave)
{
    // The day is the 31st of February. The text is expected to repeat the digits as they were
    // typed, because there is no date that could be shown for them.
    const QString noDay =
        LocalizedStrings::formatValue(u"date_field.no_such_date"_s, u"31022025"_s);
    const QString weekend = LocalizedStrings::lookup(u"create_payments.error.weekend_date"_s);
    const struct {
        const char *how;
        // Where the cursor is put in "03.02.2025": a click before that character, or the
        // cursor moved there from the keyboard.
        int position;
        bool byClick;
        const char16_t *keys;
        // Without a value the save must be refused, and the last column then holds the reason. 8
        // February 2025 is a Saturday, so it is a real day that the rules turn down; 10 February
        // is a Monday.
        std::optional<QDate> saved;
        QString refusal;
    } cases[] = {
        {"digits into the month", 4, true, u"10022025", QDate(2025, 2, 10), {}},
        {"digits into the year", 8, false, u"10022025", QDate(2025, 2, 10), {}},
        {"dotted into the month", 4, true, u"10.02.2025", QDate(2025, 2, 10), {}},
        {"dotted into the year", 9, true, u"10.02.2025", QDate(2025, 2, 10), {}},
        {"no such day", 4, true, u"31022025", std::nullopt, noDay},
        {"a Saturday", 4, true, u"08022025", std::nullopt, weekend},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        open(newPayment(PaymentViewType::qr));
        typeCreditorAndAmount(u"CH9300762011623852957"_s, u"80"_s);
        fillAddress(*details->controller(), u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"2501"_s,
                    u"Biel"_s);
        ErrorDatePicker *picker = details->metadataViewController()->executionDatePicker();
        QLineEdit *editor = picker->findChild<QLineEdit *>();
        ASSERT_EQ(editor->text(), u"03.02.2025"_s);
        if (c.byClick) {
            test::clickBefore(editor, c.position);
        } else {
            picker->setFocus();
            editor->setCursorPosition(c.position);
        }
        // The click goes to the line edit inside, but the focus is the picker's, so the keys are
        // sent there.
        ASSERT_EQ(QApplication::focusWidget(), picker);
        QTest::keyClicks(picker, QString::fromUtf16(c.keys));
        // Saves with the picker still in use: the typed date has to be taken over without the
        // field being left first.
        details->saveButton()->click();
        const QList<Payment *> stored = storedPayments(*fixture.context);
        if (c.saved) {
            ASSERT_EQ(stored.size(), 1);
            EXPECT_EQ(platform::calendarDay(*stored.first()->executionDate()), *c.saved);
            EXPECT_FALSE(details->isVisible());
            // The next case expects exactly one payment again, so this one is taken away.
            fixture.context->deleteObject(stored.first());
            continue;
        }
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_TRUE(details->isVisible());
        EXPECT_EQ(hintText(picker), c.refusal);
        // The hint is on the picker; this list is what the sheet prints. Both must give the same
        // reason, and the list must call the field by its label.
        const auto marked = FieldsErrorViewController::markedFields(details->window());
        const auto named =
            std::find_if(marked.cbegin(), marked.cend(),
                         [picker](const auto &entry) { return entry.control == picker; });
        ASSERT_NE(named, marked.cend());
        EXPECT_EQ(named->name,
                  LocalizedStrings::lookup(u"payment_details.metadata.execution_date"_s));
        EXPECT_EQ(named->reason, c.refusal);
    }
}

// A day reads alike in the lists (the user's medium date), the files (pain.001's ISO day, the
// DTA's "yyMMdd") and the editor, in the zone the program runs in: the store gives moments back
// in UTC, whose own day is the day before for a start of day east of Greenwich.
TEST_F(PaymentDetails, TheEditorShowsAndKeepsTheDayTheListsAndTheFilesShowInEveryZone)
{
    // Compares three ways of writing the stored moment with the day that is meant: as the lists
    // show it, as pain.001 writes it and as a DTA record does, for example 2025-02-04 and 250204.
    const auto expectSameDay = [](const QDateTime &stored, QDate day) {
        EXPECT_EQ(mediumDateFormatter().string(stored), mediumDateFormatter().string(day));
        EXPECT_EQ(isoDateFormatter().string(stored), day.toString(u"yyyy-MM-dd"_s));
        EXPECT_EQ(dtaDateText(stored), day.toString(u"yyMMdd"_s));
    };
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    for (const char *zone : test::dayTestZones) {
        SCOPED_TRACE(zone);
        // Holds for one round of the loop. The payment, the editor and the settings of that round
        // are made after it, so that they are all reckoned in this zone.
        const test::ScopedTimeZone inZone(zone);
        // A payment of the CSV import, kept as the start of its day where the user is.
        Payment *payment = Payment::insertNew(*fixture.context);
        payment->setDebitAccount(debit);
        payment->setRawViewType(qint32(PaymentViewType::qr));
        // One hour east of Greenwich this moment is 3 February, 23:00 in UTC. Code that took the
        // day from the UTC value would show the 3rd.
        payment->setExecutionDate(platform::startOfCalendarDay(QDate(2025, 2, 4)));
        ASSERT_TRUE(fixture.context->save().has_value());
        expectSameDay(*payment->executionDate(), QDate(2025, 2, 4));
        open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
        // Kept in use after the change of account below: the picker belongs to the part of the
        // editor that stays when the form is replaced.
        ErrorDatePicker *picker = details->metadataViewController()->executionDatePicker();
        EXPECT_EQ(picker->date(), QDate(2025, 2, 4));

        // The day the user picks is the day kept, written and offered to the next payment, also
        // after the settings were read afresh, as at the next start.
        chooseAccount(other);
        typeCreditorAndAmount(u"CH9300762011623852957"_s, u"80"_s);
        fillAddress(*details->controller(), u"Robert Schneider AG"_s, u"Rue du Lac"_s, u"2501"_s,
                    u"Biel"_s);
        test::typeDate(picker, QDate(2025, 2, 5));
        details->saveButton()->click();
        ASSERT_FALSE(details->isVisible());
        expectSameDay(*payment->executionDate(), QDate(2025, 2, 5));
        // Writes the settings to their file, so that a second object reading that file sees what a
        // new start of the program would see.
        ASSERT_TRUE(defaults.synchronize().has_value());
        const platform::UserDefaults reread(defaults.fileName());
        const auto remembered = reread.value<QDateTime>(newPaymentDefaultKeys::lastExecutionDate);
        ASSERT_TRUE(remembered.has_value());
        expectSameDay(*remembered, QDate(2025, 2, 5));
        // Made without the helper newPayment(), which sets a date of its own and would hide the
        // remembered one.
        open(new PaymentViewModel(PaymentViewModel::Value::forPayment(), *fixture.context));
        EXPECT_EQ(details->metadataViewController()->executionDatePicker()->date(),
                  QDate(2025, 2, 5));

        // Days kept by earlier versions open on the day the list has always shown them.
        for (const QDateTime &earlier : {QDateTime(QDate(2025, 2, 4), QTime(0, 0), Qt::UTC),
                                         QDateTime(QDate(2025, 2, 3), QTime(23, 0), Qt::UTC)}) {
            // Which day such a moment falls on depends on the zone: 23:00 on the 3rd in UTC is the
            // 4th further east. The expected day is therefore the one the picker shows, and the
            // lists and files have to agree with it.
            payment->setExecutionDate(earlier);
            ASSERT_TRUE(fixture.context->save().has_value());
            open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment),
                                      *fixture.context));
            expectSameDay(*payment->executionDate(),
                          details->metadataViewController()->executionDatePicker()->date());
        }
        // Clears the payment and the remembered date, so that the next zone does not start with
        // values written in this one.
        fixture.context->deleteObject(payment);
        ASSERT_TRUE(fixture.context->save().has_value());
        defaults.remove(newPaymentDefaultKeys::lastExecutionDate);
    }
}

// The master data limits how far ahead a bank takes a date, here to 5 days. A date beyond that is
// a warning that comes and goes with the model's date, without a save.
TEST_F(PaymentDetails, AnExecutionDateBeyondWhatTheBankTakesIsWarnedOf)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    ASSERT_NE(masterData, nullptr);
    platform::ManagedObject *setting = masterData->insertObject(u"ConfigurationEntity"_s);
    setting->setValue(u"name"_s, u"executionDateValidity"_s);
    setting->setValue(u"defaultValue"_s, QVariant::fromValue(platform::Decimal(5)));
    ASSERT_TRUE(masterData->save().has_value());

    PaymentViewModel *model = newPayment(PaymentViewType::qr);
    open(model);
    ErrorDatePicker *picker = details->metadataViewController()->executionDatePicker();
    EXPECT_EQ(hintText(picker), std::nullopt);
    model->setExecutionDate(QDateTime(QDate(2025, 2, 10), QTime(0, 0)));
    // The whole hint is compared, its state as well as its text, since an error with the same
    // words would be wrong here.
    const Hint warning{Hint::State::warning,
                       LocalizedStrings::formatInt(u"payments_details.bank_allowed_days"_s, 5)};
    EXPECT_EQ(picker->hint(), warning);
    // A failed check keeps the warning beside its errors.
    details->validateFields();
    EXPECT_EQ(picker->hint(), warning);
    model->setExecutionDate(QDateTime(QDate(2025, 2, 4), QTime(0, 0)));
    EXPECT_EQ(hintText(picker), std::nullopt);
}

// 9 February 2025 is a Sunday. Choosing it warns at once, and the check of the form turns the
// warning into an error with the same text. The Monday after it clears the mark straight away,
// without another check.
TEST_F(PaymentDetails, ASundayIsWarnedOfAsAWeekendAsItIsChosenAndRefusedAsOne)
{
    open(newPayment(PaymentViewType::qr));
    ErrorDatePicker *picker = details->metadataViewController()->executionDatePicker();
    const QString weekend = LocalizedStrings::lookup(u"create_payments.error.weekend_date"_s);
    picker->setDate(QDate(2025, 2, 9));
    EXPECT_EQ(picker->hint(), (Hint{Hint::State::warning, weekend}));
    details->validateFields();
    EXPECT_EQ(picker->hint(), (Hint{Hint::State::error, weekend}));
    picker->setDate(QDate(2025, 2, 10));
    EXPECT_EQ(picker->hint(), std::nullopt);
}

// Compares a drawn pixel with the palette, so the frame follows the colours of the style in use
// and is not tied to a fixed value.
TEST_F(PaymentDetails, TheOrangeSlipsReferenceFrameIsDrawnAsLightlyAsTheFields)
{
    auto *form = openForm<OrangePaymentTypeViewController>(PaymentViewType::orange, debit);
    ASSERT_NE(form, nullptr);
    auto *frame = form->findChild<ReferenceNumberBorder *>();
    ASSERT_NE(frame, nullptr);
    // Gives the window its turn to lay itself out, as the frame's final size decides where its
    // edge is.
    QCoreApplication::processEvents();
    const QImage drawn = frame->grab().toImage();
    // The frame's bottom edge, 5 points in from the side and the bottom.
    const QColor edge = drawn.pixelColor(frame->width() / 2, frame->height() - 5);
    EXPECT_NE(edge.rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(edge.rgb(), frame->palette().color(QPalette::Mid).rgb()) << edge.name().toStdString();
}

// The currency comes with the country of the IBAN, and only when that country changes. A currency
// the user chooses after that is kept when the same number is typed again in another spelling.
TEST_F(PaymentDetails, AForeignIBANTypedByHandBringsItsCurrencyAsAScannedOneDoes)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    ASSERT_NE(masterData, nullptr);
    // Makes Germany a SEPA country. The code is in small letters, while the IBAN below begins with
    // capitals; the two have to match all the same.
    masterData->insertObject(u"SEPACountry"_s)->setValue(u"iban"_s, u"de"_s);
    ASSERT_TRUE(masterData->save().has_value());
    debit->setRawFormat(1);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, debit);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = details->paymentViewModel();
    ErrorPopUpButton *currency = details->metadataViewController()->currencyButton();
    const auto choose = [currency](const QString &code) {
        const int index = currency->findText(code);
        ASSERT_GE(index, 0);
        currency->setCurrentIndex(index);
        Q_EMIT currency->activated(index);
    };
    // Francs are chosen first so that the change to euros can be seen; a new payment of this type
    // already starts in euros.
    choose(u"CHF"_s);
    ASSERT_EQ(model->currencyCode(), u"CHF"_s);

    typeCreditorAndAmount(u"DE89370400440532013000"_s, u"300"_s);
    EXPECT_EQ(model->currencyCode(), u"EUR"_s);
    EXPECT_EQ(currency->currentText(), u"EUR"_s);

    // Francs chosen afterwards for the same country stay.
    choose(u"CHF"_s);
    typeCreditorAndAmount(u"DE89 3704 0044 0532 0130 00"_s, u"300"_s);
    EXPECT_EQ(model->currencyCode(), u"CHF"_s);
}

// Goes through the two ways of naming the creditor's bank, then completes the payment by BIC and
// stores it. The creditor's own country is left out at first, to show that it is asked for and not
// taken from the IBAN.
TEST_F(PaymentDetails, AnInternationalPaymentByBICIsStoredAndItsIBANNamesTheCountry)
{
    debit->setRawFormat(1);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, debit);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = details->paymentViewModel();
    EXPECT_EQ(model->currencyCode(), u"EUR"_s);
    EXPECT_TRUE(form->isUrgentCheckbox()->isEnabled());
    // A pain.001 account has the full choice of fees, and urgency with it. The tests for a DTA
    // account and for a PostFinance account see less of this.
    EXPECT_EQ(form->popupButton()->count(), 3);

    // In bank-identification mode the IBAN's country becomes the bank's.
    form->identificationPopUp()->setCurrentIndex(1);
    Q_EMIT form->identificationPopUp()->activated(1);
    ASSERT_FALSE(model->isCreditorAgentIDIsBIC());
    typeCreditorAndAmount(u"DE89370400440532013000"_s, u"300"_s);
    // The country was read from the "DE" of the IBAN when the account field was left for the
    // amount.
    EXPECT_EQ(model->countryCode(), u"DE"_s);
    EXPECT_TRUE(form->secondAddressNameField()->isVisibleTo(form));
    EXPECT_TRUE(form->secondAddressTitle()->isVisibleTo(form));

    // By BIC the bank's address goes with its heading, and one undo brings the mode back.
    form->identificationPopUp()->setCurrentIndex(0);
    Q_EMIT form->identificationPopUp()->activated(0);
    EXPECT_TRUE(model->isCreditorAgentIDIsBIC());
    EXPECT_FALSE(form->secondAddressNameField()->isVisibleTo(form));
    EXPECT_FALSE(form->secondAddressTitle()->isVisibleTo(form));
    EXPECT_EQ(form->bicTitleField()->text(),
              LocalizedStrings::lookup(u"create_payments.international.bic"_s));
    // The mode is changed through the popup, so it is a step in the editor's history like any
    // other field.
    ASSERT_TRUE(details->undoManager()->undo());
    EXPECT_FALSE(model->isCreditorAgentIDIsBIC());
    // A German bank is identified by its Bankleitzahl, which the popup names.
    EXPECT_EQ(form->identificationPopUp()->currentText(),
              u"Bankleitzahl ("_s + regionName(u"DE"_s) + u')');
    ASSERT_TRUE(details->undoManager()->redo());
    EXPECT_TRUE(model->isCreditorAgentIDIsBIC());

    // Twelve characters are typed. A BIC has at most eleven, so the "9" is dropped, and the
    // letters are turned into capitals.
    type(form->bicField(), u"deutdeffxxx9"_s);
    EXPECT_EQ(form->bicField()->text(), u"DEUTDEFFXXX"_s);
    type(form->firstAddressNameField(), u"Muster GmbH"_s);
    type(form->firstAddressCityField(), u"Berlin"_s);
    type(form->messageField(0), u"Rechnung 12"_s);
    // The creditor's country is not the debit account's, nor the bank's: it is asked for.
    EXPECT_EQ(form->creditorCountryPopup()->currentIndex(), -1);
    // The missing country is the one thing that stops this save; once it has been chosen the next
    // save succeeds.
    details->saveButton()->click();
    EXPECT_TRUE(storedPayments(*fixture.context).isEmpty());
    EXPECT_EQ(hintText(form->creditorCountryPopup()),
              LocalizedStrings::lookup(u"create_payments.error.choose_country"_s));
    form->creditorCountryPopup()->setCurrentIndex(
        form->creditorCountryPopup()->findText(regionName(u"DE"_s)));
    Q_EMIT form->creditorCountryPopup()->activated(form->creditorCountryPopup()->currentIndex());
    details->saveButton()->click();

    const QList<Payment *> payments = storedPayments(*fixture.context);
    ASSERT_EQ(payments.size(), 1);
    const PaymentViewModel stored(PaymentViewModel::Value::forPayment(payments.first()),
                                  *fixture.context);
    EXPECT_EQ(stored.type(), PaymentViewType::international);
    EXPECT_TRUE(stored.isCreditorAgentIDIsBIC());
    EXPECT_EQ(stored.creditorAgentID(), u"DEUTDEFFXXX"_s);
    EXPECT_EQ(stored.firstNumber().remove(u' '), u"DE89370400440532013000"_s);
    EXPECT_EQ(stored.currencyCode(), u"EUR"_s);
    EXPECT_EQ(stored.message(), u"Rechnung 12"_s);
    EXPECT_EQ(stored.firstAddress()->name(), u"Muster GmbH"_s);
    EXPECT_EQ(stored.creditorCountryCode(), u"DE"_s);
}

// The national clearing systems are chosen by name, which makes the bank's country theirs; a
// number typed as invoices print it is shown, and stored, in its system's form.
TEST_F(PaymentDetails, ANationalBankNumberIsChosenByItsSystemsName)
{
    debit->setRawFormat(1);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, debit);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = details->paymentViewModel();
    QComboBox *identification = form->identificationPopUp();
    // The first two entries are the BIC and the general bank number, so a named system has to come
    // after them. The search takes the start of the text, and what follows the name in the popup
    // does not matter.
    const int aba = identification->findText(u"ABA routing number"_s, Qt::MatchStartsWith);
    ASSERT_GE(aba, 2);
    identification->setCurrentIndex(aba);
    Q_EMIT identification->activated(aba);
    EXPECT_FALSE(model->isCreditorAgentIDIsBIC());
    EXPECT_EQ(model->countryCode(), u"US"_s);
    EXPECT_EQ(form->bicTitleField()->text(), u"ABA routing number"_s);
    EXPECT_TRUE(form->secondAddressNameField()->isVisibleTo(form));

    // One undo brings the BIC back.
    ASSERT_TRUE(details->undoManager()->undo());
    // The choice had set two things, the way of identification and the country. One undo has to
    // lead back to the first entry.
    EXPECT_EQ(identification->currentIndex(), 0);
    EXPECT_TRUE(model->isCreditorAgentIDIsBIC());

    // An IFSC typed in small letters is shown, once typed, as the file writes it.
    const int ifsc = identification->findText(u"IFSC"_s, Qt::MatchStartsWith);
    ASSERT_GE(ifsc, 2);
    identification->setCurrentIndex(ifsc);
    Q_EMIT identification->activated(ifsc);
    EXPECT_EQ(model->countryCode(), u"IN"_s);
    type(form->bicField(), u"sbin0001234"_s);
    // No other field takes the focus here, so the end of the editing is signalled by hand.
    Q_EMIT form->bicField()->editingFinished();
    EXPECT_EQ(model->creditorAgentID(), u"SBIN0001234"_s);
    EXPECT_EQ(form->bicField()->text(), u"SBIN0001234"_s);

    // The country popups offer only the countries a bank file takes.
    for (QComboBox *popup : {form->creditorCountryPopup(), form->creditorAgentCountryPopup()}) {
        // These codes name regions that are known to locale data but are not countries of ISO
        // 3166-1. Spain, checked below, shows that the search itself works.
        for (const QString &region : {u"IC"_s, u"EA"_s, u"DG"_s})
            EXPECT_EQ(popup->findText(regionName(region)), -1) << region.toStdString();
        EXPECT_GE(popup->findText(regionName(u"ES"_s)), 0);
    }
}

// The country popups list the countries in the order of the user's language: Ägypten and
// Österreich with the A and the O, Égypte and États-Unis with the E, not after the Z.
TEST_F(PaymentDetails, TheCountryPopupsFollowTheUsersLanguage)
{
    const QLocale previous;
    // Pairs of country codes of which the first must stand before the second. In German "Ägypten"
    // comes before "Albanien", because Ä sorts as A and g comes before l; in French "Égypte" comes
    // before "Finlande". A comparison by character code would put both behind the Z.
    const struct {
        const char *locale;
        QList<std::pair<const char16_t *, const char16_t *>> before;
    } languages[] = {
        {"de_CH", {{u"EG", u"AL"}, {u"AX", u"AL"}, {u"AT", u"PK"}}},
        {"fr_CH", {{u"EG", u"FI"}, {u"US", u"FI"}, {u"AE", u"FI"}}},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.locale);
        // Set before the form is opened, so that its popups are filled and sorted in this
        // language. The names looked up below are made under the same locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(language.locale)));
        auto *form =
            openForm<InternationalPaymentViewController>(PaymentViewType::international, other);
        ASSERT_NE(form, nullptr);
        for (QComboBox *popup : {form->creditorCountryPopup(), form->creditorAgentCountryPopup()}) {
            for (const auto &[first, second] : language.before) {
                const int early = popup->findText(regionName(QString::fromUtf16(first)));
                EXPECT_GE(early, 0) << QString::fromUtf16(first).toStdString();
                // A second country that is missing gives -1 and fails here too, so a pair cannot
                // pass without both of its entries.
                EXPECT_LT(early, popup->findText(regionName(QString::fromUtf16(second))))
                    << QString::fromUtf16(first).toStdString();
            }
            EXPECT_TRUE(popup->itemText(popup->count() - 1).startsWith(u'Z'))
                << popup->itemText(popup->count() - 1).toStdString();
        }
    }
    QLocale::setDefault(previous);
}

// A payment abroad to a Swiss IBAN names its bank by the IBAN in any currency: it is saved
// without a BIC and without the bank's name.
TEST_F(PaymentDetails, ADollarPaymentToASwissIBANNeedsNoBankName)
{
    debit->setRawFormat(1);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, debit);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = details->paymentViewModel();
    // Set before and again after the account is typed: entering an IBAN can bring a currency of
    // its own, as it does for a German one, and the payment has to be in dollars when it is saved.
    model->setCurrencyCode(u"USD"_s);
    typeCreditorAndAmount(u"CH93 0076 2011 6238 5295 7"_s, u"300"_s);
    model->setCurrencyCode(u"USD"_s);
    type(form->firstAddressNameField(), u"Muster AG"_s);
    type(form->firstAddressCityField(), u"Basel"_s);
    // The creditor's country is the remaining field this type asks for. The bank is left without
    // BIC and name on purpose.
    form->setCreditorCountry(u"CH"_s, true);
    details->saveButton()->click();
    QCoreApplication::processEvents();
    const QList<Payment *> payments = storedPayments(*fixture.context);
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments.first()->currency(), u"USD"_s);
    // A payment that is stored but not finished would not do: it has to count as complete without
    // the bank's name.
    EXPECT_TRUE(payments.first()->isDone());
}

// A SEPA payment goes with shared charges whatever was chosen: the fee popup says so where the
// choice is another, and the payment stays SEPA.
TEST_F(PaymentDetails, ASEPAPaymentSaysItsChargesAreShared)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    ASSERT_NE(masterData, nullptr);
    // Without this row a payment to Germany in euros would not count as SEPA, and the label would
    // have something else to say.
    masterData->insertObject(u"SEPACountry"_s)->setValue(u"iban"_s, u"de"_s);
    ASSERT_TRUE(masterData->save().has_value());
    debit->setRawFormat(1);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, debit);
    ASSERT_NE(form, nullptr);
    details->paymentViewModel()->setCurrencyCode(u"EUR"_s);
    details->paymentViewModel()->setFirstNumber(u"DE89370400440532013000"_s);
    auto *fees = dynamic_cast<ErrorPopUpButton *>(form->popupButton());
    ASSERT_NE(fees, nullptr);
    const QString complies = LocalizedStrings::lookup(u"payment_details.metadata.sepa.complies"_s);
    // Tries each entry of the popup. The label has to stay the same throughout, and the hint has
    // to be there exactly when the chosen fees are not the shared ones.
    for (int index = 0; index < form->popupButton()->count(); ++index) {
        SCOPED_TRACE(index);
        form->setFee(index, true);
        EXPECT_EQ(form->sepaLabel()->text(), complies);
        const bool shared = details->paymentViewModel()->fee() == rawValue(ChargeBearer::shar);
        EXPECT_EQ(fees->hint().has_value(), !shared);
        if (!shared) {
            EXPECT_EQ(fees->hint()->text, LocalizedStrings::lookup(u"international.fees_sepa"_s));
        }
    }
}

// Every line of the error sheet says whose field it is.
TEST_F(PaymentDetails, TheErrorSheetNamesEachFieldsParty)
{
    debit->setRawFormat(1);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, debit);
    ASSERT_NE(form, nullptr);
    // A payment in dollars to Britain with the bank named by its address needs the names of
    // creditor and bank and the bank's city. None of them is typed, so three fields are marked,
    // two of which have the same label.
    details->paymentViewModel()->setCurrencyCode(u"USD"_s);
    form->identificationPopUp()->setCurrentIndex(1);
    Q_EMIT form->identificationPopUp()->activated(1);
    typeCreditorAndAmount(u"GB29NWBK60161331926819"_s, u"300"_s);
    details->saveButton()->click();
    QStringList names;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The condition is evaluated again and again until it holds, so the list is emptied first;
        // otherwise the names of several rounds would add up to three.
        names.clear();
        for (const auto &marked : FieldsErrorViewController::markedFields(details->window()))
            names.append(marked.name);
        return names.size() >= 3;
    }));
    // Builds the expected name from the same template the program uses, so that the order of party
    // and field may differ between languages.
    const auto named = [](const char16_t *party, const char16_t *field) {
        return LocalizedStrings::lookup(u"payments.export.field_of_party"_s)
            .replace(u"${PARTY}"_s, LocalizedStrings::lookup(QString::fromUtf16(party)))
            .replace(u"${FIELD}"_s, LocalizedStrings::lookup(QString::fromUtf16(field)));
    };
    EXPECT_TRUE(names.contains(named(u"import_csv.party.creditor", u"debit_account.address.name")))
        << names.join(u" | "_s).toStdString();
    EXPECT_TRUE(names.contains(named(u"import_csv.party.bank", u"debit_account.address.name")))
        << names.join(u" | "_s).toStdString();
    EXPECT_TRUE(names.contains(
        named(u"import_csv.party.bank", u"master_data.payment_templates.table_header.city")))
        << names.join(u" | "_s).toStdString();
    for (const QString &name : std::as_const(names))
        EXPECT_FALSE(name.isEmpty());
}

// Each line of the error sheet names its field once: a reason that names a field itself (the
// country a form without a country field marks at the postal code) stands without the control's
// name before it.
TEST_F(PaymentDetails, TheErrorSheetNamesEachFieldOnce)
{
    auto *form = openForm<NationalPaymentTypeViewController>(PaymentViewType::national, debit);
    ASSERT_NE(form, nullptr);
    typeCreditorAndAmount(u"CH56 0483 5012 3456 7800 9"_s, u"80"_s);
    // A Swiss postal code has four digits, and "10115" belongs to a place abroad. The form has no
    // field for a country, so the mark for it is put on the postal code.
    fillAddress(*form, u"Muster GmbH"_s, u"Lindenallee 7"_s, u"10115"_s, u"Berlin"_s);
    QCoreApplication::processEvents();
    details->saveButton()->click();

    const std::optional<QString> country = hintText(form->firstAddressPostalCodeField());
    // The text itself is not fixed here, because master data can change what it says; the lines
    // below are built from whatever it is.
    ASSERT_TRUE(country.has_value());
    const auto sheets = details->findChildren<FieldsErrorViewController *>();
    ASSERT_EQ(sheets.size(), 1);
    const auto *reasons = sheets.first()->findChild<QLabel *>(u"reasons"_s);
    ASSERT_NE(reasons, nullptr);
    const QStringList lines = reasons->text().split(u'\n');
    // The mark names the field itself where it says whose country is missing.
    const QString creditor = LocalizedStrings::lookup(u"import_csv.party.creditor"_s) + u": "_s;
    const QString postalCode = form->firstAddressPostalCodeField()->accessibleName();
    // Two forms of the line are right: the reason alone, if it already begins with the party, or
    // the control's name, a colon and the reason.
    EXPECT_TRUE(lines.contains(country->startsWith(creditor)
                                   ? u"• "_s + *country
                                   : u"• "_s + postalCode + u": "_s + *country))
        << reasons->text().toStdString();
    // A line that put the control's full name before a reason with the same party would contain it
    // twice.
    for (const QString &line : lines)
        EXPECT_LE(line.count(creditor), 1) << line.toStdString();
    sheets.first()->accept();
}

// The refusal of a payment stored as SEPA says what to do in the program; done so, the payment
// can be ordered: saved again in its form, a Turkish account at a German bank goes as a payment
// abroad, and a bank named by an address without its country is given its country.
TEST_F(PaymentDetails, AStoredSEPAPaymentsRefusalTellsAWayThatWorks)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    ASSERT_NE(masterData, nullptr);
    // Both countries get a format, so that both IBANs are valid: 22 characters for Germany and 26
    // for Turkey. Only Germany becomes a SEPA country below, which makes the Turkish account the
    // one that cannot be paid as SEPA.
    for (const auto &[country, format] :
         {std::pair{u"DE"_s, u"DE2!n8!n10!n"_s}, std::pair{u"TR"_s, u"TR2!n5!n1!n16!c"_s}}) {
        platform::ManagedObject *row = masterData->insertObject(u"IBANFormat"_s);
        row->setValue(u"countryCode"_s, country);
        row->setValue(u"format"_s, format);
    }
    platform::ManagedObject *germany = masterData->insertObject(u"SEPACountry"_s);
    germany->setValue(u"iban"_s, u"DE"_s);
    germany->setValue(u"bic"_s, u"DE"_s);
    ASSERT_TRUE(masterData->save().has_value());
    debit->setRawFormat(1);

    // Writes the SEPA kind straight into the payment, which the form would not do for these
    // values. With byBIC the bank is named by its code, otherwise by an address that has a name
    // and a city but no country.
    const auto stored = [&](const QString &iban, bool byBIC) {
        Payment *payment = Payment::insertNew(*fixture.context);
        payment->setDebitAccount(debit);
        payment->setRawType(rawValue(PaymentKind::foreignSEPA));
        payment->setRawViewType(rawValue(PaymentViewType::international));
        payment->setCurrency(u"EUR"_s);
        payment->setAmount(platform::Decimal(250));
        payment->setExecutionDate(QDateTime(QDate(2025, 2, 3), QTime(0, 0)));
        payment->setCreditorAccountID(iban);
        payment->setIsCreditorAgentBIC(byBIC);
        Address *creditor = Address::insertNew(*fixture.context);
        creditor->setName(u"Deniz Ticaret"_s);
        creditor->setStreet(u"Lindenallee"_s);
        creditor->setBuildingNo(u"7"_s);
        creditor->setPostalCode(u"50667"_s);
        creditor->setCity(u"Köln"_s);
        creditor->setCountryCode(u"DE"_s);
        payment->setCreditorAddress(creditor);
        if (byBIC) {
            payment->setCreditorAgentID(u"DEUTDEFFXXX"_s);
        } else {
            Address *bank = Address::insertNew(*fixture.context);
            bank->setName(u"Deutsche Bank"_s);
            bank->setCity(u"Frankfurt am Main"_s);
            payment->setCreditorAgentAddress(bank);
        }
        return payment;
    };
    // Picks out the refusals that concern SEPA, so that the comparison is not disturbed by another
    // reason the payment may have.
    const auto sepaRefusals = [](const Payment &payment) {
        const PaymentOrderability judged =
            PaymentOrderability::judge(payment, ExternalDataIBANFormatsProvider::shared());
        QStringList texts;
        for (const auto &refusal : judged.refusals()) {
            if (refusal.reason == PaymentOrderability::Reason::notInSEPA)
                texts.append(describePaymentOrderabilityRefusal(refusal));
        }
        return texts;
    };
    // Used in failure messages only: when a payment that should be orderable is not, the output
    // lists the reasons.
    const auto everyRefusal = [](const Payment &payment) {
        const PaymentOrderability judged =
            PaymentOrderability::judge(payment, ExternalDataIBANFormatsProvider::shared());
        QStringList texts;
        for (const auto &refusal : judged.refusals())
            texts.append(describePaymentOrderabilityRefusal(refusal));
        return texts.join(u" | "_s).toStdString();
    };

    {
        SCOPED_TRACE("a Turkish account at a German bank");
        Payment *payment = stored(u"TR330006100519786457841326"_s, true);
        // Exactly one text is expected, and it names Turkey, the country of the account. The
        // German bank is no reason to refuse.
        EXPECT_EQ(sepaRefusals(*payment),
                  QStringList{LocalizedStrings::lookup(u"payments.export.reason.not_sepa"_s)
                                  .replace(u"${VALUE}"_s, regionName(u"TR"_s))});
        // "Open the payment and save it again."
        open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
        details->saveButton()->click();
        // The kind is worked out again at the save. The stored SEPA becomes an ordinary payment
        // abroad although nothing in the form was changed.
        EXPECT_EQ(payment->kind(), PaymentKind::foreign);
        EXPECT_TRUE(PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared())
                        .isOrderable())
            << everyRefusal(*payment);
        EXPECT_TRUE(payment->isDone());
    }
    {
        SCOPED_TRACE("a bank named by an address without its country");
        Payment *payment = stored(u"DE89370400440532013000"_s, false);
        EXPECT_EQ(sepaRefusals(*payment), QStringList{LocalizedStrings::lookup(
                                              u"payments.export.reason.sepa_bank_country"_s)});
        // "Open the payment and give the bank's country."
        open(new PaymentViewModel(PaymentViewModel::Value::forPayment(payment), *fixture.context));
        auto *form = dynamic_cast<InternationalPaymentViewController *>(details->controller());
        ASSERT_NE(form, nullptr);
        QComboBox *bankCountry = form->creditorAgentCountryPopup();
        // The popup belongs to the bank's address and is shown because this payment names its bank
        // that way.
        ASSERT_TRUE(bankCountry->isVisibleTo(form));
        const int index = bankCountry->findText(regionName(u"DE"_s));
        ASSERT_GE(index, 0);
        bankCountry->setCurrentIndex(index);
        Q_EMIT bankCountry->activated(index);
        details->saveButton()->click();
        // Here the kind stays SEPA: the payment was of the right sort and lacked only the country.
        EXPECT_EQ(payment->kind(), PaymentKind::foreignSEPA);
        EXPECT_TRUE(sepaRefusals(*payment).isEmpty());
        EXPECT_TRUE(PaymentOrderability::judge(*payment, ExternalDataIBANFormatsProvider::shared())
                        .isOrderable())
            << everyRefusal(*payment);
        EXPECT_TRUE(payment->isDone());
    }
}

// The urgency is set while the account allows it and must be gone after the change to one that
// does not. No amount or country has been entered, so the change is made without a question.
TEST_F(PaymentDetails, AnInternationalPaymentFromADTAAccountCannotBeUrgent)
{
    debit->setRawFormat(1);
    other->setRawFormat(2);
    PaymentViewModel *model = newPayment(PaymentViewType::international);
    open(model);
    chooseAccount(debit);
    model->setIsUrgent(true);
    chooseAccount(other);
    // Fetched after the second change of account, since the form in use is then the one for the
    // DTA account.
    auto *form = dynamic_cast<InternationalPaymentViewController *>(details->controller());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->isUrgentCheckbox()->isEnabled());
    EXPECT_FALSE(model->isUrgent());
    // Three lines of 30 characters for a DTA file.
    type(form->messageField(0), QString(40, u'm'));
    EXPECT_EQ(form->messageField(0)->text().size(), 30);
}

// Three countries stand for the three answers the master data can give about fees borne by the
// payer: yes for Germany, no for Austria, and no statement for Poland.
TEST_F(PaymentDetails, APostFinanceAccountsFeesSayWhenTheMasterDataDoesNotKnowThem)
{
    allowPostFinanceTo(u"de", u"eur", true);
    allowPostFinanceTo(u"at", u"eur", false);
    allowPostFinanceTo(u"pl", u"pln", QVariant());
    DebitAccount *postal = postalAccount();
    ASSERT_NE(postal, nullptr);
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, postal);
    ASSERT_NE(form, nullptr);
    PaymentViewModel *model = details->paymentViewModel();
    auto *fees = dynamic_cast<ErrorDisplayable *>(form->popupButton());
    ASSERT_NE(fees, nullptr);
    // Sets country and currency and gives the number of fee choices left. Two means that the payer
    // may bear the fees, one that only shared fees remain. The codes of the rows are in small
    // letters and have to match these currencies all the same.
    const auto offered = [&](const char16_t *country, const char16_t *currency) {
        model->setCountryCode(QString::fromUtf16(country));
        model->setCurrencyCode(QString::fromUtf16(currency));
        return form->popupButton()->count();
    };
    EXPECT_EQ(offered(u"de", u"EUR"), 2);
    EXPECT_EQ(hintText(fees), std::nullopt);
    // Refused by the master data: shared fees only, and nothing to say.
    EXPECT_EQ(offered(u"at", u"EUR"), 1);
    EXPECT_EQ(hintText(fees), std::nullopt);
    // Not known: shared fees only, and the popup says why.
    EXPECT_EQ(offered(u"pl", u"PLN"), 1);
    ASSERT_TRUE(fees->hint().has_value());
    EXPECT_EQ(fees->hint()->state, Hint::State::warning);
    EXPECT_EQ(fees->hint()->text, LocalizedStrings::lookup(u"international.fees_unknown"_s));
    // Goes back to the first country, so that a hint which stays behind after Poland would be
    // found.
    EXPECT_EQ(offered(u"de", u"EUR"), 2);
    EXPECT_EQ(hintText(fees), std::nullopt);
}

TEST_F(PaymentDetails, SwitchingToAnAccountThatCannotPayTheCountryAsksAndNeverTakesAFirstEntry)
{
    // A postal account pays Austria and Germany in euros and Brazil in reals only; Austria comes
    // first by name, which must never be taken for a country the user did not choose.
    allowPostFinanceTo(u"at", u"eur", false);
    allowPostFinanceTo(u"de", u"eur", false);
    allowPostFinanceTo(u"br", u"brl", false);
    DebitAccount *postal = postalAccount();
    ASSERT_NE(postal, nullptr);

    // A new foreign payment from the postal account starts with no country rather than Austria;
    // an empty form changes its account without a question.
    auto *form =
        openForm<InternationalPaymentViewController>(PaymentViewType::international, postal);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(details->paymentViewModel()->debitAccount(), postal);
    EXPECT_EQ(details->findChild<QMessageBox *>(), nullptr);
    EXPECT_EQ(details->paymentViewModel()->countryCode(), QString());

    // A payment of 1000 US dollars to Norway from the main account: the postal account can pay
    // neither, so switching asks first and no keeps all as it was.
    open(newPayment(PaymentViewType::international));
    chooseAccount(debit);
    // The model belongs to the editor opened just before; the pointer is taken again each time
    // another editor is opened further down.
    PaymentViewModel *model = details->paymentViewModel();
    // The amount makes this a filled form. The empty one above changed its account without asking.
    model->setAmount(platform::Decimal(1000));
    model->setCountryCode(u"NO"_s);
    model->setCreditorCountryCode(u"NO"_s);
    model->setCurrencyCode(u"USD"_s);
    // Chooses the postal account and returns the box this brings up, or null if the account was
    // simply changed.
    const auto question = [&] {
        chooseAccount(postal);
        return details->findChild<QMessageBox *>();
    };
    // Finds the button by its role, which holds for any label and order, and reports a box that
    // lacks it.
    const auto press = [](QMessageBox *box, QMessageBox::ButtonRole role) {
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == role)
                return button->click();
        }
        ADD_FAILURE() << "no button of the role";
    };
    QMessageBox *box = question();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().contains(u"USD"_s)) << box->informativeText().toStdString();
    EXPECT_EQ(model->debitAccount(), debit) << "the account changed before the answer";
    press(box, QMessageBox::RejectRole);
    // Deletes the answered box now; the next search among the children would otherwise return it
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->debitAccount(), debit);
    // The popup had already moved to the postal account when the question came, so a no has to
    // move it back.
    EXPECT_EQ(details->metadataViewController()->debitAccountButton()->currentText(),
              debit->name().value_or(QString()));
    EXPECT_EQ(model->countryCode(), u"NO"_s);
    EXPECT_EQ(model->currencyCode(), u"USD"_s);

    // Yes: the country is left for the user to choose, not Austria, and the currency becomes the
    // account's own, as the question said.
    box = question();
    ASSERT_NE(box, nullptr);
    press(box, QMessageBox::AcceptRole);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->debitAccount(), postal);
    EXPECT_EQ(model->countryCode(), QString());
    EXPECT_EQ(model->currencyCode(), u"CHF"_s)
        << "the account's own currency, as the question said";
    // What was lost had been announced in the question, so there must be no second message about
    // it afterwards.
    EXPECT_EQ(details->findChild<QMessageBox *>(), nullptr) << "a box after the change";

    // A payment the postal account can pay switches without a question and keeps its values.
    open(newPayment(PaymentViewType::international));
    chooseAccount(debit);
    model = details->paymentViewModel();
    model->setAmount(platform::Decimal(1000));
    model->setCountryCode(u"DE"_s);
    model->setCreditorCountryCode(u"DE"_s);
    model->setCurrencyCode(u"EUR"_s);
    chooseAccount(postal);
    EXPECT_EQ(details->findChild<QMessageBox *>(), nullptr);
    EXPECT_EQ(model->debitAccount(), postal);
    EXPECT_EQ(model->countryCode(), u"DE"_s);
    EXPECT_EQ(model->currencyCode(), u"EUR"_s);

    // Country and currency kept, but the postal account lets the payer bear no fees there and
    // pays nothing urgently: the question names both, no keeps them, yes resets them.
    open(newPayment(PaymentViewType::international));
    chooseAccount(debit);
    model = details->paymentViewModel();
    model->setAmount(platform::Decimal(1000));
    model->setCountryCode(u"DE"_s);
    model->setCreditorCountryCode(u"DE"_s);
    model->setCurrencyCode(u"EUR"_s);
    // Fees borne by the payer and urgency are both possible for the first account, while the row
    // for Germany says no to the fees. These two are what the question has to list; country and
    // currency can stay.
    model->setFee(rawValue(ChargeBearer::debt));
    model->setIsUrgent(true);
    box = question();
    ASSERT_NE(box, nullptr);
    const QString text = box->informativeText();
    EXPECT_TRUE(
        text.contains(LocalizedStrings::lookup(u"create_payments.international.fees.debtor"_s)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(LocalizedStrings::lookup(u"international.account_switch.urgent"_s)))
        << text.toStdString();
    // The question lists what would change and must not mention the currency, which the postal
    // account can pay.
    EXPECT_FALSE(text.contains(u"EUR"_s)) << "the currency stays: " << text.toStdString();
    press(box, QMessageBox::RejectRole);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->debitAccount(), debit);
    // A no leaves the fees and the urgency untouched, so the same question can be put again and
    // answered with yes.
    EXPECT_EQ(model->fee(), rawValue(ChargeBearer::debt));
    EXPECT_TRUE(model->isUrgent());
    box = question();
    ASSERT_NE(box, nullptr);
    press(box, QMessageBox::AcceptRole);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->debitAccount(), postal);
    EXPECT_EQ(model->fee(), rawValue(ChargeBearer::shar));
    EXPECT_FALSE(model->isUrgent());
    EXPECT_EQ(model->currencyCode(), u"EUR"_s);
    EXPECT_EQ(details->findChild<QMessageBox *>(), nullptr) << "a box after the change";

    // A payee in Austria paid through its BIC: the bank's country is no field of the form then,
    // so the question names the fees the user chose, not the Switzerland left in that field.
    open(newPayment(PaymentViewType::international));
    chooseAccount(debit);
    model = details->paymentViewModel();
    ASSERT_TRUE(model->isCreditorAgentIDIsBIC());
    model->setAmount(platform::Decimal(1000));
    // With a BIC this value is not shown in the form, so it may not be the reason given to the
    // user. The payee's country, Austria, is what decides.
    model->setCountryCode(u"CH"_s);
    model->setCreditorCountryCode(u"AT"_s);
    model->setCurrencyCode(u"EUR"_s);
    model->setFee(rawValue(ChargeBearer::debt));
    box = question();
    ASSERT_NE(box, nullptr);
    const QString seen = box->informativeText();
    EXPECT_FALSE(seen.contains(u"Schweiz"_s)) << seen.toStdString();
    EXPECT_TRUE(
        seen.contains(LocalizedStrings::lookup(u"create_payments.international.fees.debtor"_s)))
        << seen.toStdString();
    press(box, QMessageBox::AcceptRole);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->debitAccount(), postal);
    // The payee's country was the user's own choice and one the postal account can pay, so it has
    // to survive the change.
    EXPECT_EQ(model->creditorCountryCode(), u"AT"_s);
    EXPECT_EQ(model->fee(), rawValue(ChargeBearer::shar));
    EXPECT_EQ(details->findChild<QMessageBox *>(), nullptr) << "a box after the change";
}

TEST_F(PaymentDetails, AnotherCurrencyThatLosesTheFeesChosenAsksBeforeAndNotAfter)
{
    // The postal account lets the payer bear all fees to Austria in francs, not in euros.
    allowPostFinanceTo(u"at", u"chf", true);
    allowPostFinanceTo(u"at", u"eur", false);
    DebitAccount *postal = postalAccount();
    ASSERT_NE(postal, nullptr);
    open(newPayment(PaymentViewType::international));
    chooseAccount(postal);
    PaymentViewModel *model = details->paymentViewModel();
    model->setAmount(platform::Decimal(1000));
    model->setCountryCode(u"AT"_s);
    model->setCreditorCountryCode(u"AT"_s);
    model->setCurrencyCode(u"CHF"_s);
    // Possible as long as the payment is in francs, for which the master data says yes. The change
    // to euros would take it away, and that is why there is something to ask.
    model->setFee(rawValue(ChargeBearer::debt));
    ErrorPopUpButton *currencies = details->metadataViewController()->currencyButton();
    // Chooses euros in the popup and returns the box, or null if the currency was changed without
    // one.
    const auto chooseEuros = [&] {
        const int euros = currencies->findText(u"EUR"_s);
        EXPECT_GE(euros, 0);
        currencies->setCurrentIndex(euros);
        Q_EMIT currencies->activated(euros);
        return details->findChild<QMessageBox *>();
    };
    const auto answer = [](QMessageBox *box, QMessageBox::ButtonRole role) {
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == role)
                return button->click();
        }
        ADD_FAILURE() << "no button of the role";
    };

    // Asked before: no keeps the francs and the fees, in the model and on screen.
    QMessageBox *box = chooseEuros();
    ASSERT_NE(box, nullptr);
    // The popup already shows euros at this point, but the model must wait for the answer.
    EXPECT_EQ(model->currencyCode(), u"CHF"_s) << "changed before the answer";
    EXPECT_TRUE(box->informativeText().contains(u"EUR"_s));
    EXPECT_TRUE(box->informativeText().contains(
        LocalizedStrings::lookup(u"create_payments.international.fees.debtor"_s)));
    // Return and Escape lead to the same answer, so a key pressed in haste cannot choose
    // differently from closing the box.
    EXPECT_EQ(box->escapeButton(), box->defaultButton());
    answer(box, QMessageBox::RejectRole);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->currencyCode(), u"CHF"_s);
    // The popup is put back by the no, not just the model, so what is shown and what would be
    // saved agree again.
    EXPECT_EQ(currencies->currentText(), u"CHF"_s);
    EXPECT_EQ(model->fee(), rawValue(ChargeBearer::debt));

    // Yes takes the euros and resets the fees, with no box after the fact.
    box = chooseEuros();
    ASSERT_NE(box, nullptr);
    answer(box, QMessageBox::AcceptRole);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(model->currencyCode(), u"EUR"_s);
    EXPECT_EQ(currencies->currentText(), u"EUR"_s);
    EXPECT_EQ(model->fee(), rawValue(ChargeBearer::shar));
    EXPECT_EQ(details->findChild<QMessageBox *>(), nullptr) << "a box after the change";
}

} // namespace
} // namespace tarnwick
