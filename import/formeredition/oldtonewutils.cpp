#include "oldtonewutils.h"

#include "oldtonewaddressserialization.h"

#include <model/basepayment.h>
#include <model/entityinfo.h>
#include <model/entityroles.h>
#include <model/wildcardtoken.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/ibanvalidator.h>
#include <rules/iid.h>
#include <yorvel/debitaccount.h>
#include <yorvel/dtapayments.h>
#include <yorvel/ezagpayments.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

Address *convertedAddress(const std::optional<yorvel::Address> &old,
                          platform::ObjectContext &context)
{
    if (!old)
        return nullptr;
    return OldToNewAddressSerialization(context).convert(*old);
}

template<class... Classes>
bool isKindOf(const yorvel::Payment &payment)
{
    return ((dynamic_cast<const Classes *>(&payment) != nullptr) || ...);
}

} // namespace

const QList<std::pair<QString, QString>> &OldToNewUtils::accountingTextPatterns()
{
    static const QList<std::pair<QString, QString>> patterns{
        {u"%[bBm]"_s, WildcardToken::month().stringValue},
        {u"%[q]"_s, WildcardToken::quarter().stringValue},
        {u"%[yY]"_s, WildcardToken::year().stringValue},
        {u":[bBm](\\/[yY])?-1"_s, WildcardToken::prevMonth().stringValue},
        {u":[bBm](\\/[yY])?\\+1"_s, WildcardToken::nextMonth().stringValue},
        {u":q(\\/[yY])?-1"_s, WildcardToken::prevQuarter().stringValue},
        {u":q(\\/[yY])?\\+1"_s, WildcardToken::nextQuarter().stringValue},
        {u":[yY]-1"_s, WildcardToken::prevYear().stringValue},
        {u":[yY]\\+1"_s, WildcardToken::nextYear().stringValue},
    };
    return patterns;
}

void OldToNewUtils::convertAccountingText(const std::optional<QString> &text, BasePayment &entity)
{
    if (!text) {
        entity.setAccountingText(QString());
        return;
    }
    QString result = *text;
    for (const auto &[pattern, wildcard] : accountingTextPatterns()) {
        // No wildcard holds "%" or ":", so replacing every match at once is the same as
        // replacing the first match again and again.
        const QRegularExpression expression(pattern);
        result.replace(expression, QString(wildcard).replace(u'\\', u"\\\\"_s));
    }
    entity.setAccountingText(result);
}

std::optional<QString> OldToNewUtils::debitAccountId(const yorvel::Payment &payment)
{
    const std::shared_ptr<yorvel::DebitAccount> account = payment.debitAccount();
    return account ? account->accountIdString() : std::nullopt;
}

std::optional<QString> OldToNewUtils::withoutSpaces(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return QString(*text).remove(u' ');
}

void OldToNewUtils::fillPaymentData(BasePayment &payment, const yorvel::Payment &old,
                                    platform::ObjectContext &context)
{
    payment.setAccountingText(old.accountingText());
    payment.setAccountingCreditID(old.accountingCreditId());
    payment.setCurrency(old.currency());
    payment.setAmount(old.amount());
    if (const auto *ocr = dynamic_cast<const yorvel::HasOCRReference *>(&old))
        payment.setReferenceNumber(ocr->ocrReference());
    const auto *bic = dynamic_cast<const yorvel::HasIsBIC *>(&old);
    payment.setIsCreditorAgentBIC(bic && bic->isBIC());
    const auto *clearing = dynamic_cast<const yorvel::HasClearingID *>(&old);
    const std::optional<QString> clearingText =
        clearing ? withoutSpaces(clearing->clearingIDString()) : std::nullopt;

    if (isKindOf<yorvel::EZAG28Payment, yorvel::DTA826Payment>(old)) {
        payment.setIsCreditorAgentBIC(false);
        if (old.hasBeneficiary()) {
            payment.setCreditorAddress(convertedAddress(old.beneficiaryAddress(), context));
            payment.setCreditorAgentAccountID(withoutSpaces(old.recipientAccountIdString()));
            payment.setCreditorAgentAddress(convertedAddress(old.recipientAddress(), context));
        } else {
            payment.setCreditorAccountID(withoutSpaces(old.recipientAccountIdString()));
            payment.setCreditorAddress(convertedAddress(old.recipientAddress(), context));
        }
    } else if (isKindOf<yorvel::EZAG22Payment, yorvel::DTA827PzPayment>(old)) {
        if (old.hasBeneficiary()) {
            payment.setCreditorAccountID(withoutSpaces(old.beneficiaryAccountIdString()));
            payment.setCreditorAddress(convertedAddress(old.beneficiaryAddress(), context));
            payment.setCreditorAgentAccountID(withoutSpaces(old.recipientAccountIdString()));
            payment.setCreditorAgentID(clearingText);
            payment.setCreditorAgentAddress(convertedAddress(old.recipientAddress(), context));
            // A red slip to a Swiss bank account names its bank by the IBAN's clearing number.
            if (payment.creditorAgentID().value_or(QString()).isEmpty()) {
                const IBANValidator validator({u"CH"_s, u"LI"_s},
                                              ExternalDataIBANFormatsProvider::shared());
                const QString iban = payment.creditorAccountID().value_or(QString());
                if (validator.isValid(iban))
                    payment.setCreditorAgentID(iid(iban));
            }
        } else {
            payment.setCreditorAccountID(withoutSpaces(old.recipientAccountIdString()));
            payment.setCreditorAddress(convertedAddress(old.recipientAddress(), context));
        }
    } else if (isKindOf<yorvel::EZAG24Payment, yorvel::EZAG34Payment>(old)) {
        payment.setCreditorAddress(convertedAddress(old.recipientAddress(), context));
    } else {
        payment.setCreditorAccountID(withoutSpaces(old.beneficiaryAccountIdString()));
        payment.setCreditorAddress(convertedAddress(old.beneficiaryAddress(), context));
        payment.setCreditorAgentAccountID(withoutSpaces(old.recipientAccountIdString()));
        payment.setCreditorAgentID(clearingText);
        payment.setIsCreditorAgentBIC(bic && bic->isBIC());
        payment.setCreditorAgentAddress(convertedAddress(old.recipientAddress(), context));
    }
}

void copyInformation(HasInformation &entity, const yorvel::BKRecord &old)
{
    EntityInfo *info = entity.info();
    if (!info)
        return;
    info->setCreationUser(old.creationUser());
    info->setCreationDate(old.creationDate());
    info->setModificationDate(old.modificationDate());
    info->setModificationUser(old.modificationUser());
}

} // namespace tarnwick
