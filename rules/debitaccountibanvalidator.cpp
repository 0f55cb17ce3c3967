#include "debitaccountibanvalidator.h"

#include <rules/bankpaymentrules.h>
#include <rules/iid.h>
#include <rules/masterdatatasks.h>

#include <platform/store/objectcontext.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/masterdatalookups.h>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = DebitAccountIBANValidator::Error;

constexpr qint32 postFinanceClearingNumber = 9000;

} // namespace

DebitAccountIBANValidator::DebitAccountIBANValidator()
    : DebitAccountIBANValidator(ExternalDataIBANFormatsProvider::shared())
{}

DebitAccountIBANValidator::DebitAccountIBANValidator(
    std::shared_ptr<const IBANFormatsProvider> formats)
    : m_formatter({u"CH"_s, u"LI"_s}, std::move(formats))
{}

platform::Expected<qint32, Error>
DebitAccountIBANValidator::clearingNumberToLookUp(const QString &text,
                                                  CheckFormat checkFormat) const
{
    if (checkFormat == CheckFormat::Yes) {
        const auto value = m_formatter.objectValueOrError(text);
        if (!value)
            return platform::Unexpected(Error{Error::Code::formatterError, value.error()});
    }
    // QR-IIDs have entries of their own in the bank master data, so the look-up alone would
    // take a QR-IBAN for a bank account that can be debited.
    if (BankPaymentRules::isQRIBAN(text))
        return platform::Unexpected(Error{Error::Code::qrIBAN});
    const std::optional<QString> clearingID = iid(text);
    const std::optional<qint32> bankNumber =
        clearingID ? clearingNumber(*clearingID) : std::nullopt;
    if (!bankNumber)
        return platform::Unexpected(Error{Error::Code::notSwiss});
    return *bankNumber;
}

void DebitAccountIBANValidator::validate(const QString &text, CheckFormat checkFormat,
                                         Completion completion) const
{
    const auto bankNumber = clearingNumberToLookUp(text, checkFormat);
    if (!bankNumber) {
        completion(platform::Unexpected(bankNumber.error()));
        return;
    }
    performMasterDataBackgroundTask([number = *bankNumber, completion = std::move(completion)](
                                        platform::ObjectContext *context) {
        // Whatever goes wrong here, the completion runs: callers block until it does.
        if (!context) {
            completion(platform::Unexpected(Error{Error::Code::invalid, {}, number}));
            return;
        }
        const auto bank = findBank(number, *context);
        if (!bank || !*bank) {
            completion(platform::Unexpected(Error{Error::Code::invalid, {}, number}));
            return;
        }
        completion(**bank);
    });
}

platform::Expected<std::optional<DebitAccountIBANValidator::Bank>, platform::StoreError>
findBank(qint32 clearingNumber, platform::ObjectContext &context)
{
    const auto record = fetchBankRecord(clearingNumber, context);
    if (!record)
        return platform::Unexpected(record.error());
    if (!*record)
        return std::optional<DebitAccountIBANValidator::Bank>();
    const platform::ManagedObject &found = **record;
    return std::optional<DebitAccountIBANValidator::Bank>(DebitAccountIBANValidator::Bank{
        found.value(u"bank"_s).toString(),
        found.value(u"bcNo"_s).toInt() == postFinanceClearingNumber});
}

} // namespace tarnwick
