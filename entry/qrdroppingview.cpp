#include "qrdroppingview.h"

#include <resources/localizedstrings.h>

#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

QRDroppingView::QRDroppingView(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(LocalizedStrings::dragNDropQrImport(), this))
    , m_cancelButton(new QPushButton(LocalizedStrings::generalButtonCancel(), this))
{
    setObjectName(u"QRDroppingView"_s);
    setAutoFillBackground(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    m_label->setFont(font);
    m_cancelButton->setShortcut(QKeySequence::Cancel);
    m_cancelButton->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->insertStretch(0);
}

void QRDroppingView::showOver(QWidget *window)
{
    if (!window)
        return;
    if (parentWidget() != window)
        setParent(window);
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    show();
}

bool QRDroppingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
