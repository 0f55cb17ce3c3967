#pragma once

#include <rules/debitaccountibanvalidator.h>
#include <entry/webpagereader.h>
#include <platform/expected.h>
#include <platform/store/storeerror.h>

#include <QDialog>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarnwick {

namespace platform {
class UserDefaults;
}

/// The sheet that turns a Swiss clearing number and a former account number into an IBAN: it
/// checks the clearing number against the bank master data, fills in the form of the
/// conversion service's page and reads the IBAN from the page's answer. The service's address
/// is the setting "iban_conversion.server_url"; without one the sheet says so.
class IBANConversionController final : public QDialog {
    Q_OBJECT
public:
    struct ConvertError {
        enum class Code {
            /// The page gave no IBAN; `statusText` is what it said instead, if anything.
            serverError,
            /// The form's answer had no body.
            emptyResult,
            emptyNumber,
            /// The clearing number is not a decimal integer.
            invalidIID,
            /// No service address is set, or it is no address.
            notConfigured,
            /// The address set is not https.
            insecureAddress,
            /// The form's answer is not UTF-8.
            invalidEncoding,
            /// What the page gave as the IBAN is none; `statusText` says why.
            invalidIBAN,
            /// The IBAN the page gave is of another clearing number than the one typed;
            /// `statusText` says which. It is handed on only when the user asks for it.
            otherClearing,
        };

        Code code = Code::serverError;
        std::optional<QString> statusText;

        friend bool operator==(const ConvertError &, const ConvertError &) = default;
    };
    /// Why a conversion ended without an IBAN.
    using Failure = std::variant<ConvertError, DebitAccountIBANValidator::Error,
                                 WebPageReader::Error, platform::StoreError>;
    /// Receives the IBAN exactly as the page shows it, once it has passed the checks of a typed
    /// one.
    using Completion = std::function<void(const QString &iban)>;

    /// The user default with the service's address (scheme, host and port).
    static QString serverAddressKey();
    /// The conversion page of the service that \a defaults name.
    static platform::Expected<QUrl, ConvertError>
    conversionPageAddress(const platform::UserDefaults &defaults);

    explicit IBANConversionController(QWidget *parent = nullptr);
    ~IBANConversionController() override;

    /// Shows the sheet over \a window, window-modal.
    void beginSheet(QWidget *window);
    /// Puts \a iid and \a number into the fields.
    void fill(const QString &iid, const QString &number);
    const Completion &completion() const { return m_completion; }
    void setCompletion(Completion completion) { m_completion = std::move(completion); }
    /// The time limit of each request to the service.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    /// Checks the fields and, when they pass, converts in the background.
    void convert();
    void showMessage(const Failure &failure);
    /// Closes the sheet; a conversion under way still ends, and its IBAN still reaches
    /// `completion`.
    void cancelOperation();
    bool isConverting() const { return m_converting; }

    QLineEdit *iidField() const { return m_iidField; }
    QLineEdit *numberField() const { return m_numberField; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    QPushButton *convertButton() const { return m_convertButton; }
    /// Shown with an IBAN of another clearing number: hands that IBAN on all the same.
    QPushButton *useButton() const { return m_useButton; }
    /// Hands on the IBAN of another clearing number that the last conversion gave.
    void useOfferedIBAN();
    QPushButton *cancelButton() const { return m_cancelButton; }
    QProgressBar *waitingIndicator() const { return m_waitingIndicator; }

    void reject() override;

Q_SIGNALS:
    /// A conversion has ended, with or without an IBAN.
    void conversionEnded();

private:
    void createControls();
    void finishConversion(const platform::Expected<QString, Failure> &result);
    void openTool(const QString &link);

    QLineEdit *m_iidField = nullptr;
    QLineEdit *m_numberField = nullptr;
    QLabel *m_iidTitle = nullptr;
    QLabel *m_numberTitle = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QPushButton *m_convertButton = nullptr;
    QPushButton *m_useButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QProgressBar *m_waitingIndicator = nullptr;
    Completion m_completion = [](const QString &) {};
    std::chrono::milliseconds m_timeout = WebPageReader::defaultTimeout;
    /// Shared with the conversion under way, which may outlast the sheet; released on the
    /// reader's own thread.
    std::shared_ptr<WebPageReader> m_webPageReader;
    bool m_converting = false;
    bool m_closed = false;
    /// The clearing number of the conversion under way, as typed when it began.
    qint64 m_typedClearing = 0;
    /// An IBAN of another clearing number, waiting for the user's word.
    QString m_offeredIBAN;

    friend class IBANConversionLocalizer;
};

/// Puts the texts on the conversion sheet.
class IBANConversionLocalizer {
public:
    static void localize(IBANConversionController &controller, const QUrl &service);
    /// The description as rich text: the link text, linked to \a link, in place of the first
    /// "${LINK}" of \a description; without the placeholder, or without a link, no link.
    static QString description(const QString &description, const QString &linkText,
                               const QUrl &link);
};

} // namespace tarnwick
