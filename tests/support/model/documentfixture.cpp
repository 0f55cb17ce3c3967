/*
 * Sets up an in-memory document under a pinned clock and login name, and fills it with accounts
 * and payments for tests. Objects are inserted into the fixture's own context and are not saved
 * here. Contexts from newContext share the one store.
 */
#include "documentfixture.h"

#include <platform/clock.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

DocumentFixture::DocumentFixture()
{
    // Pinned before the store and context exist, so whatever they do already sees the fixed time
    // and name.
    platform::Clock::pinNow(pinnedNow());
    platform::Clock::pinLoginName(u"anna"_s);
    auto opened = platform::PersistentStore::openInMemory(documentModel());
    EXPECT_TRUE(opened.has_value());
    if (opened)
        store = *opened;
    context = newContext();
}

DocumentFixture::~DocumentFixture()
{
    // Destroys the context while the clock and name are still pinned; as a member it would
    // otherwise outlast this body.
    context.reset();
    platform::Clock::pinNow(std::nullopt);
    platform::Clock::pinLoginName(std::nullopt);
}

QDateTime DocumentFixture::pinnedNow()
{
    return QDateTime(QDate(2025, 1, 31), QTime(14, 25, 7, 350));
}

QDateTime DocumentFixture::day(int year, int month, int dayOfMonth)
{
    // Gives the first valid local moment of the day, which need not be 00:00 where a clock change
    // skips midnight.
    return QDate(year, month, dayOfMonth).startOfDay();
}

std::unique_ptr<platform::ObjectContext> DocumentFixture::newContext() const
{
    // If the store failed to open, the context is null too.
    if (!store)
        return nullptr;
    auto created = platform::ObjectContext::create(store);
    EXPECT_TRUE(created.has_value());
    return created ? std::move(*created) : nullptr;
}

DebitAccount *DocumentFixture::account(const QString &name, const QString &number, qint32 rawFormat,
                                       qint32 rawDebitAdvice)
{
    auto *made = context->insert<DebitAccount>(u"DebitAccount"_s);
    made->setName(name);
    made->setNumber(number);
    made->setRawFormat(rawFormat);
    made->setRawDebitAdvice(rawDebitAdvice);
    return made;
}

Payment *DocumentFixture::payment(DebitAccount *debitAccount, const char *amount,
                                  const QString &currency, const std::optional<QDateTime> &date,
                                  const QString &creditor)
{
    Payment *made = Payment::insertNew(*context);
    made->setDebitAccount(debitAccount);
    // A null amount leaves the payment's amount unset, which differs from passing "0".
    if (amount)
        made->setAmount(decimal(amount));
    made->setCurrency(currency);
    made->setExecutionDate(date);
    made->setRawType(3);
    if (!creditor.isEmpty()) {
        Address *address = Address::insertNew(*context);
        address->setName(creditor);
        made->setCreditorAddress(address);
    }
    return made;
}

platform::Decimal decimal(const char *text)
{
    // Text that does not parse gives a default Decimal without failing the test.
    return platform::Decimal::fromString(QString::fromLatin1(text)).value_or(platform::Decimal());
}

} // namespace tarnwick::test
