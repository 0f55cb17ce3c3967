#pragma once

#include "baseaccountviewcontroller.h"
#include <model/debitaccountcodes.h>
#include "debitaccountibandelegate.h"

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tarnwick {

class ChooseLocationButton;
class ErrorTextField;
class ErrorTokenField;
class ErrorView;
class TwoButtonsHandler;
class WildcardTokensFieldManager;

/// Chooses a folder starting in \a folder; empty when the user cancels.
using FolderChooser = std::function<QString(QWidget *parent, const QString &folder)>;

/// The second step of the debit-account editor: the payment-file format, the folder and name
/// template of the payment files, the fee account and the debit advice. Its last button marks
/// the account complete.
class ProcessingInfoViewController final : public BaseAccountViewController,
                                           public DebitAccountIBANDelegateCallbacks {
    Q_OBJECT
public:
    using Format = DebitAccountFormat;

    explicit ProcessingInfoViewController(QWidget *parent = nullptr);

    /// Run by the back button.
    void setBackHandler(std::function<void()> handler) { m_backHandler = std::move(handler); }
    void setFolderChooser(FolderChooser chooser);
    QPushButton *continueButton() const { return m_continueButton; }
    WildcardTokensFieldManager *templateDelegate() const { return m_templateDelegate; }

    /// Every appearance refreshes the controls and asks the bank's settings again.
    void viewWillAppear() override;

    /// Undoable changes; \a updateControl also shows the value (as undo and redo do).
    void setFormat(std::optional<Format> format, bool updateControl);
    void setFileTemplate(const QString &fileTemplate, bool updateControl);
    void setFeeNumber(const QString &number, bool updateControl);
    void setDebitAdvice(qint32 advice, bool updateControl);

    void clearBankName() override {}
    bool shouldLookUpBank() override { return false; }
    void showBankName(const QString &, bool) override {}
    void showInvalidNumber(const DebitAccountIBANValidator::Error &error) override;

protected:
    void finishStep() override;
    void bindModel() override;
    void updateControls() override;

private:
    void createFileBox();
    void createFeeAndAdvice();
    void createButtons();
    void registerUndo(std::function<void()> undo);
    void showFormat(std::optional<Format> format);
    void offerFormatAndFee();
    void updateAdviceInfo();
    void chooseFolder(const QString &folder);

    DebitAccountIBANDelegate *m_ibanDelegate = nullptr;
    QWidget *m_formatContainer = nullptr;
    ErrorView *m_formatErrorView = nullptr;
    TwoButtonsHandler *m_formatHandler = nullptr;
    QRadioButton *m_isoButton = nullptr;
    QRadioButton *m_dtaButton = nullptr;
    QPushButton *m_infoFormatButton = nullptr;
    ChooseLocationButton *m_fileLocationButton = nullptr;
    ErrorTokenField *m_fileTemplateField = nullptr;
    WildcardTokensFieldManager *m_templateDelegate = nullptr;
    QPushButton *m_infoTemplateButton = nullptr;
    QGroupBox *m_feeAccountBox = nullptr;
    ErrorTextField *m_accountNumberField = nullptr;
    QComboBox *m_advicePopUp = nullptr;
    QLabel *m_adviceInfo = nullptr;
    QPushButton *m_continueButton = nullptr;

    std::optional<Format> m_selectedFormat;
    std::function<void()> m_backHandler = [] {};
    QMetaObject::Connection m_locationBinding;
};

} // namespace tarnwick
