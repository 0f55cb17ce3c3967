#include "expressalertviewcontroller.h"

#include <paymentfiles/instructionfilewriter.h>
#include <resources/localizedcount.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// Names beyond this many are counted, not listed, so that the sheet stays on the screen.
constexpr qsizetype maximumNamed = 8;

} // namespace

ExpressAlertViewController::ExpressAlertViewController(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"express_alert"_s);
    m_titleLabel = new QLabel(this);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_messageLabel = new QLabel(this);
    m_messageLabel->setTextFormat(Qt::RichText);
    m_messageLabel->setWordWrap(true);
    m_checkbox = new QCheckBox(LocalizedStrings::lookup(u"express_alert.express_checkbox"_s), this);
    m_checkbox->setChecked(false);

    auto *buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(LocalizedStrings::lookup(u"general.button.cancel"_s),
                                        QDialogButtonBox::RejectRole);
    m_continueButton = buttons->addButton(LocalizedStrings::lookup(u"general.button.continue"_s),
                                          QDialogButtonBox::AcceptRole);
    connect(m_cancelButton, &QPushButton::clicked, this, &ExpressAlertViewController::reject);
    connect(m_continueButton, &QPushButton::clicked, this,
            &ExpressAlertViewController::continueTapped);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_checkbox);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    updateTexts();
}

void ExpressAlertViewController::setLatePayments(const QList<const Payment *> &payments)
{
    const InstructionFileWriter::PaymentNamer name;
    m_names.clear();
    for (const Payment *payment : payments)
        m_names.append(name(*payment));
    updateTexts();
}

void ExpressAlertViewController::updateTexts()
{
    m_titleLabel->setText(LocalizedStrings::lookup(count() < 2 ? u"express_alert.title.one"_s
                                                               : u"express_alert.title.many"_s));
    m_messageLabel->setText(message());
}

QString ExpressAlertViewController::message() const
{
    const QString second = LocalizedStrings::lookup(
        count() < 2 ? u"express_alert.second_part.one"_s : u"express_alert.second_part.many"_s);
    // Each part is escaped: translations and names may hold characters that mean markup.
    QString text = formatCount(u"express-alert.first-part"_s, count()).toHtmlEscaped() + u' ' +
                   second.toHtmlEscaped();
    // The payments by name, so that the user knows which ones are meant; a long list is cut.
    const qsizetype shown = m_names.size() > maximumNamed ? maximumNamed - 1 : m_names.size();
    for (qsizetype index = 0; index < shown; ++index)
        text += u"<br>• "_s + m_names.at(index).toHtmlEscaped();
    if (shown < m_names.size())
        text += u"<br>• "_s +
                LocalizedStrings::formatInt(u"express_alert.more"_s, m_names.size() - shown)
                    .toHtmlEscaped();
    return text + u"<br><br><b>"_s +
           LocalizedStrings::lookup(u"express_alert.bold_part"_s).toHtmlEscaped() + u"</b> "_s +
           LocalizedStrings::lookup(u"express_alert.fourth_part"_s).toHtmlEscaped();
}

void ExpressAlertViewController::continueTapped()
{
    if (m_finished)
        return;
    m_finished = true;
    const bool express = m_checkbox->isChecked();
    // The completion may open further windows; the sheet is gone first.
    QDialog::accept();
    if (m_completion)
        m_completion(express);
}

void ExpressAlertViewController::reject()
{
    m_finished = true;
    QDialog::reject();
}

} // namespace tarnwick
