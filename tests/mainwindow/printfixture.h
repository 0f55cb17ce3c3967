#pragma once

#include <support/qstringprinter.h>

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>
#include <ostream>

namespace tarnwick {
class PaymentInstruction;
}

namespace tarnwick::test {

/// An in-memory document with the clock pinned to 31 March 2024 08:15 UTC (10:15 in Zurich).
class PrintFixture {
public:
    PrintFixture();
    ~PrintFixture();

    static QDateTime pinnedNow();

    Payment *payment(const char *amount, const std::optional<QString> &currency,
                     const QString &title = {});
    /// Three payments: CHF with a name and message that need escaping, EUR, and one without
    /// currency or date.
    QList<Payment *> samplePayments();
    /// An order of the sample payments' account with a CHF and an EUR group.
    PaymentInstruction *sampleInstruction(const QList<Payment *> &payments);

    std::unique_ptr<platform::ObjectContext> context;
};

/// Sets the application's locale for the life of the object.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale &locale)
        : m_previous(QLocale())
    {
        QLocale::setDefault(locale);
    }
    ~LocaleScope() { QLocale::setDefault(m_previous); }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;

private:
    QLocale m_previous;
};

} // namespace tarnwick::test
