#include "templatessearchcontainer.h"

#include <model/address.h>
#include <model/amounttexts.h>
#include <model/basepayment.h>
#include <model/kindlists.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <rules/templatematching.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString typeTitle(PaymentViewType type)
{
    // The popups offer no cash transfer, so the keys they share have none for it.
    if (type == PaymentViewType::internationalCash)
        return LocalizedStrings::lookup(
            u"payment_details.metadata.types.international_cash_transfer"_s);
    return LocalizedStrings::lookup(paymentViewTypeTitleKey(type));
}

/// \a account as it is read out: an IBAN in groups of four, any other number as it stands.
QString readableAccount(const QString &account)
{
    static const QRegularExpression iban(u"^[A-Z]{2}[0-9]{2}[A-Z0-9]+$"_s);
    if (!iban.match(account).hasMatch())
        return account;
    QString grouped;
    for (qsizetype at = 0; at < account.size(); at += 4)
        grouped += (at ? u" "_s : QString()) + account.mid(at, 4);
    return grouped;
}

/// A template's line in the search list: its title, or for one saved without a title, whom it
/// pays, to which account and how much, so that no line is blank.
QString templateSearchLine(const PaymentTemplate &paymentTemplate)
{
    if (const auto title = paymentTemplate.title(); title && !title->trimmed().isEmpty())
        return *title;
    QStringList parts;
    if (const Address *address = paymentTemplate.displayCreditorAddress())
        if (const QString name = address->name().value_or(QString()).trimmed(); !name.isEmpty())
            parts.append(name);
    if (const QString account = paymentTemplate.creditorAccountID().value_or(QString()).trimmed();
        !account.isEmpty())
        parts.append(readableAccount(account));
    if (const auto amount = paymentTemplate.amount(); amount && !amount->isZero())
        parts.append(
            currencyCodeAmountText(*amount, paymentTemplate.currency().value_or(QString())));
    if (parts.isEmpty()) {
        const auto type = fromRawValue<PaymentViewType>(paymentTemplate.rawViewType());
        parts.append(type ? typeTitle(*type) : QString());
    }
    return parts.join(u" \u2013 "_s);
}

} // namespace

TemplatesSearchContainer::TemplatesSearchContainer(QWidget *parent)
    : QWidget(parent)
    , m_searchField(new QLineEdit(this))
    , m_templatesList(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_searchField->setPlaceholderText(
        LocalizedStrings::lookup(u"payment_details.metadata.search_placeholder"_s));
    m_searchField->setClearButtonEnabled(true);
    layout->addWidget(m_searchField);
    layout->addWidget(m_templatesList);
    m_templatesList->hide();
    m_templatesList->setFocusPolicy(Qt::NoFocus);
    connect(m_searchField, &QLineEdit::textEdited, this,
            &TemplatesSearchContainer::searchTextEdited);
    connect(m_templatesList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int row = m_templatesList->row(item);
        if (row >= 0 && row < m_foundTemplates.size())
            Q_EMIT templateChosen(m_foundTemplates.at(row));
    });
    m_searchField->installEventFilter(this);
}

void TemplatesSearchContainer::setContext(platform::ObjectContext *context)
{
    m_context = context;
}

void TemplatesSearchContainer::closeTemplatesList()
{
    m_templatesList->hide();
    m_templatesList->clear();
    m_foundTemplates.clear();
}

void TemplatesSearchContainer::searchTextEdited(const QString &text)
{
    m_foundTemplates = searchTemplates(text.trimmed(), m_context);
    m_templatesList->clear();
    for (const PaymentTemplate *paymentTemplate : std::as_const(m_foundTemplates))
        m_templatesList->addItem(templateSearchLine(*paymentTemplate));
    m_templatesList->setVisible(!m_foundTemplates.isEmpty());
    // The first match is what Return takes; the arrows choose another.
    m_templateRowChosen = false;
    if (!m_foundTemplates.isEmpty())
        m_templatesList->setCurrentRow(0);
}

void TemplatesSearchContainer::returnPressed()
{
    const int row = m_templatesList->isVisible() ? m_templatesList->currentRow() : -1;
    const bool hasRow = row >= 0 && row < m_foundTemplates.size();
    // A template chosen with the arrows goes before a code line the text may also be.
    if (hasRow && m_templateRowChosen) {
        Q_EMIT templateChosen(m_foundTemplates.at(row));
        return;
    }
    if (applyCodeLine())
        return;
    if (hasRow)
        Q_EMIT templateChosen(m_foundTemplates.at(row));
}

bool TemplatesSearchContainer::applyCodeLine()
{
    if (!m_context)
        return false;
    const auto report = templateReportAfterEditing(m_searchField->text().trimmed(), m_context,
                                                   m_foundTemplates.isEmpty());
    if (!report)
        return false;
    // The line is in the form now; left in the field, leaving the field would apply it again.
    m_searchField->clear();
    Q_EMIT codeLineChosen(*report);
    return true;
}

bool TemplatesSearchContainer::eventFilter(QObject *watched, QEvent *event)
{
    // A code line pasted is taken when the field is left by Tab or a click, as by Return.
    if (watched == m_searchField && event->type() == QEvent::FocusOut)
        applyCodeLine();
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return here takes the template or the code line and stops: the window's default
        // button ("Create") would otherwise save the payment before the user has seen it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            returnPressed();
            return true;
        }
        if (m_templatesList->isVisible() && handleListKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TemplatesSearchContainer::handleListKey(int key)
{
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        const int count = m_templatesList->count();
        int row = m_templatesList->currentRow() + (key == Qt::Key_Down ? 1 : -1);
        row = std::clamp(row, 0, count - 1);
        m_templatesList->setCurrentRow(row);
        m_templateRowChosen = true;
        return true;
    }
    if (key == Qt::Key_Escape) {
        closeTemplatesList();
        return true;
    }
    return false;
}

} // namespace tarnwick
