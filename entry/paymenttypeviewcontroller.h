#pragma once

#include "paymentdetailsviewcontroller.h"

#include <model/addresslimitations.h>
#include <model/storedcodes.h>
#include <rules/dtarecordrules.h>
#include <rules/paymentorderability.h>
#include <rules/paymentvalidator.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace tarnwick {

class AddressViewModel;
class CitiesAutocompletion;
class ErrorTextField;
class FieldBinding;
class PaymentViewModel;

/// The base of the editable payment-type forms: the two addresses of the payment, the sender
/// address of its debit account, the length warnings of the addresses and their errors.
class PaymentTypeViewController : public QWidget {
    Q_OBJECT

public:
    explicit PaymentTypeViewController(QWidget *parent = nullptr);
    ~PaymentTypeViewController() override;

    PaymentViewModel *paymentViewModel() const { return m_paymentViewModel; }
    /// Binds the form to \a model; none unbinds it.
    void setPaymentViewModel(PaymentViewModel *model);
    PaymentDetailsViewController *detailsController() const { return m_detailsController; }
    void setDetailsController(PaymentDetailsViewController *controller);

    ErrorTextField *firstAddressNameField() const { return m_firstAddressNameField; }
    ErrorTextField *firstAddressStreetField() const { return m_firstAddressStreetField; }
    ErrorTextField *firstAddressBuildingField() const { return m_firstAddressBuildingField; }
    ErrorTextField *firstAddressPostalCodeField() const { return m_firstAddressPostalCodeField; }
    ErrorTextField *firstAddressCityField() const { return m_firstAddressCityField; }
    ErrorTextField *secondAddressNameField() const { return m_secondAddressNameField; }
    /// The heading above the second address ("Bank des Begünstigten").
    QLabel *secondAddressTitle() const { return m_secondAddressTitle; }
    ErrorTextField *secondAddressStreetField() const { return m_secondAddressStreetField; }
    ErrorTextField *secondAddressBuildingField() const { return m_secondAddressBuildingField; }
    ErrorTextField *secondAddressPostalCodeField() const { return m_secondAddressPostalCodeField; }
    ErrorTextField *secondAddressCityField() const { return m_secondAddressCityField; }
    QLabel *fromAddressField() const { return m_fromAddressField; }

    /// The control that ends the form's key-view loop.
    virtual QWidget *lastKeyView() const;
    /// What Tab goes through in the form: each address from top to bottom, the first before
    /// the second, then the rows below them from left to right.
    QList<QWidget *> keyViews() const;
    /// The longest address texts that the debit account's file format carries.
    AddressLimitations addressLimitations() const;
    /// Removes the hints of the address fields.
    virtual void clearErrors();
    /// Puts the hint of \a error on its field, when the field is one of this form's.
    virtual void showError(PaymentValidator::Error error);
    /// The mark of a postal code that contradicts the country \a given with \a address: the
    /// country to write before the code (in place of a prefix that names none), and where the
    /// postal directory lists the code as Swiss or Liechtenstein's, that country's as the other
    /// way.
    static QString contradictedCountryMark(const QString &given, const AddressViewModel &address);
    /// Warns when the text of \a field is longer than its limit.
    void checkLength(ErrorTextField *field);
    /// The limit of \a field, -1 for a field without one.
    qsizetype maxLength(const QLineEdit *field) const;
    /// How long \a field's text is where the file's limit applies to it.
    qsizetype lengthInFile(const QLineEdit *field) const;
    /// The field of the order step's judge that \a field's text is measured as.
    PaymentOrderability::Field orderabilityField(const QLineEdit *field) const;
    /// Whether the writer of the debit account's format takes \a message whole.
    bool messageFitsFile(const QString &message) const;
    /// The message lines of the DTA record the payment goes into as it stands; none for a
    /// pain.001 account or while no record takes it.
    std::optional<DTAMessageShape> messageShape() const;
    /// The hint shown on the form's first message line when its message does not fit the file.
    ErrorTextField *messageWarningField() const { return m_messageWarningField; }
    /// Shows the model's message in the message fields: a line in each, the lines past the
    /// last field in the last (see `messageFieldTexts`).
    void fillMessageFields(const PaymentViewModel &model);
    /// Writes \a message into the model as one undo step of the form.
    void setMessage(const QString &message);
    /// Puts \a town, chosen for the postal code in \a field, into that field's address.
    void didSelectCity(const QString &town, QLineEdit *field);
    /// Completes towns from the postal codes of the addresses; none before the form has a
    /// model, and none for foreign addresses.
    CitiesAutocompletion *citiesAutocompletion() const { return m_citiesAutocompletion; }

protected:
    /// Tab goes through the form as `keyViews()` says, once every part of the form is made.
    void showEvent(QShowEvent *event) override;
    /// The addresses' titles, given by each form.
    void setAddressTitles(const QString &first, const QString &second);
    /// Whose each address is ("Begünstigter", "Bank des Begünstigten"): the error sheet and a
    /// screen reader name every field of it with its party.
    void setAddressParties(const QString &first, const QString &second);
    /// The grid below the addresses where a form puts its own fields, two columns wide.
    QGridLayout *extraLayout() const { return m_extraLayout; }
    /// Leaves out the debit account's address, for a form whose second address already says
    /// who pays.
    void hideFromAddress();
    /// Warns on \a field while the message that \a message joins from \a lines is longer than
    /// the writer of the debit account's format takes; checked as the lines change and with
    /// each update.
    void watchMessageLength(const QList<QLineEdit *> &lines, ErrorTextField *field,
                            std::function<QString()> message);
    /// While \a field carries a mark, each key judges its text as its formatter reads it, without
    /// blanks, with \a isRight: a right text loses the mark at once, not only when the focus
    /// leaves the field and the form is checked again.
    void clearMarkWhenRight(ErrorTextField *field, std::function<bool(const QString &)> isRight);
    /// Puts \a count message fields into the extra grid, one a row from \a firstRow, in its
    /// second column. The message they join is written into the model when the editing of one
    /// ends, and the length warning watches them.
    void addMessageFields(int firstRow, int count);
    /// The message fields, top down; none for a form that adds none.
    const QList<ErrorTextField *> &messageFields() const { return m_messageFields; }
    /// Owner of the subscriptions to the current model, replaced with the model.
    QObject *modelScope() const { return m_modelScope; }

