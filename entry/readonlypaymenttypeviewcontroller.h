#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;

namespace tarnwick {

class AddressViewModel;
class PaymentViewModel;
class TextFormatter;

/// The display text of an address: the name, the street with its building number when there is
/// either, then the postal code and the town. An empty address gives a single line break.
QString readonlyAddressText(const AddressViewModel *address);

/// The type-specific half of a payment shown without editing: accounts, amount, addresses,
/// message. The views only read their model; a new model comes with a new view.
class ReadonlyPaymentTypeViewController : public QWidget {
    Q_OBJECT

public:
    explicit ReadonlyPaymentTypeViewController(QWidget *parent = nullptr);
    ~ReadonlyPaymentTypeViewController() override;

    PaymentViewModel *paymentViewModel() const;
    /// The shown payment; the owner keeps it and calls `reload()`.
    void setPaymentViewModel(PaymentViewModel *model);

    /// Fills the fields from the model; without a model nothing changes.
    virtual void reload();

    static QString addressText(const AddressViewModel *address)
    {
        return readonlyAddressText(address);
    }

    QLabel *firstAddressLabel() const { return m_firstAddressLabel; }
    QLabel *secondAddressLabel() const { return m_secondAddressLabel; }
    QLabel *amountField() const { return m_amountField; }
    QLabel *fromAddressLabel() const { return m_fromAddressLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *salaryTextLabel() const { return m_salaryTextLabel; }

protected:
    /// A read-only text field with \a caption above it, both in one box at \a row and \a column
    /// of \a grid (the view's own grid when none).
    QLabel *addField(const QString &caption, int row, int column, QGridLayout *grid = nullptr);
    /// The box that holds \a field and its caption.
    static QWidget *fieldBox(const QLabel *field);
    static QLabel *captionOf(const QLabel *field);
    /// The captions above the first and the second address.
    void setAddressTitles(const QString &first, const QString &second);
    /// Where the subclasses put their own fields, below the addresses and the amount.
    QGridLayout *extraLayout() const { return m_extraLayout; }
    /// Whether the amount field shows the currency code before the number.
    void setAmountShowsCurrency(bool shows) { m_amountShowsCurrency = shows; }
    /// Fixes the light look of the paper slips, whatever the desktop's colours.
    void useLightAppearance();
    /// Read-only views keep Escape to themselves.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<PaymentViewModel> m_paymentViewModel;
    QGridLayout *m_grid = nullptr;
    QGridLayout *m_extraLayout = nullptr;
    QLabel *m_firstAddressLabel = nullptr;
    QLabel *m_secondAddressLabel = nullptr;
    QLabel *m_amountField = nullptr;
    QLabel *m_fromAddressLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_salaryTextLabel = nullptr;
    bool m_amountShowsCurrency = true;
};

/// The text \a formatter shows for \a value; empty when it shows none.
QString formattedText(const TextFormatter &formatter, const QVariant &value);
/// The written form of a postal account number, or the number as stored when it has none.
QString postAccountText(const QString &number);
/// A label whose text the user can select and copy but not change.
QLabel *makeReadonlyField(QWidget *parent);

} // namespace tarnwick
