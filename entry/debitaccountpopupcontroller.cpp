#include "debitaccountpopupcontroller.h"

#include "accountswitchrefusal.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>
#include <ui/errorpopupbutton.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Part of a payment order or archived: its debit account is fixed.
bool isAccountFixed(const PaymentViewModel &model)
{
    const Payment *payment = model.value().payment();
    return payment && (payment->paymentGroup() || payment->inArchive());
}

QList<DebitAccount *> usableAccounts(platform::ObjectContext *context)
{
    QList<DebitAccount *> accounts;
    if (!context)
        return accounts;
    platform::FetchRequest request = DebitAccount::fetchRequest();
    request.sortDescriptors = {{u"name"_s, true, platform::SortDescriptor::Comparison::Localized}};
    const auto fetched = context->fetch(request);
    if (!fetched)
        return accounts;
    for (platform::ManagedObject *object : *fetched) {
        auto *account = dynamic_cast<DebitAccount *>(object);
        if (account && account->isDone() && account->isActive())
            accounts.append(account);
    }
    return accounts;
}

bool isAccount(platform::ManagedObject *object)
{
    return dynamic_cast<DebitAccount *>(object) != nullptr;
}

} // namespace

DebitAccountPopUpController::DebitAccountPopUpController(QWidget *parent)
    : QObject(parent)
    , m_button(new ErrorPopUpButton(parent))
    , m_numberLabel(new QLabel(parent))
{
    m_button->setCurrentIndex(-1);
    connect(m_button, &QComboBox::activated, this,
            [this](int index) { chooseAccount(index >= 0 ? m_accounts.value(index) : nullptr); });
}

void DebitAccountPopUpController::setViewModel(PaymentViewModel *model)
{
    disconnect(m_contextConnection);
    m_model = model;
    if (platform::ObjectContext *context = model ? model->context() : nullptr)
        m_contextConnection = connect(context, &platform::ObjectContext::objectsDidChange, this,
                                      &DebitAccountPopUpController::accountsDidChange);
    reload();
}

void DebitAccountPopUpController::reload()
{
    m_button->clear();
    m_numberLabel->clear();
    m_accounts = usableAccounts(m_model ? m_model->context() : nullptr);
    for (DebitAccount *account : std::as_const(m_accounts))
        m_button->addItem(account->name().value_or(QString()));
    m_button->setCurrentIndex(-1);
    if (!m_model)
        return;
    DebitAccount *current = m_model->debitAccount();
    // A payment in an order or the archive keeps its account, even one no longer offered.
    if (current && !m_accounts.contains(current) && isAccountFixed(*m_model)) {
        m_accounts.prepend(current);
        m_button->insertItem(0, current->name().value_or(QString()));
    }
    if (current && m_accounts.contains(current)) {
        changeAccount(current);
        return;
    }
    if (m_model->value().isTemplate())
        return;
    changeAccount(nullptr);
    Q_EMIT paymentTypeFormReloadNeeded();
}

void DebitAccountPopUpController::showBoundAccount()
{
    if (!m_model)
        return;
    if (m_model->value().isTemplate()) {
        showAutomaticNumber();
        return;
    }
    m_button->setEnabled(true);
    if (isAccountFixed(*m_model)) {
        changeAccount(m_model->debitAccount());
        m_button->setEnabled(false);
    }
}

void DebitAccountPopUpController::showAutomaticNumber()
{
    // A template has no debit account: the one of its payments is chosen when it is used.
    m_accounts.prepend(nullptr);
    m_button->insertItem(0,
                         LocalizedStrings::lookup(u"payment_details.metadata.automatic_number"_s));
    m_button->setCurrentIndex(0);
    m_numberLabel->clear();
    m_model->setDebitAccount(nullptr);
    m_button->setEnabled(false);
}

void DebitAccountPopUpController::changeAccount(DebitAccount *account)
{
    m_button->setHint(std::nullopt);
    m_button->setCurrentIndex(static_cast<int>(m_accounts.indexOf(account)));
    // Grouped in fours, as every other IBAN on screen.
    m_numberLabel->setText(account ? account->displayNumber() : QString());
    if (!m_model)
        return;
    m_model->setDebitAccount(account);
    if (!account && !m_model->value().isTemplate())
        m_button->setHint(
            Hint{Hint::State::error,
                 LocalizedStrings::lookup(u"create_payments.error.debit_account_invalid"_s)});
    Q_EMIT accountChanged();
}

void DebitAccountPopUpController::accountsDidChange(const platform::ObjectsChange &change)
{
    // A fixed account (template, payment order, archive) stays as it is.
    if (!m_button->isEnabled())
        return;
    // A payment given to an account changes the account too; only what the popup shows counts.
    const auto isShownChange = [&change](platform::ManagedObject *object) {
        if (!isAccount(object))
            return false;
        const QVariantMap previous = change.previousValues.value(object);
        return std::ranges::any_of(
            QStringList{u"name"_s, u"number"_s, u"isActive"_s, u"isDone"_s},
            [&previous](const QString &key) { return previous.contains(key); });
    };
    if (std::ranges::any_of(change.inserted, isAccount) ||
        std::ranges::any_of(change.updated, isShownChange) ||
        std::ranges::any_of(change.deleted, isAccount))
        reload();
}

void DebitAccountPopUpController::chooseAccount(DebitAccount *account)
{
    PaymentViewModel *model = m_model;
    DebitAccount *previous = model ? model->debitAccount() : nullptr;
    const std::optional<QString> refusal = model && account && account != previous &&
                                                   model->isAlertEnabled() &&
                                                   !model->isFormEmpty() && m_button->isVisible()
                                               ? accountSwitchRefusal(*model, *account)
                                               : std::nullopt;
    if (!refusal) {
        setAccountUndoably(account);
        return;
    }
    // The country and currency the account cannot pay with would be replaced: ask before, and
    // keep everything as it was on no.
    auto *question = new QMessageBox(
        QMessageBox::Question, LocalizedStrings::lookup(u"international.account_switch.title"_s),
        LocalizedStrings::lookup(u"international.account_switch.title"_s), QMessageBox::NoButton,
        m_button->window());
    question->setInformativeText(*refusal);
    QPushButton *change =
        question->addButton(LocalizedStrings::lookup(u"international.account_switch.change"_s),
                            QMessageBox::AcceptRole);
    QPushButton *cancel = question->addButton(LocalizedStrings::lookup(u"general.button.cancel"_s),
                                              QMessageBox::RejectRole);
    question->setDefaultButton(cancel);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this,
            [this, question, change, chosen = account, previous] {
                DebitAccount *current = m_model ? m_model->debitAccount() : nullptr;
                // The accounts may have changed while the question was open.
                if (question->clickedButton() == change && m_accounts.contains(chosen) &&
                    current == previous)
                    setAccountUndoably(chosen);
                else
                    m_button->setCurrentIndex(static_cast<int>(m_accounts.indexOf(current)));
            });
    question->open();
}

void DebitAccountPopUpController::setAccountUndoably(DebitAccount *account)
{
    PaymentViewModel *model = m_model;
    DebitAccount *previous = model ? model->debitAccount() : nullptr;
    changeAccount(account);
    Q_EMIT paymentTypeFormReloadNeeded();
    if (model && model->undoManager()) {
        // The account itself, not its place in the popup: two accounts may share a name.
        QPointer<DebitAccountPopUpController> self(this);
        model->undoManager()->registerUndo(this, [self, previous] {
            if (self)
                self->setAccountUndoably(self->m_accounts.contains(previous) ? previous : nullptr);
        });
    }
}

} // namespace tarnwick
