#include "paymentlistdetailsviewcontroller.h"

#include <model/basepayment.h>
#include <model/dateformatters.h>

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
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void PaymentListDetailsViewController::setPayments(const QList<Payment *> &payments)
{
    while (m_cards->count() > 1) {
        QLayoutItem *item = m_cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    const qsizetype first = std::max<qsizetype>(0, payments.size() - maximumShown);
    for (qsizetype i = first; i < payments.size(); ++i) {
        auto *card = new QLabel(summary(*payments.at(i)));
        card->setFrameShape(QFrame::StyledPanel);
        card->setTextInteractionFlags(Qt::TextSelectableByMouse);
        card->setMargin(12);
        card->setWordWrap(true);
        m_cards->insertWidget(m_cards->count() - 1, card);
    }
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
