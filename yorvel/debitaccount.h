#pragma once

#include "address.h"
#include "bkrecord.h"
#include "capabilities.h"
#include "clearingid.h"
#include "yorvel_export.h"

#include <platform/keyedarchive/archivedvalues.h>

#include <QString>
#include <QUrl>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>

namespace yorvel {

/// A debit account of the former edition, a record of the table "QZDebitAccounts".
class YORVEL_EXPORT DebitAccount : public BKRecord, public QZRecordValidation {
public:
    /// A new account: empty title, postal type, an empty postal account, currency "CHF", a new
    /// owner, the export path and web browser of the user's settings, the export prefix
    /// "Tarnwick %y-%m-%d.dta", the default flag set.
    DebitAccount();
    DebitAccount(const DebitAccount &other) = default;

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    BKFieldValue valueForField(BKField field) const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;

    /// Collects the reasons in the error text: "TitleEmpty", "AccountTitleExists" (another
    /// active account of the document has the title), the identifier's, "ClearingIdInvalid"
    /// (bank accounts only), "NameEmpty", "PostCodeEmpty", "TownEmpty". Never fails.
    tarnwick::platform::Expected<bool, BKRecord::Error> isValid() const override;
    bool isEqualToDebitAccount(const DebitAccount &other) const;
    bool compareAccountId(const AccountId &accountId) const;

    static std::weak_ordering orderByTitle(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByAccountId(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByCurrency(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByClearingId(const BKRecord &left, const BKRecord &right);

    std::optional<QString> accountIdString() const;
    std::optional<QString> clearingIdString() const;

    std::optional<QString> title() const { return m_title; }
    void setTitle(const std::optional<QString> &title) { m_title = title; }
    std::uint32_t type() const { return m_type; }
    void setType(std::uint32_t type) { m_type = type; }
    AccountIdPointer accountId() const { return m_accountId; }
    void setAccountId(const AccountIdPointer &accountId) { m_accountId = accountId; }
    std::optional<ClearingId> clearingId() const { return m_clearingId; }
    void setClearingId(const std::optional<ClearingId> &clearingId) { m_clearingId = clearingId; }
    std::optional<QString> currency() const { return m_currency; }
    void setCurrency(const std::optional<QString> &currency) { m_currency = currency; }
    std::optional<Address> owner() const { return m_owner; }
    void setOwner(const std::optional<Address> &owner) { m_owner = owner; }
    std::optional<QString> accountingNo() const { return m_accountingNo; }
    void setAccountingNo(const std::optional<QString> &number) { m_accountingNo = number; }
    std::optional<QString> exportPath() const { return m_exportPath; }
    void setExportPath(const std::optional<QString> &path) { m_exportPath = path; }
    std::optional<QString> webBrowser() const { return m_webBrowser; }
    void setWebBrowser(const std::optional<QString> &browser) { m_webBrowser = browser; }
    std::optional<QString> exportPrefix() const { return m_exportPrefix; }
    void setExportPrefix(const std::optional<QString> &prefix) { m_exportPrefix = prefix; }
    std::optional<QUrl> loginURL() const { return m_loginURL; }
    void setLoginURL(const std::optional<QUrl> &url) { m_loginURL = url; }
    /// An archived icon is kept as a mark only; the image itself is never decoded.
    bool hasIcon() const { return m_icon.has_value(); }
    bool isDefault() const { return m_isDefault; }
    void setIsDefault(bool isDefault) { m_isDefault = isDefault; }

    QString description() const override;

private:
    std::optional<QString> m_title;
    std::uint32_t m_type = 0;
    AccountIdPointer m_accountId;
    std::optional<ClearingId> m_clearingId;
    std::optional<QString> m_currency;
    std::optional<Address> m_owner;
    std::optional<QString> m_accountingNo;
    std::optional<QString> m_exportPath;
    std::optional<QString> m_webBrowser;
    std::optional<QString> m_exportPrefix;
    std::optional<QUrl> m_loginURL;
    std::optional<tarnwick::platform::ArchivedImage> m_icon;
    bool m_isDefault = true;
};

} // namespace yorvel
