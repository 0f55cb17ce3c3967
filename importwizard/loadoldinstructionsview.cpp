#include "loadoldinstructionsview.h"

#include <QGridLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

LoadOldInstructionsView::LoadOldInstructionsView(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setVerticalSpacing(2);
    // The texts of all steps start at one column, whatever the width of their numbers.
    m_layout->setColumnStretch(1, 1);
}

void LoadOldInstructionsView::setInstructions(const QString &text)
{
    m_instructions = text;
    for (const auto &[number, information] : std::as_const(m_views)) {
        delete number;
        delete information;
    }
    m_views.clear();
    int position = 0;
    for (const QString &part : text.split(u"${number}"_s)) {
        const QString step = part.trimmed();
        if (step.isEmpty())
            continue;
        ++position;
        QLabel *number = makeLabel(QString::number(position) + u'.', this);
        QLabel *information = makeLabel(step, this);
        information->setWordWrap(true);
        m_layout->addWidget(number, position - 1, 0);
        m_layout->addWidget(information, position - 1, 1);
        m_views.append(std::pair(number, information));
    }
}

} // namespace tarnwick
