#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace tarnwick {

// Enumerations whose raw values the stores keep in integer attributes. The raw values are part
// of the stored format and never change; a raw value that is not listed converts to none.

/// The kind of a payment (`BasePayment::Kind`), stored in `rawType`. There is no 2: the two red
/// slips are 21 and 22.
enum class PaymentKind : qint32 {
    isr = 1,
    is1 = 21,
    is2 = 22,
    iban = 3,
    foreignCurrency = 4,
    foreignSEPA = 5,
    foreign = 6,
    domesticPostal = 7,
    bankCheque = 8,
};

/// Who bears the charges (`BasePayment::ChargeBearer`), the ISO 20022 codes, stored in
/// `rawChargeBearer` with 0 meaning none.
enum class ChargeBearer : qint32 { debt = 1, cred = 2, shar = 3, slev = 4 };

/// The service level a payment asks of the banks (`BasePayment::ServiceLevel`), stored in
/// `rawServiceLevelCode` with 0 meaning none; `urgp` is what the forms call urgent.
enum class ServiceLevel : qint32 { sepa = 1, prpt = 2, sdva = 3, urgp = 4 };

/// The priority a payment group asks of the bank (`PaymentsGroup.rawInstructionPriority`). Only
/// `express` has a meaning; any other value, the store's default 0 among them, is the normal
/// priority.
enum class InstructionPriority : qint32 { express = 2 };

/// How the bank pays the payments of a group (`PaymentsGroup.rawPaymentMethod`). Only `cheque` has
/// a meaning; any other value is a transfer.
enum class GroupPaymentMethod : qint32 { cheque = 1 };

/// The form in which a payment is entered and shown, stored in `rawViewType`.
enum class PaymentViewType : qint32 {
    orange = 0,
    red = 1,
    national = 2,
    international = 3,
    internationalCash = 4,
    qr = 5,
};

/// The former-edition payment class a converted payment came from, stored in `rawLegacyType`
/// with 0 meaning not converted.
enum class LegacyPaymentType : qint32 {
    ezag22 = 1,
    ezag24 = 2,
    ezag27 = 3,
    ezag28 = 4,
    ezag32 = 5,
    ezag34 = 6,
    ezag37 = 7,
    ezagIPI = 8,
    dta826 = 9,
    dta827 = 10,
    dta827Pz = 11,
    dta827Bz = 12,
    dta830 = 13,
    dta836 = 14,
};

/// The debit advice of a payment group (`PaymentsGroup::DebitAdvice`), stored in its
/// `rawDebitAdvice`.
enum class GroupDebitAdvice : qint32 { noa = 1, sia = 2, cnd = 3, cwd = 4 };

/// The three groups of the payments sidebar (`PaymentsGroupsViewController::Group`).
enum class SidebarGroup : qint32 { payments = 0, sent = 1, trash = 2 };

/// How the conditions of a smart folder combine, stored in `SmartFolder.type`.
enum class SmartFolderMatching : qint32 { any = 0, all = 1 };

/// The master-data sets (`ExternalData`), numbered in their list order.
enum class ExternalData : qint32 {
    bankMasterData = 0,
    postalCodes = 1,
    payments = 2,
    sepaBanks = 3,
    sepaCountries = 4,
    ibanFormats = 5,
    holidays = 6,
    configuration = 7,
};

/// The column identifiers of a table layout (`TableLayoutColumn::ID`), stored as texts.
enum class TableLayoutColumnID {
    date,
    currency,
    amount,
    debitAccount,
    debitNumber,
    addressName,
    accountID,
    message,
    accountingText,
    invoiceID,
    invoiceDate,
    tags,
};

template<typename Enumeration>
constexpr qint32 rawValue(Enumeration value)
{
    return static_cast<qint32>(value);
}

/// The case stored as `raw`, or none for a number the enumeration does not list.
template<typename Enumeration>
std::optional<Enumeration> fromRawValue(qint64 raw);

template<>
std::optional<PaymentKind> fromRawValue<PaymentKind>(qint64 raw);
template<>
std::optional<ChargeBearer> fromRawValue<ChargeBearer>(qint64 raw);
template<>
std::optional<ServiceLevel> fromRawValue<ServiceLevel>(qint64 raw);
template<>
std::optional<PaymentViewType> fromRawValue<PaymentViewType>(qint64 raw);
template<>
std::optional<LegacyPaymentType> fromRawValue<LegacyPaymentType>(qint64 raw);
template<>
std::optional<GroupDebitAdvice> fromRawValue<GroupDebitAdvice>(qint64 raw);
template<>
std::optional<SidebarGroup> fromRawValue<SidebarGroup>(qint64 raw);
template<>
std::optional<SmartFolderMatching> fromRawValue<SmartFolderMatching>(qint64 raw);
template<>
std::optional<ExternalData> fromRawValue<ExternalData>(qint64 raw);

/// The charge bearer at a zero-based position of `debt`, `cred`, `shar`, `slev`; none for a
/// negative index or one past the end.
std::optional<ChargeBearer> chargeBearerFromIndex(qint64 index);
inline constexpr std::array<ChargeBearer, 4> allChargeBearers = {
    ChargeBearer::debt, ChargeBearer::cred, ChargeBearer::shar, ChargeBearer::slev};

/// `TableLayoutPaymentGroup.rawGroup`: the sidebar group plus one.
constexpr qint32 rawGroup(SidebarGroup group)
{
    return rawValue(group) + 1;
}
std::optional<SidebarGroup> sidebarGroupFromRawGroup(qint64 raw);

/// `Dates.rawType` of a master-data set. It is not the set's list position: postal codes are 3
/// and IBAN formats 4.
qint32 datesRawType(ExternalData data);
/// The set whose `Dates` record carries `rawType`; none outside 1 to 8.
std::optional<ExternalData> externalDataFromDatesRawType(qint64 rawType);

/// The stored text of a column identifier ("date", "debit_acc", ...).
QString columnIDText(TableLayoutColumnID id);
/// The identifier a stored text names; any other text converts to none.
std::optional<TableLayoutColumnID> columnIDFromText(const QString &text);

} // namespace tarnwick
