#include "documentwindowsfixture.h"

#include <entry/paymentdetailswindowcontroller.h>
#include <rules/paymentviewmodel.h>
#include <entry/readonlymetadataviewcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <entry/readonlyqrviewcontroller.h>
#include <model/basepayment.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using TrashedPaymentWindow = test::DocumentWindowsTest;

TEST_F(TrashedPaymentWindow, ATrashedQRPaymentOpensReadOnlyAndFollowsTheStore)
{
    DebitAccount *debit = account(u"Hauptkonto"_s, true);
    Payment *payment = nullptr;
    {
        PaymentViewModel model(PaymentViewModel::Value::forPayment(), context());
        model.setType(PaymentViewType::qr);
        model.setDebitAccount(debit);
        model.setFirstNumber(u"CH4431999123000889012"_s);
        model.setCurrencyCode(u"CHF"_s);
        model.setAmount(platform::Decimal(40));
        model.setAccountingText(u"Miete"_s);
        model.firstAddress()->setName(u"Robert Schneider AG"_s);
        model.firstAddress()->setCity(u"Biel"_s);
        model.save();
        const auto stored = context().fetch(Payment::fetchRequest());
        ASSERT_TRUE(stored.has_value());
        ASSERT_EQ(stored->size(), 1);
        payment = dynamic_cast<Payment *>(stored->first());
    }
    ASSERT_NE(payment, nullptr);
    payment->setIsActive(false);

    QPointer<PaymentDetailsWindowController> window = document->showPaymentDetails(payment);
    ASSERT_TRUE(window);
    settle();
    auto *shown =
        qobject_cast<ReadonlyPaymentDetailsViewController *>(window->contentViewController());
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(window->findChildren<QLineEdit *>().isEmpty());
    EXPECT_EQ(shown->metadata()->accountingText()->text(), u"Miete"_s);
    auto *view = qobject_cast<ReadonlyQRViewController *>(shown->controller());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->firstAddressLabel()->text(),
              u"CH44 3199 9123 0008 8901 2\nRobert Schneider AG\nBiel"_s);

    // Another window changes the payment: the read-only window shows the new text.
    {
        PaymentViewModel other(PaymentViewModel::Value::forPayment(payment), context());
        other.setAccountingText(u"Miete M\u00e4rz"_s);
        other.save();
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown->metadata()->accountingText()->text() == u"Miete M\u00e4rz"_s; }));
    EXPECT_NE(qobject_cast<ReadonlyQRViewController *>(shown->controller()), nullptr);
}

} // namespace
} // namespace tarnwick
