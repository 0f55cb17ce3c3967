#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace tarnwick {

class BankHolidayCalendar;
class DebitAccountIBANValidator;
class IBANFormatsProvider;
class PostalDirectoryAnswers;
class SEPAArea;

/// What one run of payment checks asks of the master data again and again: the IBAN formats of
/// the countries, the banks of red slips' final beneficiaries, the bank holidays and the postal
/// directory's countries and towns, each fetched once in the run.
/// Made for one run (an order being made) and dropped after it, so that the next run sees an
/// update of the master data.
class PaymentCheckLookups {
public:
    /// Over the program's master data, its SEPA area read on the first question of the run.
    PaymentCheckLookups();
    /// The formats of \a ibanFormats, the banks of the program's master data.
    /// With \a sepaArea, the SEPA area as read once for the run.
    explicit PaymentCheckLookups(std::shared_ptr<const IBANFormatsProvider> ibanFormats,
                                 std::shared_ptr<const SEPAArea> sepaArea = {});
    ~PaymentCheckLookups();
    PaymentCheckLookups(const PaymentCheckLookups &) = delete;
    PaymentCheckLookups &operator=(const PaymentCheckLookups &) = delete;

    /// The formats, each country's read once.
    const std::shared_ptr<const IBANFormatsProvider> &ibanFormats() const { return m_ibanFormats; }
    /// The check of a red slip's final beneficiary's IBAN, each bank looked up once.
    const DebitAccountIBANValidator &bankCheck() const { return *m_bankCheck; }
    /// How long a check waits for a bank's look-up (`DebitAccountIBANValidator::answerLimit`).
    void setBankLookUpLimit(std::chrono::milliseconds limit);
    /// The SEPA area read for the run; none where the checks ask the master data (no master
    /// data on this thread, or none given).
    const SEPAArea *sepaArea() const;
    /// The master data's bank holidays, read on the first question of the run.
    const BankHolidayCalendar &bankHolidays() const;
    /// The postal directory's answers of the run, which the judging of a payment stored without
    /// its creditor's country asks; taken under a `PostalDirectoryAnswers::Scope`.
    const PostalDirectoryAnswers &postalDirectory() const { return *m_postalDirectory; }

private:
    std::shared_ptr<const IBANFormatsProvider> m_ibanFormats;
    std::unique_ptr<DebitAccountIBANValidator> m_bankCheck;
    mutable std::shared_ptr<const SEPAArea> m_sepaArea;
    /// Whether the area is read from the program's master data on the first question.
    bool m_readsSEPAArea = false;
    mutable std::once_flag m_sepaAreaRead;
    mutable std::once_flag m_holidaysRead;
    mutable std::unique_ptr<BankHolidayCalendar> m_holidays;
    std::unique_ptr<PostalDirectoryAnswers> m_postalDirectory;
};

} // namespace tarnwick
