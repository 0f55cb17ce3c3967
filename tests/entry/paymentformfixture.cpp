/*
 * Builds what the payment form tests start from. The constructor makes the form scenes and a
 * default account ready, open() puts a window over a model and destroys the one opened before, and
 * clickBefore() turns a text position into a mouse click.
 */
#include "paymentformfixture.h"

#include <ui/fieldserrorviewcontroller.h>
#include <entry/paymentformscenes.h>
#include <rules/paymentviewmodel.h>
#include <platform/undomanager.h>
#include <platform/userdefaults.h>

#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

PaymentFormTest::PaymentFormTest()
{
    registerPaymentFormScenes();
    // Cleared so that a choice left in the defaults by an earlier test does not carry over.
    platform::UserDefaults::standard().remove(FieldsErrorViewController::dontShowDefaultKey());
    debit = activeAccount(u"Hauptkonto"_s, u"CH9300762011623852957"_s, true);
}

DebitAccount *PaymentFormTest::activeAccount(const QString &name, const QString &number,
                                             bool isDefault)
{
    DebitAccount *made = fixture.account(name, number, isDefault);
    made->setIsDone(true);
    made->setIsActive(true);
    return made;
}

PaymentDetailsViewController *PaymentFormTest::open(PaymentViewModel *model)
{
    details = std::make_unique<PaymentDetailsViewController>();
    details->setShouldValidateWhenAppear(false);
    // One undo step for each change, whatever the turns of the event loop.
    details->undoManager()->setGroupsByEvent(false);
    details->setPaymentViewModel(model);
    details->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(details.get()));
    return details.get();
}

void clickBefore(QLineEdit *field, int position)
{
    // Walks right, one pixel at a time, to the first x that reaches the wanted position; position
    // 0 stops at the left edge.
    const int middle = field->height() / 2;
    int x = 0;
    while (x < field->width() && field->cursorPositionAt(QPoint(x, middle)) < position)
        ++x;
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(x, middle));
}

} // namespace tarnwick::test
