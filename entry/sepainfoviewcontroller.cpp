/*
 * Fills a modal sheet with numbered rows, each a localized condition text with an icon for met or
 * not met. The constructor lays out the description, an empty stack and the OK button, and with a
 * model at hand runs one pass over a fixed table to fill that stack. One checker, made for that
 * pass, supplies the marks. beginSheet() is the way in that also makes the sheet delete itself.
 */
#include "sepainfoviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <rules/sepaviewmodelchecker.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Condition = SEPAViewModelChecker::Condition;

struct ConditionText {
    Condition condition;
    QString key;
};

// The order of the entries is the order of the rows. The list is built on the first call and
// shared by later ones.
const QList<ConditionText> &conditionTexts()
{
    static const QList<ConditionText> texts{
        {Condition::account, u"payment_details.metadata.sepa.account"_s},
        {Condition::currency, u"payment_details.metadata.sepa.currency"_s},
        {Condition::fees, u"payment_details.metadata.sepa.fees"_s},
        {Condition::urgent, u"payment_details.metadata.sepa.urgent"_s},
        {Condition::execution, u"payment_details.metadata.sepa.execution_date"_s},
        {Condition::country, u"payment_details.metadata.sepa.country"_s},
    };
    return texts;
}

} // namespace

SEPAInfoItemView::SEPAInfoItemView(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_icon(new QLabel(this))
{
    m_label->setWordWrap(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(80);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The flag is already true from its initializer; the call is needed for the icon, which would
    // stay empty without it.
    setValid(true);
}

void SEPAInfoItemView::setValid(bool valid)
{
    m_isValid = valid;
    m_icon->setPixmap(ImageAsset{valid ? u"list_ok"_s : u"Invalid"_s}.image());
}

SEPAInfoViewController::SEPAInfoViewController(PaymentViewModel *model, QWidget *parent)
    : QDialog(parent)
    , m_descriptionLabel(new QLabel(
          LocalizedStrings::lookup(u"payment_details.metadata.sepa.description"_s), this))
    , m_stackView(new QVBoxLayout)
    , m_doneButton(new QPushButton(LocalizedStrings::lookup(u"general.button.ok"_s), this))
    , m_model(model)
{
    setObjectName(u"sepaInfoSheet"_s);
    m_descriptionLabel->setWordWrap(true);
    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_descriptionLabel);
    // The stack was made without a parent; this hands it to the dialog's layout, which owns it
    // from here on.
    layout->addLayout(m_stackView);
    layout->addWidget(m_doneButton, 0, Qt::AlignRight);
    setMinimumWidth(380);
    if (m_model)
        showConditions();
}

SEPAInfoViewController *SEPAInfoViewController::beginSheet(PaymentViewModel *model, QWidget *window)
{
    auto *sheet = new SEPAInfoViewController(model, window);
    // Changing the flags hides a widget that is already shown, so this comes before open().
    sheet->setWindowFlags(sheet->windowFlags() | Qt::Sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    // open() does not wait for the user, so the caller gets a live sheet. The pointer is dead once
    // the sheet has closed.
    return sheet;
}

void SEPAInfoViewController::showConditions()
{
    SEPAViewModelChecker checker(m_model);
    // Counts the rows made, not the table entries: if the third entry is skipped, the fourth
    // becomes "3. ".
    int number = 1;
    for (const ConditionText &entry : conditionTexts()) {
        // The charges and the date are no conditions of SEPA: listed, they would be marked as
        // failing a payment that goes as SEPA all the same.
        if (!SEPAViewModelChecker::decides(entry.condition))
            continue;
        auto *row = new SEPAInfoItemView(this);
        row->label()->setText(QString::number(number++) + u". "_s +
                              LocalizedStrings::lookup(entry.key));
        row->setValid(checker.check(entry.condition));
        m_stackView->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace tarnwick
