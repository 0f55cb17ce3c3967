#pragma once

#include "bkrecord.h"
#include "yorvel_export.h"

#include <platform/decimal.h>

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>

namespace yorvel {

class DebitAccount;

/// A payment order of the former edition (a payment file it exported), a record of the table
/// "QZPayInstructions".
class YORVEL_EXPORT PayInstruction : public BKRecord {
public:
    /// No account, no date.
    PayInstruction();
    /// The account's key, the empty path, the date, total 0, the empty currency, count 0, every
    /// flag off, status 0.
    PayInstruction(const BKRecord *debitAccount, const std::optional<QDateTime> &exportDate);
    PayInstruction(const PayInstruction &other) = default;

    std::shared_ptr<BKRecord> copy() const override;
    QString className() const override;
    QStringList superclassNames() const override;
    BKFieldValue valueForField(BKField field) const override;
    void decode(tarnwick::platform::KeyedDecoder &decoder) override;
    void encode(tarnwick::platform::KeyedEncoder &encoder) const override;

    /// The account of `debitAccountKey` in the order's document, or none.
    std::shared_ptr<DebitAccount> debitAccount() const;
    /// That account's identifier text; "" without an account.
    QString debitAccountId() const;
    /// That account's title; "" without an account.
    QString debitAccountTitle() const;
    /// The file name of `path`.
    QString exportFileName() const;
    /// "***" for several currencies, else the total as "#,##0.00" with the locale's separators.
    QString displayAmount() const;
    /// "***" for several currencies, else `currency`.
    std::optional<QString> displayCurrency() const;
    /// Copies of the order's active payments, in print order.
    std::vector<std::shared_ptr<BKRecord>> payments() const;

    static std::weak_ordering orderByExportDate(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDebitAccountTitle(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDebitAccountId(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByExportFileName(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDisplayAmount(const BKRecord &left, const BKRecord &right);
    static std::weak_ordering orderByDisplayCurrency(const BKRecord &left, const BKRecord &right);

    std::optional<std::int64_t> debitAccountKey() const { return m_debitAccountKey; }
    void setDebitAccountKey(std::optional<std::int64_t> key) { m_debitAccountKey = key; }
    std::optional<QString> path() const { return m_path; }
    void setPath(const std::optional<QString> &path) { m_path = path; }
    std::optional<QDateTime> exportDate() const { return m_exportDate; }
    void setExportDate(const std::optional<QDateTime> &date) { m_exportDate = date; }
    std::optional<tarnwick::platform::Decimal> totalAmount() const { return m_totalAmount; }
    void setTotalAmount(const std::optional<tarnwick::platform::Decimal> &total)
    {
        m_totalAmount = total;
    }
    std::optional<QString> currency() const { return m_currency; }
    void setCurrency(const std::optional<QString> &currency) { m_currency = currency; }
    std::int64_t paymentCount() const { return m_paymentCount; }
    void setPaymentCount(std::int64_t count) { m_paymentCount = count; }
    bool multipleCurrencies() const { return m_multipleCurrencies; }
    void setMultipleCurrencies(bool multiple) { m_multipleCurrencies = multiple; }
    bool express() const { return m_express; }
    void setExpress(bool express) { m_express = express; }
    bool withPriority() const { return m_withPriority; }
    void setWithPriority(bool priority) { m_withPriority = priority; }
    bool salaryInstruction() const { return m_salaryInstruction; }
    void setSalaryInstruction(bool salary) { m_salaryInstruction = salary; }
    bool inArchive() const { return m_inArchive; }
    void setInArchive(bool inArchive) { m_inArchive = inArchive; }
    bool exported() const { return m_exported; }
    void setExported(bool exported) { m_exported = exported; }
    std::uint32_t status() const { return m_status; }
    void setStatus(std::uint32_t status) { m_status = status; }

    QString description() const override;

private:
    std::optional<std::int64_t> m_debitAccountKey;
    std::optional<QString> m_path;
    std::optional<QDateTime> m_exportDate;
    std::optional<tarnwick::platform::Decimal> m_totalAmount;
    std::optional<QString> m_currency;
    std::int64_t m_paymentCount = 0;
    bool m_multipleCurrencies = false;
    bool m_express = false;
    bool m_withPriority = false;
    bool m_salaryInstruction = false;
    bool m_inArchive = false;
    bool m_exported = false;
    std::uint32_t m_status = 0;
};

/// The amount as "#,##0.00;0.00;-#,##0.00" with the default locale's separators.
YORVEL_EXPORT QString groupedAmountText(const tarnwick::platform::Decimal &amount);

} // namespace yorvel
