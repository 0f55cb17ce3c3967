#pragma once

#include <platform/expected.h>
#include <platform/store/storeerror.h>
#include <rules/ibanformatter.h>

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Checks the IBAN of a debit account: Swiss or Liechtenstein by the master data's formats, with
/// a clearing number of a bank the bank master data knows.
class DebitAccountIBANValidator {
public:
    struct Error {
        enum class Code {
            /// The formatter refused the text; `description` says why.
            formatterError,
            /// No usable clearing number in the text.
            notSwiss,
            /// No bank with that clearing number (or the bank master data cannot be read).
            invalid,
            /// A QR-IBAN: it takes payments with a QR reference only, and debits nothing.
            qrIBAN,
        };

        Code code = Code::invalid;
        /// formatterError: the formatter's own description.
        QString description = {};
        /// invalid: the clearing number looked up, when there was one to look up.
        std::optional<qint32> clearingNumber = {};

        friend bool operator==(const Error &, const Error &) = default;
    };

    /// The bank found for the clearing number.
    struct Bank {
        QString name;
        bool isPostFinance = false;

        friend bool operator==(const Bank &, const Bank &) = default;
    };

    using Result = platform::Expected<Bank, Error>;
    using Completion = std::function<void(const Result &result)>;
    enum class CheckFormat { No, Yes };

    /// The formatter takes IBANs of "CH" and "LI" only, with the formats of the master-data view
    /// context.
    DebitAccountIBANValidator();
    /// As above, with the formats of \a formats.
    explicit DebitAccountIBANValidator(std::shared_ptr<const IBANFormatsProvider> formats);
    virtual ~DebitAccountIBANValidator() = default;
    DebitAccountIBANValidator(const DebitAccountIBANValidator &) = delete;
    DebitAccountIBANValidator &operator=(const DebitAccountIBANValidator &) = delete;

    const IBANFormatter &formatter() const { return m_formatter; }

    /// How long a caller that blocks for an answer waits before it counts the check as failed.
    /// The look-up always answers; the limit only guards against a store that hangs.
    static constexpr std::chrono::milliseconds defaultAnswerLimit{60 * 1000};
    std::chrono::milliseconds answerLimit() const { return m_answerLimit; }
    /// A slower machine (a profiler running the program) needs a longer limit.
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }

    /// Checks \a text and hands the result to \a completion, exactly once: inside this call when
    /// the text fails before the bank look-up, else later on the worker that looked the bank up
    /// (never on the calling thread, so a caller may block until it comes). Call it on the
    /// thread of the master-data view context.
    virtual void validate(const QString &text, CheckFormat checkFormat,
                          Completion completion) const;

protected:
    /// The checks before the bank look-up: the clearing number to look up, or why there is none.
    platform::Expected<qint32, Error> clearingNumberToLookUp(const QString &text,
                                                             CheckFormat checkFormat) const;

private:
    IBANFormatter m_formatter;
    std::chrono::milliseconds m_answerLimit = defaultAnswerLimit;
};

/// The bank with \a clearingNumber (its main record, branch 0); none when the master data has
/// none. Runs on the thread of \a context.
platform::Expected<std::optional<DebitAccountIBANValidator::Bank>, platform::StoreError>
findBank(qint32 clearingNumber, platform::ObjectContext &context);

} // namespace tarnwick
