/*
 * Tells the user where files were written and keeps the list so that a button can reveal them. The
 * constructor builds the bar hidden; showFiles stores the paths, then sets the text and shows the
 * bar. The close button only hides the bar, so the stored paths stay.
 */
#include "savedfilesbar.h"

#include "filemanager.h"

#include <resources/localizedstrings.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

SavedFilesBar::SavedFilesBar(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_revealButton(new QPushButton(LocalizedStrings::lookup(u"payments.prepared.reveal"_s), this))
    , m_closeButton(new QPushButton(LocalizedStrings::lookup(u"general.button.ok"_s), this))
    , m_reveal(revealInFileManager)
{
    setObjectName(u"savedFilesBar"_s);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_revealButton);
    layout->addWidget(m_closeButton);
    connect(m_revealButton, &QPushButton::clicked, this, [this] {
        // Both members are read at the click, so a revealer set later is used; an empty one makes
        // the button do nothing.
        if (m_reveal)
            m_reveal(m_paths);
    });
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);
    // Without an explicit hide the bar would appear together with its parent.
    hide();
}

void SavedFilesBar::showFiles(const QStringList &paths)
{
    m_paths = paths;
    if (paths.isEmpty()) {
        hide();
        return;
    }
    QStringList shown;
    for (const QString &path : paths)
        shown.append(QDir::toNativeSeparators(path));
    m_label->setText(LocalizedStrings::formatValue(
        paths.size() == 1 ? u"payments.prepared.file_saved"_s : u"payments.prepared.files_saved"_s,
        shown.join(u", "_s)));
    show();
}

} // namespace tarnwick
