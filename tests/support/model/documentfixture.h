#pragma once

#include <model/address.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <model/documentmodel.h>
#include <platform/decimal.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tarnwick::test {

/// An in-memory document with one context, the clock pinned at 31 January 2025 14:25:07.35
/// and the login name pinned to "anna"; both are released again at the end.
class DocumentFixture {
public:
    DocumentFixture();
    ~DocumentFixture();

    static QDateTime pinnedNow();
    static QDateTime day(int year, int month, int day);

    std::unique_ptr<platform::ObjectContext> newContext() const;

    DebitAccount *account(const QString &name, const QString &number,
                          qint32 rawFormat = qint32(DebitAccountFormat::iso),
                          qint32 rawDebitAdvice = 0);
    Payment *payment(DebitAccount *account, const char *amount, const QString &currency,
                     const std::optional<QDateTime> &date, const QString &creditor = {});

    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
};

platform::Decimal decimal(const char *text);

} // namespace tarnwick::test
