#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include <concepts>

class QLabel;
class QPushButton;

namespace tarnwick {

/// Whoever shows the IBAN hint opens the conversion sheet when the user asks for it.
class IBANConversionHintViewControllerDelegate {
public:
    virtual void showIBANConversion() = 0;

protected:
    ~IBANConversionHintViewControllerDelegate() = default;
};

/// The small popup beside an IBAN field that says what the field wants and offers to convert
/// a former account number into an IBAN; an extra line may tell what is known of the account.
class IBANConversionHintViewController final : public QFrame {
    Q_OBJECT
public:
    explicit IBANConversionHintViewController(QWidget *parent = nullptr);

    /// Shows a new hint below \a anchor, closed by a click elsewhere; \a delegate is held
    /// weakly.
    template<class Delegate>
    requires std::derived_from<Delegate, QObject> &&
        std::derived_from<Delegate, IBANConversionHintViewControllerDelegate>
    static IBANConversionHintViewController *showBelow(QWidget *anchor, Delegate *delegate,
                                                       const QString &additionalText = {})
    {
        auto *hint = new IBANConversionHintViewController(anchor);
        hint->setDelegate(delegate, delegate);
        hint->setAdditionalText(additionalText);
        hint->popUp(anchor);
        return hint;
    }

    void setDelegate(QObject *owner, IBANConversionHintViewControllerDelegate *delegate);
    QString additionalText() const { return m_additionalText; }
    /// An extra line below the hint, hidden when empty.
    void setAdditionalText(const QString &text);

    QLabel *titleLabel() const { return m_title; }
    QLabel *additionalTextField() const { return m_additionalTextField; }
    QPushButton *button() const { return m_button; }

private:
    void popUp(QWidget *anchor);
    void buttonAction();

    QLabel *m_title = nullptr;
    QLabel *m_additionalTextField = nullptr;
    QPushButton *m_button = nullptr;
    QString m_additionalText;
    QPointer<QObject> m_delegateOwner;
    IBANConversionHintViewControllerDelegate *m_delegate = nullptr;
};

} // namespace tarnwick
