/*
 * Presents a list of payments as a flat, read-only Qt table, one row per payment, with an icon
 * column beside the text columns. Column numbers are translated to layout ids and back in one
 * place, and cell text, header titles, alignment and colours are all chosen by id from there.
 * Payments are read afresh on each data request and nothing is cached, so whoever edits a payment
 * must have its row announced as changed. An optional view model adds warnings, notes and line
 * numbers; without it the table falls back to what the payment itself tells.
 */
#include "csvpaymentstablemodel.h"

#include "csvpaymentreasons.h"
#include "csvpaymentslistviewmodel.h"

#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>

#include <QColor>
#include <QDateTime>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Relies on `tags` being the last id and on the ids running from 0 without gaps. An id placed
// after `tags` would get no column.
constexpr int idCount = int(TableLayoutColumnID::tags) + 1;

// As the payments table shows a day: the user's medium style, in local time (the store gives
// the moment back in UTC, a day early for a date at local midnight).
QString dayText(const std::optional<QDateTime> &date)
{
    // A payment without the date shows an empty cell.
    return date ? mediumDateFormatter().string(*date) : QString();
}

// As the payments table shows it: the number as the currency writes it, grouped, without the
// code, which has its own column; every decimal the line gave, so that a third one shows.
QString amountText(const Payment &payment)
{
    const std::optional<platform::Decimal> amount = payment.amount();
    if (!amount)
        return {};
    // The same upper-case spelling goes to the formatter and to the removal below, which is
    // case-sensitive.
    const QString currency = payment.currency().value_or(QString()).toUpper();
    QString text = exactCurrencyCodeAmountText(*amount, currency);
    if (!currency.isEmpty())
        text.remove(currency);
    // Taking the code out can leave the space that parted it from the number.
    return text.trimmed();
}

} // namespace

CSVPaymentsTableModel::CSVPaymentsTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

void CSVPaymentsTableModel::setPayments(const QList<Payment *> &payments)
{
    // The list may change only between these two calls: the reset makes views drop their indexes
    // and selection. The model keeps the bare pointers and deletes none, so the payments must
    // outlive their stay in the list.
    beginResetModel();
    m_payments = payments;
    endResetModel();
}

void CSVPaymentsTableModel::refreshRow(int row)
{
    if (row < 0 || row >= m_payments.size())
        return;
    // No roles are named, so views ask again for all of them: text, icon, tooltip and colour can
    // change together. The signal covers cells only, not the row's header.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

std::optional<TableLayoutColumnID> CSVPaymentsTableModel::columnID(int column)
{
    // The upper bound is inclusive because the ids are shifted by one: id 0 sits in column 1 and
    // the last id in column `idCount`.
    if (column <= iconColumn || column > idCount)
        return std::nullopt;
    return TableLayoutColumnID(column - 1);
}

int CSVPaymentsTableModel::column(TableLayoutColumnID id)
{
    // The inverse of `columnID`; the two shifts must change together.
    return int(id) + 1;
}

QString CSVPaymentsTableModel::columnTitle(TableLayoutColumnID id)
{
    switch (id) {
    case TableLayoutColumnID::date:
        return LocalizedStrings::paymentsHeadersPopupExecutionDate();
    case TableLayoutColumnID::currency:
        return LocalizedStrings::paymentsHeadersPopupCurrency();
    case TableLayoutColumnID::amount:
        return LocalizedStrings::paymentsHeadersPopupAmount();
    case TableLayoutColumnID::debitAccount:
        return LocalizedStrings::paymentsHeadersPopupDebitAcc();
    case TableLayoutColumnID::debitNumber:
        return LocalizedStrings::paymentsHeadersPopupDebitNum();
    case TableLayoutColumnID::addressName:
        return LocalizedStrings::paymentsHeadersPopupAddressName();
    case TableLayoutColumnID::accountID:
        return LocalizedStrings::paymentsHeadersPopupAccount();
    case TableLayoutColumnID::message:
        return LocalizedStrings::paymentsHeadersPopupMessage();
    case TableLayoutColumnID::accountingText:
        return LocalizedStrings::paymentsHeadersPopupAccountingText();
    case TableLayoutColumnID::invoiceID:
        return LocalizedStrings::paymentsHeadersPopupInvoiceId();
    case TableLayoutColumnID::invoiceDate:
        return LocalizedStrings::paymentsHeadersPopupInvoiceDate();
    case TableLayoutColumnID::tags:
        return LocalizedStrings::paymentsHeadersPopupTags();
    }
    // Reached only by a value that names no id. Without a default label the compiler can warn when
    // a new id lacks a title.
    return {};
}

int CSVPaymentsTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent has no rows; a tree-aware view would otherwise
    // descend without end.
    return parent.isValid() ? 0 : int(m_payments.size());
}

