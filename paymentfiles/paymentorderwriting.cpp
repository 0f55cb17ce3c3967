#include "paymentorderwriting.h"

#include "paymentverdicts.h"

#include <model/paymentinstruction.h>
#include <model/paymentinstructions.h>
#include <model/paymentsgroup.h>
#include <platform/store/objectcontext.h>

#include <QFile>
#include <QStringList>

namespace tarnwick {

QList<PaymentInstruction *> writePaymentOrders(const QList<Payment *> &payments,
                                               platform::ObjectContext &context, bool express,
                                               const InstructionFileWriter &writer,
                                               const PaymentOrderWriting &caller)
{
    // The orders, their groups, a file's path and the identifiers a file stores are all the
    // run changes of the payments; no verdict rests on them. What the caller is asked between
    // (where a file goes) may run dialogs, and is left to the change count.
    const auto ownChange = [&caller](auto &&change) {
        if (caller.verdicts)
            caller.verdicts->ownChanges(change);
        else
            change();
    };
    QList<PaymentInstruction *> orders;
    ownChange([&] { orders = makePaymentInstructions(payments, context, express); });
    QList<PaymentInstruction *> written;
    QStringList writtenPaths;
    for (PaymentInstruction *order : std::as_const(orders)) {
        // An order whose account writes no file format would only look as if it were sent.
        if (!InstructionFileWriter::writesFiles(*order)) {
            caller.refused({InstructionFileWriter::Error::Kind::noFormat, 0, {}, {}, {}});
            ownChange([&] { deletePaymentOrder(order, context); });
            continue;
        }
        const std::optional<QString> path = caller.path(*order);
        if (!path) {
            ownChange([&] { deletePaymentOrder(order, context); });
            continue;
        }
        ownChange([&] { order->setPath(*path); });
        // The writer asks for the verdicts before it changes anything.
        platform::Expected<void, InstructionFileWriter::Error> result;
        ownChange([&] { result = writer.write(*order, *path, caller.verdicts); });
        if (!result) {
            // Files of a failed run would look like payment files for payments that are open
            // again: sent to the bank and made anew, they would be paid twice.
            for (const QString &each : std::as_const(writtenPaths))
                QFile::remove(each);
            for (PaymentInstruction *each : orders)
                deletePaymentOrder(each, context);
            caller.refused(result.error());
            return {};
        }
        writtenPaths.append(*path);
        written.append(order);
    }
    return written;
}

// Deleting an order alone would leave its groups, and with them its payments, behind as if
// they were still prepared.
void deletePaymentOrder(PaymentInstruction *order, platform::ObjectContext &context)
{
    if (order->isDeleted())
        return;
    for (PaymentsGroup *group : order->childs())
        context.deleteObject(group);
    context.deleteObject(order);
}

} // namespace tarnwick
