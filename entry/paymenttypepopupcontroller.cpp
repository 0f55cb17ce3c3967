/*
 * Keeps a combo box and the type of a payment model in step. A pick by the user passes through
 * confirmTypeChange, which may ask first, and ends in changeType, which changeTypeTo and the undo
 * step also use. Popup positions double as indexes into m_types, so the two must keep the same
 * order. Picks have no effect until setViewModel has supplied a model.
 */
#include "paymenttypepopupcontroller.h"

#include "paymentformscenes.h"

#include <model/kindlists.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <rules/paymentviewmodel.h>

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

PaymentTypePopUpController::PaymentTypePopUpController(QWidget *parent)
    : QObject(parent)
    , m_pane(parent)
    , m_button(new QComboBox(parent))
    , m_modelScope(new QObject(this))
{
    // Both lists grow together, so a type without a form takes up no position in either.
    for (PaymentViewType type : selectablePaymentViewTypes) {
        if (hasPaymentTypeForm(type)) {
            m_types.append(type);
            m_button->addItem(LocalizedStrings::lookup(paymentViewTypeTitleKey(type)));
        }
    }
    // Adding the first item selects it, so the choice is cleared until a type is shown. The
    // activated signal fires for user picks only, which lets the code set the index without
    // starting a confirmation.
    m_button->setCurrentIndex(-1);
    connect(m_button, &QComboBox::activated, this, &PaymentTypePopUpController::confirmTypeChange);
}

void PaymentTypePopUpController::setViewModel(PaymentViewModel *model)
{
    // Deleting the scope object ends the subscription to the previous model, which is tied to it.
    delete m_modelScope;
    m_modelScope = new QObject(this);
    m_model = model;
    if (!model)
        return;
    model->rawTypeChanged()->add(m_modelScope, [this](const auto &) {
        if (m_model)
            selectType(m_model->type());
    });
}

void PaymentTypePopUpController::selectType(PaymentViewType type)
{
    // A type the popup does not offer gives -1, which leaves the popup blank.
    m_button->setCurrentIndex(static_cast<int>(m_types.indexOf(type)));
}

void PaymentTypePopUpController::changeTypeTo(PaymentViewType type)
{
    if ((!m_model || m_model->type() != type) && m_types.contains(type))
        changeType(static_cast<int>(m_types.indexOf(type)), true, true);
}

void PaymentTypePopUpController::confirmTypeChange()
{
    if (!m_model)
        return;
    // The popup already shows the new pick while the model still has the old type, so changeType
    // need not select it again.
    const int index = m_button->currentIndex();
    if (!m_changedCurrency && m_model->isFormEmpty()) {
        changeType(index, false, false);
        return;
    }
    const QString title =
        LocalizedStrings::lookup(u"payment_details.metadata.change_type_alert.title"_s);
    auto *alert =
        new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, m_pane);
    alert->setInformativeText(
        LocalizedStrings::lookup(u"payment_details.metadata.change_type_alert.message"_s));
    QPushButton *ok =
        alert->addButton(LocalizedStrings::lookup(u"general.button.ok"_s), QMessageBox::AcceptRole);
    alert->addButton(LocalizedStrings::lookup(u"general.button.cancel"_s), QMessageBox::RejectRole);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The alert is open without blocking, so the model may be gone when it finishes; changeType
    // checks for that itself. Any ending other than the OK button puts the popup back to the
    // model's type.
    connect(alert, &QMessageBox::finished, this, [this, alert, ok, index] {
        if (alert->clickedButton() == ok) {
            m_changedCurrency = false;
            changeType(index, false, true);
        } else if (m_model) {
            selectType(m_model->type());
        }
    });
    alert->open();
}

void PaymentTypePopUpController::changeType(int index, bool selectInPopup, bool clearForm)
{
    PaymentViewModel *model = m_model;
    if (!model || index < 0 || index >= m_types.size())
        return;
    // Read before setType, as the undo step needs the old position. It is -1 when the old type is
    // not offered, and then no undo is registered.
    const qsizetype previous = m_types.indexOf(model->type());
    if (clearForm)
        model->clearFormData();
    const PaymentViewType type = m_types.at(index);
    model->setType(type);
    Q_EMIT typeChanged(type);
    if (selectInPopup)
        m_button->setCurrentIndex(index);
    // Going from position 0 to 2 registers a call back to 0. That call runs through here again and
    // registers the way to 2, selecting in the popup and clearing nothing.
    if (model->undoManager() && previous >= 0) {
        QPointer<PaymentTypePopUpController> self(this);
        model->undoManager()->registerUndo(this, [self, previous] {
            if (self)
                self->changeType(static_cast<int>(previous), true, false);
        });
    }
}

} // namespace tarnwick
