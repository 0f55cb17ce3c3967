#include "debitaccountvalidator.h"

#include "bankpaymentrules.h"
#include "debitaccountviewmodel.h"

#include <QFileInfo>

#include <future>
#include <memory>

namespace tarnwick {

const DebitAccountValidator::Errors &DebitAccountValidator::all()
{
    static const Errors errors = {
        Error::emptyName,        Error::emptyTemplate,   Error::emptyFormat,
        Error::emptyAddressName, Error::emptyPostalCode, Error::emptyCity,
        Error::storageInvalid,   Error::invalidIBAN,     Error::invalidFeeIBAN,
    };
    return errors;
}

DebitAccountValidator::DebitAccountValidator(
    std::shared_ptr<const DebitAccountIBANValidator> ibanValidator)
    : m_ibanValidator(std::move(ibanValidator))
{
    Q_ASSERT(m_ibanValidator);
}

DebitAccountValidator::Errors DebitAccountValidator::validate(const DebitAccountViewModel &model,
                                                              const Errors &checks) const
{
    Errors failed;
    const auto check = [&](Error error, const auto &fails) {
        if (checks.contains(error) && fails())
            failed.insert(error);
    };
    check(Error::emptyName, [&] { return model.name().isEmpty(); });
    check(Error::emptyTemplate, [&] { return model.fileTemplate().isEmpty(); });
    check(Error::emptyFormat, [&] { return !debitAccountFormat(model.rawFormat()); });
    // The holder's name is the ordering party of every file; blanks, or signs the files cannot
    // carry, leave it empty there.
    check(Error::emptyAddressName,
          [&] { return !BankPaymentRules::hasWritableName(model.addressName()); });
    check(Error::emptyPostalCode, [&] { return model.postalCode().isEmpty(); });
    check(Error::emptyCity, [&] { return model.city().isEmpty(); });
    check(Error::storageInvalid, [&] {
        // A file there counts as much as a folder; access rights are not looked at.
        return model.fileLocation().isEmpty() || !QFileInfo::exists(model.fileLocation());
    });
    check(Error::invalidIBAN,
          [&] { return model.number().isEmpty() || isInvalidIBAN(model.number()); });
    check(Error::invalidFeeIBAN,
          [&] { return !model.feeNumber().isEmpty() && isInvalidIBAN(model.feeNumber()); });
    return failed;
}

std::optional<DebitAccountIBANValidator::Error>
DebitAccountValidator::ibanError(const QString &number) const
{
    // The answer comes either inside the call or from the look-up's worker, never from this
    // thread's event loop, so waiting here cannot stall the answer. The promise's state is
    // shared, so the worker may still be finishing its call when this one returns.
    using Answer = std::optional<DebitAccountIBANValidator::Error>;
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> failure = answer->get_future();
    m_ibanValidator->validate(number, DebitAccountIBANValidator::CheckFormat::Yes,
                              [answer](const DebitAccountIBANValidator::Result &result) {
                                  answer->set_value(result ? Answer() : Answer(result.error()));
                              });
    return failure.get();
}

} // namespace tarnwick
