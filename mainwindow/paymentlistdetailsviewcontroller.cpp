#include "paymentlistdetailsviewcontroller.h"

#include <model/basepayment.h>
#include <model/dateformatters.h>
#include <ui/localizedstrings.h>

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString summary(const Payment &payment)
{
    QStringList lines = {payment.displayTitle(), payment.displayAmount()};
    if (const std::optional<QDateTime> date = payment.executionDate())
        lines.append(mediumDateFormatter().string(*date));
    if (const QString creditor = payment.displayCreditor(); !creditor.trimmed().isEmpty())
        lines.append(creditor);
    if (const std::optional<QString> message = payment.message(); message && !message->isEmpty())
        lines.append(*message);
    return lines.join(u'\n');
}

} // namespace

PaymentListDetailsViewController::PaymentListDetailsViewController(QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    m_cards = new QVBoxLayout(content);
    m_cards->addStretch();
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(content);
    m_placeholder = new QLabel(LocalizedStrings::lookup(u"payments.no_selected"_s), this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    QFont font = m_placeholder->font();
    font.setPointSize(30);
    font.setWeight(QFont::Thin);
    m_placeholder->setFont(font);
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    layout->addWidget(m_placeholder);
    m_scroll->hide();
}

void PaymentListDetailsViewController::setPayments(const QList<Payment *> &payments)
{
    while (m_cards->count() > 1) {
        QLayoutItem *item = m_cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    QList<Payment *> shown;
    for (Payment *payment : payments)
        if (payment->rawViewType() != rawValue(PaymentViewType::internationalCash))
            shown.append(payment);
    shown = shown.mid(std::max<qsizetype>(0, shown.size() - maximumShown));
    for (const Payment *payment : std::as_const(shown)) {
        auto *card = new QLabel(summary(*payment));
        card->setFrameShape(QFrame::StyledPanel);
        card->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->setMargin(12);
        card->setWordWrap(true);
        m_cards->insertWidget(m_cards->count() - 1, card);
    }
    m_scroll->setVisible(!shown.isEmpty());
    m_placeholder->setVisible(shown.isEmpty());
}

bool PaymentListDetailsViewController::isContentAvailable() const
{
    return m_cards->count() > 1;
}

QStringList PaymentListDetailsViewController::summaries() const
{
    QStringList texts;
    for (int i = 0; i < m_cards->count(); ++i)
        if (const auto *card = qobject_cast<QLabel *>(m_cards->itemAt(i)->widget()))
            texts.append(card->text());
    return texts;
}

} // namespace tarnwick
