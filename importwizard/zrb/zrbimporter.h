#pragma once

#include "zrbaccountsreview.h"

#include <import/zrb/zrbpaymentserialization.h>

#include <import/zrbdirectory.h>
#include <importwizard/importer.h>

#include <QStringList>

#include <map>
#include <memory>
#include <optional>

namespace tarnwick {

class Tag;

/// Makes a new document from a ZRB data folder: the debit accounts (reviewed by the user), then
/// the categories as tags and the payments of the kept accounts, with orders for the payments
/// whose date has passed. Any failure stops the import before the document is written.
class ZRBImporter final : public Importer {
public:
    ZRBImporter(Files files, std::shared_ptr<ZRBAccountsReview> review,
                ZRBPaymentSerialization::TemplateMatcher hasMatchingTemplate);

    const std::optional<ZRBDirectory> &directory() const { return m_directory; }
    const QStringList &validAccounts() const { return m_validAccounts; }
    const std::map<qint64, Tag *> &tags() const { return m_tags; }

protected:
    void openSource() override;
    void convertRemainingData(LoadOldAccountsListViewController *screen) override;

private:
    void readAccounts(platform::ObjectContext &context);
    void showAccounts(const QList<ZRBAccountsReview::Entry> &entries);
    void convertAccounts(const QList<platform::ObjectId> &keptAccounts);
    void importAll(platform::ObjectContext &context);
    bool importTags(platform::ObjectContext &context);
    bool importPayments(platform::ObjectContext &context);
    bool createOrdersForPastPayments(platform::ObjectContext &context);

    std::shared_ptr<ZRBAccountsReview> m_review;
    ZRBPaymentSerialization::TemplateMatcher m_hasMatchingTemplate;
    std::optional<ZRBDirectory> m_directory;
    QStringList m_validAccounts;
    std::map<qint64, Tag *> m_tags;
};

} // namespace tarnwick
