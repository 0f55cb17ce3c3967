#pragma once

#include <platform/expected.h>

#include <QList>
#include <QMutex>
#include <QString>

namespace tarnwick {

/// The records an import left out or brought over changed, each with the reason, so that the
/// user can be told at the end of the import and keep the list. The conversion steps add to it
/// on their worker threads; the wizard reads it on the main thread once they are done.
class ImportReport {
public:
    enum class Kind { debitAccount, payment, recipient, paymentOrder, record };
    /// What happened to the record.
    enum class Outcome { leftOut, changed };
    enum class Error { cannotWrite };

    struct Entry {
        Kind kind = Kind::record;
        Outcome outcome = Outcome::leftOut;
        /// Which record: the texts that tell it apart, such as recipient and amount.
        QString record;
        QString reason;

        /// "Payment “Muster AG, 120.50 CHF”: left out – reason".
        QString line() const;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    ImportReport() = default;
    ImportReport(const ImportReport &) = delete;
    ImportReport &operator=(const ImportReport &) = delete;

    void add(Kind kind, Outcome outcome, const QString &record, const QString &reason);
    QList<Entry> entries() const;
    bool isEmpty() const;

    /// The texts of a payment that tell it apart: recipient, amount with currency and
    /// execution date, each when known, joined with commas.
    static QString describePayment(const QString &recipient, const QString &amount,
                                   const QString &currency, const QString &date = QString());

    /// The list as the user saves it: a heading, then one line per entry.
    static QString text(const QList<Entry> &entries);
    /// Writes `text(entries)` as UTF-8, replacing the file as a whole or not at all.
    static platform::Expected<void, Error> save(const QList<Entry> &entries, const QString &path);

    static QString kindName(Kind kind);

private:
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
};

} // namespace tarnwick
