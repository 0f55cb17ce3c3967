#include "oldtonewtemplateserialization.h"

#include "oldtonewaddressserialization.h"
#include "oldtonewutils.h"
#include <rules/sepachecker.h>

#include <rules/paymentviewmodel.h>
#include <model/basepayment.h>
#include <rules/paymentvalidator.h>
#include <yorvel/recipientkinds.h>

namespace tarnwick {

namespace {

std::optional<QString> accountText(const yorvel::AccountIdPointer &account)
{
    if (!account)
        return std::nullopt;
    return OldToNewUtils::withoutSpaces(account->string());
}

} // namespace

OldToNewTemplateSerialization::OldToNewTemplateSerialization(platform::ObjectContext &context,
                                                             platform::ObjectContext *masterData)
    : m_context(context)
    , m_masterData(masterData)
{}

PaymentTemplate *OldToNewTemplateSerialization::convert(const yorvel::Recipient &old) const
{
    auto address = [this](const std::optional<yorvel::Address> &from) -> Address * {
        return from ? OldToNewAddressSerialization(m_context).convert(*from) : nullptr;
    };
    auto beneficiaryAccount = [&old] {
        const auto *role = dynamic_cast<const yorvel::HasBeneficiaryAccountID *>(&old);
        return role ? accountText(role->beneficiaryAccountID()) : std::nullopt;
    };
    auto ownAccount = [&old] {
        const auto *role = dynamic_cast<const yorvel::HasAccountID *>(&old);
        return role ? accountText(role->accountID()) : std::nullopt;
    };
    const auto *clearingRole = dynamic_cast<const yorvel::HasClearingID *>(&old);
    const std::optional<QString> clearing =
        clearingRole ? clearingRole->clearingIDString() : std::nullopt;
    const auto *bicRole = dynamic_cast<const yorvel::HasIsBIC *>(&old);

    PaymentTemplate *entity = PaymentTemplate::insertNew(m_context);
    entity->setTitle(old.title());
    copyInformation(*entity, old);
    OldToNewUtils::convertAccountingText(old.accountingText(), *entity);
    entity->setCurrency(old.currency());
    entity->setAmount(old.amount());
    if (const auto *ocr = dynamic_cast<const yorvel::HasOCRReference *>(&old))
        entity->setOcrReferenceNumber(ocr->ocrReference());

    if (dynamic_cast<const yorvel::BankInternationalRecipient *>(&old)) {
        entity->setCreditorAccountID(beneficiaryAccount());
        entity->setCreditorAddress(address(old.beneficiaryAddress()));
        entity->setCreditorAgentID(OldToNewUtils::withoutSpaces(clearing));
        entity->setIsCreditorAgentBIC(bicRole && bicRole->isBIC());
        entity->setCreditorAgentAddress(address(old.recipientAddress()));
        SEPAChecker reach(m_masterData);
        reach.accountNumber = entity->creditorAccountID().value_or(QString());
        reach.currency = entity->currency().value_or(QString());
        reach.isBic = bicRole ? std::optional<bool>(bicRole->isBIC()) : std::nullopt;
        reach.clearingID = clearing;
        entity->setRawType(
            rawValue(reach.isSEPA() ? PaymentKind::foreignSEPA : PaymentKind::foreign));
        entity->setRawViewType(rawValue(PaymentViewType::international));
    } else if (dynamic_cast<const yorvel::ClearingRecipient *>(&old)) {
        entity->setCreditorAccountID(beneficiaryAccount());
        entity->setCreditorAddress(address(old.beneficiaryAddress()));
        entity->setCreditorAgentID(OldToNewUtils::withoutSpaces(clearing));
        entity->setCreditorAgentAddress(address(old.recipientAddress()));
        const QString currency = old.currency().value_or(QString()).toLower();
        const bool euroOrFranc = old.currency() && (currency == u"chf" || currency == u"eur");
        entity->setRawType(
            rawValue(euroOrFranc ? PaymentKind::iban : PaymentKind::foreignCurrency));
        entity->setRawViewType(rawValue(PaymentViewType::national));
    } else if (dynamic_cast<const yorvel::ESRRecipient *>(&old)) {
        entity->setRawType(rawValue(PaymentKind::isr));
        entity->setRawViewType(rawValue(PaymentViewType::orange));
        if (old.hasBeneficiary()) {
            entity->setCreditorAddress(address(old.beneficiaryAddress()));
            entity->setCreditorAgentAccountID(ownAccount());
            entity->setCreditorAgentAddress(address(old.recipientAddress()));
        } else {
            entity->setCreditorAddress(address(old.recipientAddress()));
            entity->setCreditorAccountID(ownAccount());
        }
    } else if (dynamic_cast<const yorvel::EZAG34Recipient *>(&old)) {
        entity->setCreditorAddress(address(old.recipientAddress()));
        entity->setRawType(rawValue(PaymentKind::bankCheque));
        entity->setRawViewType(rawValue(PaymentViewType::internationalCash));
    } else if (dynamic_cast<const yorvel::ESRecipient *>(&old)) {
        entity->setRawViewType(rawValue(PaymentViewType::red));
        if (old.hasBeneficiary()) {
            entity->setCreditorAccountID(beneficiaryAccount());
            entity->setCreditorAddress(address(old.beneficiaryAddress()));
            entity->setCreditorAgentID(OldToNewUtils::withoutSpaces(clearing));
            entity->setCreditorAgentAddress(address(old.recipientAddress()));
            entity->setCreditorAgentAccountID(ownAccount());
            entity->setRawType(rawValue(PaymentKind::is2));
        } else {
            entity->setRawType(rawValue(PaymentKind::is1));
            entity->setCreditorAddress(address(old.recipientAddress()));
            entity->setCreditorAccountID(ownAccount());
        }
    }

    PaymentViewModel model(PaymentViewModel::Value::forTemplate(entity), m_context);
    PaymentValidator::Errors checks = PaymentValidator::allChecks();
    checks.erase(PaymentValidator::Error::dateInPast);
    checks.erase(PaymentValidator::Error::weekendDate);
    entity->setIsValid(PaymentValidator::validate(model, checks).empty());
    return entity;
}

} // namespace tarnwick
