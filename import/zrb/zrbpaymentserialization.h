#pragma once

#include "zrbpaymentkeys.h"

#include <QStringList>

#include <functional>
#include <map>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class ImportReport;
class Payment;
class PaymentViewModel;
class Tag;

/// Turns the records of the ZRB payment tables into payments of the kept debit accounts,
/// saving a template for each recipient no template fits yet.
class ZRBPaymentSerialization {
public:
    using Keys = ZRBPaymentKeys;
    /// Whether a template already fits the payment the model holds; none asks the program's
    /// template matching.
    using TemplateMatcher =
        std::function<bool(const PaymentViewModel &model, platform::ObjectContext &context)>;

    ZRBPaymentSerialization(platform::ObjectContext &context, QStringList validAccounts,
                            std::map<qint64, Tag *> tags, TemplateMatcher hasMatchingTemplate);

    /// Where records left out or changed are noted; none notes nothing.
    void setReport(ImportReport *report) { m_report = report; }

    /// The new payment; none when the record has no kept account or no type code.
    Payment *payment(const CBFReader::Row &row);

private:
    void applyType(Payment &payment, const QString &code, const CBFReader::Row &row);
    void applyDomesticBank(Payment &payment);
    void markDone(Payment &payment);
    void saveTemplateUnlessMatched(Payment &payment);

    platform::ObjectContext &m_context;
    QStringList m_validAccounts;
    std::map<qint64, Tag *> m_tags;
    TemplateMatcher m_hasMatchingTemplate;
    ImportReport *m_report = nullptr;
};

} // namespace tarnwick
