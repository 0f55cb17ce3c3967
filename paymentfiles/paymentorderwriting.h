#pragma once

#include "instructionfilewriter.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Payment;
class PaymentInstruction;
class PaymentVerdicts;

/// What the last step of a payment's road asks of its caller.
struct PaymentOrderWriting {
    /// Where the file of an order goes; none drops the order (the user chose no file, or was
    /// told why there is none).
    std::function<std::optional<QString>(const PaymentInstruction &order)> path;
    /// Told of an order that cannot be written: its account writes no file format (the order is
    /// dropped and the others go on), or its file failed (the run is taken back).
    std::function<void(const InstructionFileWriter::Error &error)> refused;
    /// What the caller found judging the payments just before, which spares judging them again
    /// while the document is unchanged; without it every payment is judged.
    PaymentVerdicts *verdicts = nullptr;
};

/// The last step of a payment's road: groups \a payments into one payment order per debit
/// account and writes each order's file with \a writer. When a file fails, every file this run
/// wrote is removed and every order it made deleted, so that no payment stands prepared in an
/// order whose file does not exist. Gives the orders whose files were written; none after a
/// failure.
QList<PaymentInstruction *> writePaymentOrders(const QList<Payment *> &payments,
                                               platform::ObjectContext &context, bool express,
                                               const InstructionFileWriter &writer,
                                               const PaymentOrderWriting &caller);

/// Deletes \a order with its groups, so that its payments are open again.
void deletePaymentOrder(PaymentInstruction *order, platform::ObjectContext &context);

} // namespace tarnwick
