#pragma once

#include <importwizard/importer.h>
#include <platform/store/managedobject.h>
#include <rules/debitaccountvalidator.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace yorvel {
class BKRecord;
class QZDocument;
} // namespace yorvel

namespace tarnwick {

class DebitAccount;
class QZ1Importer;

/// One account under review with the problems its check found.
struct AccountReviewItem {
    DebitAccount *acc = nullptr;
    DebitAccountValidator::Errors errors;
};

/// What the account review works on: a context of the main thread and the accounts in it. The
/// review edits and removes accounts here; the import goes on with the accounts left.
struct AccountReviewInput {
    platform::ObjectContext *context = nullptr;
    QList<AccountReviewItem> items;
};

/// Imports a document of the former desktop edition: its active debit accounts are converted
/// and reviewed, then its recipients become templates and its payments and payment orders
/// those of the new document.
class QZ1Importer final : public Importer {
public:
    /// Shows the account review over `input`, replacing the progress screen; the review tells
    /// the importer to go on through `accountsListDidContinue()`.
    using ReviewPresenter =
        std::function<void(QZ1Importer &importer, std::shared_ptr<AccountReviewInput> input)>;

    QZ1Importer(const QUrl &oldURL, const QUrl &newURL);
    ~QZ1Importer() override;

    /// The review presenter new importers start with.
    static void setSharedReviewPresenter(ReviewPresenter presenter);
    void setReviewPresenter(ReviewPresenter presenter) { m_reviewPresenter = std::move(presenter); }

    /// Reads the former-edition package at the old path.
    platform::Expected<void, ImportError> open();

    const yorvel::QZDocument *document() const { return m_document.get(); }
    /// Old account ids of the accounts kept on the review.
    const QStringList &validAccounts() const { return m_validAccounts; }
    /// The payments of kept accounts, active or not; computed once.
    const std::vector<std::shared_ptr<yorvel::BKRecord>> &validPayments();
    const std::shared_ptr<AccountReviewInput> &review() const { return m_review; }

protected:
    void openSource() override;
    void convertRemainingData(LoadOldAccountsListViewController *screen) override;

private:
    void convertAccounts(platform::ObjectContext &context);
    void
    showReview(const QList<std::pair<platform::ObjectId, DebitAccountValidator::Errors>> &items);
    void convertRecords(platform::ObjectContext &context);

    std::unique_ptr<yorvel::QZDocument> m_document;
    QStringList m_validAccounts;
    std::optional<std::vector<std::shared_ptr<yorvel::BKRecord>>> m_validPayments;
    std::unique_ptr<platform::ObjectContext> m_reviewContext;
    std::shared_ptr<AccountReviewInput> m_review;
    ReviewPresenter m_reviewPresenter;
};

} // namespace tarnwick
