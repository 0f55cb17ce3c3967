/*
 * Builds the data for DTA tests: an account in raw format 2, an order of that account with one
 * group, and payments placed in this group, all on fixed dates. dtaPayment takes the order's first
 * group, so the order must already hold one, as an order from dtaOrder does. The writer's clock is
 * fixed too, so its output can be compared character by character.
 */
#include "dtaorders.h"

#include <support/testenvironment.h>

#include <QFile>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

DTAOrders::DTAOrders()
{
    account = debitAccount();
    account->setRawFormat(2);
}

DTASerialization DTAOrders::dtaWriter() const
{
    DTASerialization::Environment environment;
    environment.ibanFormats = std::make_shared<FakeIBANFormats>();
    environment.now = [] { return now(); };
    return DTASerialization(std::move(environment));
}

DTASerialization::PaymentData DTAOrders::paymentData(const Payment &payment, int number) const
{
    return {payment, QDateTime(QDate(2025, 1, 31), QTime(10, 0)), number,
            std::make_shared<FakeIBANFormats>()};
}

PaymentInstruction *DTAOrders::dtaOrder()
{
    PaymentInstruction *made = order(account);
    made->setCreationDate(QDateTime(QDate(2025, 1, 31), QTime(10, 0)));
    group(made);
    return made;
}

Payment *DTAOrders::dtaPayment(PaymentInstruction *order, PaymentKind kind)
{
    Payment *made = payment(order->childs().constFirst(), kind);
    made->setDebitAccount(account);
    made->setExecutionDate(day(2025, 2, 3));
    return made;
}

QStringList segments(const QString &text)
{
    QStringList cut;
    // mid stops at the end of the text: 300 characters give pieces of 128, 128 and 44, an empty
    // text none.
    for (qsizetype at = 0; at < text.size(); at += 128)
        cut.append(text.mid(at, 128));
    return cut;
}

QByteArray readDTAFixture(const QString &name)
{
    QFile file(fixturesFolder() + u"/paymentfiles/dta/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tarnwick::test
