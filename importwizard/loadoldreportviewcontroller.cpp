#include "loadoldreportviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

LoadOldReportViewController::LoadOldReportViewController(QList<ImportReport::Entry> entries,
                                                         std::function<void()> done,
                                                         QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_entries(std::move(entries))
    , m_done(std::move(done))
    , m_list(new QListWidget(this))
    , m_saveButton(new QPushButton(LocalizedStrings::lookup(u"load_old.report.save"_s), this))
    , m_doneButton(new QPushButton(LocalizedStrings::lookup(u"general.button.close"_s), this))
    , m_statusLabel(new QLabel(this))
{
    setWindowTitle(LocalizedStrings::lookup(u"load_old.report.window_title"_s));
    auto *header = new QLabel(LocalizedStrings::lookup(u"load_old.report.header"_s), this);
    header->setWordWrap(true);
    for (const ImportReport::Entry &entry : std::as_const(m_entries))
        m_list->addItem(entry.line());
    m_list->setWordWrap(true);
    m_list->setMinimumSize(520, 240);
    m_statusLabel->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveButton);
    buttons->addStretch();
    buttons->addWidget(m_doneButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_statusLabel);
    layout->addLayout(buttons);
    m_doneButton->setDefault(true);

    m_chooseFile = [this](const QString &proposed) {
        return QFileDialog::getSaveFileName(
            this, LocalizedStrings::lookup(u"load_old.report.save"_s), proposed, u"*.txt"_s);
    };
    connect(m_saveButton, &QPushButton::clicked, this, &LoadOldReportViewController::save);
    connect(m_doneButton, &QPushButton::clicked, this, [this] {
        if (m_done)
            m_done();
    });
}

void LoadOldReportViewController::save()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString name = LocalizedStrings::lookup(u"load_old.report.file_name"_s);
    const QString path = m_chooseFile
                             ? m_chooseFile(folder.isEmpty() ? name : QDir(folder).filePath(name))
                             : QString();
    if (path.isEmpty())
        return;
    if (const auto saved = ImportReport::save(m_entries, path); !saved)
        m_statusLabel->setText(LocalizedStrings::lookup(u"load_old.report.save_error"_s) + u' ' +
                               QDir::toNativeSeparators(path));
    else
        m_statusLabel->setText(QDir::toNativeSeparators(path));
}

} // namespace tarnwick