    virtual void bind(PaymentViewModel &model);
    /// Refreshes what the bindings do not carry: the sender and the length warnings.
    virtual void update(PaymentViewModel &model);

    /// Runs \a write with the model's undo registration off: a form's setter registers its own
    /// step, which puts the form back as well as the model.
    static void withoutUndo(PaymentViewModel &model, const std::function<void()> &write);
    /// Registers an undo step that, when it runs, acts on the form of class \a Form that the
    /// details window shows then, so that it survives the replacement of this form.
    template<class Form>
    void registerUndo(std::function<void(Form &)> handler)
    {
        registerUndoStep([handler](QWidget *form) {
            if (auto *current = dynamic_cast<Form *>(form))
                handler(*current);
        });
    }

private:
    void setupPostalCodeFormatters();
    void bindAddress(AddressViewModel *address, ErrorTextField *const (&fields)[5]);
    void registerUndoStep(std::function<void(QWidget *)> step);
    void unbind();
    void checkMessageLength();
    void messageDidEndEditing();

    ErrorTextField *m_firstAddressNameField = nullptr;
    ErrorTextField *m_firstAddressStreetField = nullptr;
    ErrorTextField *m_firstAddressBuildingField = nullptr;
    ErrorTextField *m_firstAddressPostalCodeField = nullptr;
    ErrorTextField *m_firstAddressCityField = nullptr;
    ErrorTextField *m_secondAddressNameField = nullptr;
    ErrorTextField *m_secondAddressStreetField = nullptr;
    ErrorTextField *m_secondAddressBuildingField = nullptr;
    ErrorTextField *m_secondAddressPostalCodeField = nullptr;
    ErrorTextField *m_secondAddressCityField = nullptr;
    QLabel *m_fromAddressTitle = nullptr;
    QLabel *m_fromAddressField = nullptr;
    QLabel *m_firstAddressTitle = nullptr;
    QLabel *m_secondAddressTitle = nullptr;
    QGridLayout *m_extraLayout = nullptr;
    QPointer<PaymentDetailsViewController> m_detailsController;
    QPointer<PaymentViewModel> m_paymentViewModel;
    CitiesAutocompletion *m_citiesAutocompletion = nullptr;
    /// Parent of this model's subscriptions and field bindings, replaced with the model.
    QObject *m_modelScope = nullptr;
    ErrorTextField *m_messageWarningField = nullptr;
    QList<ErrorTextField *> m_messageFields;
    std::function<QString()> m_message;
};

} // namespace tarnwick
