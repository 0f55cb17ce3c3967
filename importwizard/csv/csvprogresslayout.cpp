#include "csvprogresslayout.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarnwick {

void layOutCSVProgressStep(QWidget *view, QLabel *label, QProgressBar *progress,
                           QPushButton *cancelButton, std::function<void()> cancel)
{
    progress->setTextVisible(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(view);
    layout->addWidget(label);
    layout->addWidget(progress);
    layout->addLayout(buttons);
    view->setMinimumWidth(420);

    QObject::connect(cancelButton, &QPushButton::clicked, view, cancel);
    auto *escape = new QShortcut(QKeySequence::Cancel, view);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, view, std::move(cancel));
}

} // namespace tarnwick
