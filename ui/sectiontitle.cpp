#include "sectiontitle.h"

#include <QFont>
#include <QLabel>

namespace tarnwick {

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace tarnwick
