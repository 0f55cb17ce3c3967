#pragma once

#include <support/rules/entryfixture.h>

#include <entry/paymentdetailsviewcontroller.h>
#include <model/debitaccount.h>

#include <QString>

class QLineEdit;

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick {
class PaymentViewModel;
} // namespace tarnwick

namespace tarnwick::test {

/// The set-up of a payment window: the form scenes registered, the sheet of field errors shown
/// again, and a finished, active default account "Hauptkonto".
class PaymentFormTest : public ::testing::Test {
protected:
    PaymentFormTest();

    /// A finished, active account.
    DebitAccount *activeAccount(const QString &name, const QString &number, bool isDefault = false);

    /// A window editing \a model, shown.
    PaymentDetailsViewController *open(PaymentViewModel *model);

    EntryFixture fixture;
    DebitAccount *debit = nullptr;
    std::unique_ptr<PaymentDetailsViewController> details;
};

/// Clicks into \a field before the character at \a position of its text, as a user puts the
/// cursor there; the field takes the focus.
void clickBefore(QLineEdit *field, int position);

} // namespace tarnwick::test
