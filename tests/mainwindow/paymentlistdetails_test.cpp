#include "mainwindowfixture.h"

#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <mainwindow/paymentlistdetailsview.h>
#include <mainwindow/paymentlistdetailsviewcontroller.h>
#include <mainwindow/paymentsnapshotview.h>
#include <mainwindow/paymentsreadonlycontainerview.h>
#include <model/basepayment.h>
#include <platform/decimal.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

class PaymentListDetailsTest : public test::InMemoryDocumentTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openDocument(false));
        pane.resize(700, 500);
    }

    Payment *payment(const QString &title, PaymentViewType type = PaymentViewType::qr)
    {
        Payment *made = Payment::insertNew(*context);
        made->setTitle(title);
        made->setAmount(platform::Decimal(25));
        made->setCurrency(u"CHF"_s);
        made->setRawViewType(rawValue(type));
        made->setCreditorAccountID(u"CH93 0076 2011 6238 5295 7"_s);
        made->setMessage(title);
        return made;
    }

    QList<Payment *> payments(int count)
    {
        QList<Payment *> made;
        for (int i = 0; i < count; ++i)
            made.append(payment(u"Zahlung %1"_s.arg(i)));
        return made;
    }

    QList<PaymentSnapshotView *> cards() const
    {
        const auto *container =
            qobject_cast<PaymentsReadonlyContainerView *>(pane.view()->content());
        return container ? container->views() : QList<PaymentSnapshotView *>();
    }

    QList<double> angles() const
    {
        QList<double> found;
        for (const PaymentSnapshotView *card : cards())
            found.append(card->angle());
        return found;
    }

    /// The payments pictured, bottom card first.
    QList<Payment *> pictured() const
    {
        QList<Payment *> found;
        for (const PaymentSnapshotView *card : cards())
            found.append(card->controller()->paymentViewModel()->value().payment());
        return found;
    }

    PaymentListDetailsViewController pane;
};

TEST_F(PaymentListDetailsTest, PilesTheLastThreePaymentsEachKeepingItsTilt)
{
    const QList<Payment *> selected = payments(5);
    const struct {
        int selected;
        QList<double> angles;
    } cases[] = {
        {1, {0}}, {2, {0, 2}}, {3, {0, 2, -2}}, {4, {2, -2, 0}}, {5, {-2, 0, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected);
        pane.setPayments(selected.mid(0, c.selected));
        EXPECT_EQ(angles(), c.angles);
        EXPECT_EQ(pictured(), selected.mid(std::max(0, c.selected - 3), std::min(c.selected, 3)));
        EXPECT_EQ(pane.details().size(), cards().size());
        EXPECT_TRUE(pane.isContentAvailable());
        EXPECT_FALSE(pane.view()->scroll()->isHidden());
    }
    // Each card is a picture of the payment's read-only view at that view's size.
    for (const PaymentSnapshotView *card : cards()) {
        EXPECT_FALSE(card->snapshot().isNull());
        EXPECT_EQ(card->snapshot().deviceIndependentSize().toSize(),
                  card->controller()->sizeHint().expandedTo(card->controller()->minimumSizeHint()));
        EXPECT_FALSE(card->acceptDrops());
        EXPECT_FALSE(card->controller()->isVisible()) << "the pictured view stays off screen";
    }
}

TEST_F(PaymentListDetailsTest, CashPaymentsGetNoCardAndNothingShowsThePlaceholder)
{
    Payment *cash = payment(u"Bar"_s, PaymentViewType::internationalCash);
    Payment *red = payment(u"Rot"_s, PaymentViewType::red);

    pane.setPayments({red, cash});
    EXPECT_EQ(pictured(), QList<Payment *>{red});
    EXPECT_EQ(angles(), QList<double>{0});

    for (const QList<Payment *> &none : {QList<Payment *>{}, QList<Payment *>{cash}}) {
        pane.setPayments(none);
        EXPECT_TRUE(cards().isEmpty());
        EXPECT_TRUE(pane.details().isEmpty());
        EXPECT_FALSE(pane.isContentAvailable());
        EXPECT_TRUE(pane.view()->scroll()->isHidden());
        EXPECT_FALSE(pane.view()->vibrantView()->isHidden());
        EXPECT_EQ(pane.view()->label()->text(),
                  LocalizedStrings::lookup(u"payments.no_selected"_s));
    }
}

TEST_F(PaymentListDetailsTest, TheModelsHandedOverCountForTheTiltAsWell)
{
    QList<PaymentViewModel *> models;
    for (Payment *each : payments(4))
        models.append(new PaymentViewModel(PaymentViewModel::Value::forPayment(each), *context));
    pane.setPaymentViewModels(models);
    pane.reloadDetails();
    EXPECT_EQ(angles(), (QList<double>{2, -2, 0}));
    EXPECT_EQ(pane.paymentViewModels(), models);
    EXPECT_EQ(pane.details().constLast()->paymentViewModel(), models.constLast());
}

TEST_F(PaymentListDetailsTest, RebuildsWhenItsOwnWindowChangesScreenOnly)
{
    pane.setPayments(payments(2));
    pane.show();
    settle();
    const QList<ReadonlyPaymentDetailsViewController *> before = pane.details();
    QWindow other;

    pane.didChangeScreen(&other);
    EXPECT_EQ(pane.details(), before);

    ASSERT_TRUE(pane.windowHandle());
    Q_EMIT pane.windowHandle()->screenChanged(pane.windowHandle()->screen());
    const QList<ReadonlyPaymentDetailsViewController *> after = pane.details();
    ASSERT_EQ(after.size(), 2);
    EXPECT_NE(after, before);
    EXPECT_EQ(angles(), (QList<double>{0, 2}));
}

TEST_F(PaymentListDetailsTest, ThePlaceholderStaysOnOneLineInANarrowPane)
{
    PaymentListDetailsView &view = *pane.view();
    const struct {
        int width;
        bool shrunk;
    } cases[] = {{800, false}, {260, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        pane.resize(c.width, 400);
        pane.show();
        settle();
        QLabel *label = view.label();
        const QFontMetrics metrics(label->font());
        EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
        EXPECT_FALSE(label->wordWrap());
        EXPECT_EQ(label->font().pointSize() < PaymentListDetailsView::placeholderPointSize,
                  c.shrunk);
        EXPECT_GE(label->font().pointSize(), PaymentListDetailsView::smallestPlaceholderPointSize);
    }
}

} // namespace
} // namespace tarnwick