int CSVPaymentsTableModel::columnCount(const QModelIndex &parent) const
{
    // One more than the ids, for the icon column.
    return parent.isValid() ? 0 : idCount + 1;
}

QString CSVPaymentsTableModel::text(const Payment &payment, TableLayoutColumnID id)
{
    // Either pointer may be null, so each use below falls back to an empty text.
    const DebitAccount *account = payment.debitAccount();
    const Address *creditor = payment.creditorAddress();
    switch (id) {
    case TableLayoutColumnID::date:
        return dayText(payment.executionDate());
    case TableLayoutColumnID::currency:
        return payment.currency().value_or(QString());
    case TableLayoutColumnID::amount:
        return amountText(payment);
    case TableLayoutColumnID::debitAccount:
        return account ? account->name().value_or(QString()) : QString();
    case TableLayoutColumnID::debitNumber:
        return account ? account->number().value_or(QString()) : QString();
    case TableLayoutColumnID::addressName:
        return creditor ? creditor->name().value_or(QString()) : QString();
    case TableLayoutColumnID::accountID: {
        // The creditor's own account wins; the agent's is shown when the own one is absent or
        // empty.
        const QString own = payment.creditorAccountID().value_or(QString());
        return own.isEmpty() ? payment.creditorAgentAccountID().value_or(QString()) : own;
    }
    case TableLayoutColumnID::message:
        // Line breaks become spaces, which keeps the message on one line of its row.
        return payment.message().value_or(QString()).replace(u'\n', u' ');
    case TableLayoutColumnID::accountingText:
        return payment.accountingText().value_or(QString());
    case TableLayoutColumnID::invoiceID:
        return payment.invoiceID().value_or(QString());
    case TableLayoutColumnID::invoiceDate:
        return dayText(payment.invoiceDate());
    case TableLayoutColumnID::tags: {
        QStringList names;
        for (const Tag *tag : payment.tags())
            names.append(tag->stringValue().value_or(QString()));
        return names.join(u", "_s);
    }
    }
    return {};
}

QVariant CSVPaymentsTableModel::data(const QModelIndex &index, int role) const
{
    // Also refuses indexes of another model or beyond the current rows, so the `at` below stays in
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    Payment *payment = m_payments.at(index.row());
    if (!payment)
        return {};
    // Empty for the icon column. An empty optional equals no id, so the comparisons below are
    // false there.
    const std::optional<TableLayoutColumnID> id = columnID(index.column());
    switch (role) {
    case Qt::DecorationRole:
        if (!id) {
            // A warning takes precedence over the payment's own icon. With no view model or no
            // loaded warning icon, the payment's own icon is tried instead.
            if (m_viewModel && !m_warningIcon.isNull() &&
                m_viewModel->mark(payment) == CSVPaymentsListViewModel::Mark::warning)
                return m_warningIcon;
            if (const std::optional<QString> icon = csvPaymentIconName(payment))
                return ImageAsset{*icon}.image();
        }
        return {};
    case Qt::ToolTipRole:
        // What the list below the table says of the line, for the pointer too.
        if (!id) {
            // With a view model its notes are final, even when there are none; the failures below
            // serve only a model without one.
            if (m_viewModel)
                return m_viewModel->notes(payment).join(u'\n');
            if (!payment->isDone())
                return CSVPaymentReasons::failures(*payment).join(u'\n');
        }
        return {};
    case Qt::ForegroundRole:
        // The date the order step will refuse stands out, as in the payments table.
        if (id == TableLayoutColumnID::date && m_viewModel && m_viewModel->hasDateWarning(payment))
            return QColor::fromRgbF(0.8f, 0.0f, 0.0f);
        return {};
    case Qt::DisplayRole:
        // The icon column gives no text, so only its decoration is drawn.
        return id ? QVariant(text(*payment, *id)) : QVariant();
    case Qt::TextAlignmentRole:
        if (id == TableLayoutColumnID::amount)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant CSVPaymentsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Each row is headed by its line in the file, as the list of refused lines names it.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && m_viewModel && section >= 0 &&
        section < m_payments.size()) {
        // Lines are counted from 0 but shown from 1: index 0 is headed "1". A payment without a
        // known line gets an empty header, not its row number.
        const std::optional<qint64> line = m_viewModel->lineOf(m_payments.at(section));
        return line ? QVariant(QString::number(*line + 1)) : QVariant();
    }
    // Row headers without a view model end up here too and get Qt's default numbering.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const std::optional<TableLayoutColumnID> id = columnID(section);
    // An empty title, so that the icon column is not headed by a number.
    return id ? QVariant(columnTitle(*id)) : QVariant(QString());
}

} // namespace tarnwick
