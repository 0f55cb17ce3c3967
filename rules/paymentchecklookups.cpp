#include "paymentchecklookups.h"

#include "externaldataibanformatsprovider.h"
#include "masterdatacontext.h"
#include "postaldirectoryanswers.h"
#include "sepachecker.h"

#include <rules/bankholidays.h>
#include <rules/debitaccountibanvalidator.h>

#include <platform/store/objectcontext.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <utility>

namespace tarnwick {

namespace {

// Answers of another provider, each country asked once. Workers may ask at the same time.
class RememberingIBANFormats final : public IBANFormatsProvider {
public:
    explicit RememberingIBANFormats(std::shared_ptr<const IBANFormatsProvider> source)
        : m_source(std::move(source))
    {}

    std::optional<QString> format(const QString &countryCode) const override
    {
        const QString key = countryCode.toUpper();
        {
            const QMutexLocker lock(&m_mutex);
            if (const auto found = m_answers.constFind(key); found != m_answers.cend())
                return *found;
        }
        const std::optional<QString> answer = m_source ? m_source->format(key) : std::nullopt;
        const QMutexLocker lock(&m_mutex);
        m_answers.insert(key, answer);
        return answer;
    }

private:
    std::shared_ptr<const IBANFormatsProvider> m_source;
    mutable QMutex m_mutex;
    mutable QHash<QString, std::optional<QString>> m_answers;
};

// The bank look-up of each clearing number once. The answers live apart from the check, since
// a look-up may answer after the caller stopped waiting for it.
class RememberingBankCheck final : public DebitAccountIBANValidator {
public:
    explicit RememberingBankCheck(std::shared_ptr<const IBANFormatsProvider> formats)
        : DebitAccountIBANValidator(std::move(formats))
    {}

    void validate(const QString &text, CheckFormat checkFormat,
                  Completion completion) const override
    {
        const auto bank = clearingNumberToLookUp(text, checkFormat);
        if (!bank) {
            completion(platform::Unexpected(bank.error()));
            return;
        }
        std::optional<Result> known;
        {
            const QMutexLocker lock(&m_answers->mutex);
            if (const auto found = m_answers->byBank.constFind(*bank);
                found != m_answers->byBank.cend())
                known = *found;
        }
        if (known) {
            completion(*known);
            return;
        }
        DebitAccountIBANValidator::validate(
            text, CheckFormat::No,
            [answers = m_answers, bank = *bank,
             completion = std::move(completion)](const Result &result) {
                {
                    const QMutexLocker lock(&answers->mutex);
                    answers->byBank.insert(bank, result);
                }
                completion(result);
            });
    }

private:
    struct Answers {
        QMutex mutex;
        QHash<qint32, Result> byBank;
    };
    std::shared_ptr<Answers> m_answers = std::make_shared<Answers>();
};

} // namespace

PaymentCheckLookups::PaymentCheckLookups()
    : PaymentCheckLookups(ExternalDataIBANFormatsProvider::shared())
{
    m_readsSEPAArea = true;
}

PaymentCheckLookups::PaymentCheckLookups(std::shared_ptr<const IBANFormatsProvider> ibanFormats,
                                         std::shared_ptr<const SEPAArea> sepaArea)
    : m_ibanFormats(std::make_shared<RememberingIBANFormats>(std::move(ibanFormats)))
    , m_bankCheck(std::make_unique<RememberingBankCheck>(m_ibanFormats))
    , m_sepaArea(std::move(sepaArea))
    , m_postalDirectory(std::make_unique<PostalDirectoryAnswers>())
{}

PaymentCheckLookups::~PaymentCheckLookups() = default;

void PaymentCheckLookups::setBankLookUpLimit(std::chrono::milliseconds limit)
{
    m_bankCheck->setAnswerLimit(limit);
}

const SEPAArea *PaymentCheckLookups::sepaArea() const
{
    // Every stored SEPA kind is judged again by the area: asked of the master data, each such
    // payment of a run would fetch it anew.
    std::call_once(m_sepaAreaRead, [this] {
        if (!m_readsSEPAArea || m_sepaArea)
            return;
        platform::ObjectContext *masterData = masterDataViewContext();
        if (!masterData || !masterData->isOnContextThread())
            return;
        if (std::optional<SEPAArea> read = SEPAArea::read(*masterData))
            m_sepaArea = std::make_shared<const SEPAArea>(std::move(*read));
    });
    return m_sepaArea.get();
}

const BankHolidayCalendar &PaymentCheckLookups::bankHolidays() const
{
    std::call_once(m_holidaysRead,
                   [this] { m_holidays = std::make_unique<BankHolidayCalendar>(); });
    return *m_holidays;
}

} // namespace tarnwick
