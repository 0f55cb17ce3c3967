#pragma once

#include <mintrel/templateerror.h>
#include <platform/expected.h>

#include <QList>
#include <QString>

namespace tarnwick {

class Payment;
class PaymentInstruction;

/// The page of the payment list: the template file rendered over one print object of all the
/// payments. An error (with the template's file and line) gives no page.
platform::Expected<QString, mintrel::TemplateError>
renderPaymentsPage(const QString &templateFile, const QList<Payment *> &payments,
                   const QString &databaseName);

/// The page of one payment order, whose "databaseName" is the given name.
platform::Expected<QString, mintrel::TemplateError>
renderPaymentInstructionPage(const QString &templateFile, const PaymentInstruction &instruction,
                             const QString &databaseName);

} // namespace tarnwick
