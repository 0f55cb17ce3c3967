#include "loadoldfilesviewcontroller.h"

#include "loadoldfilesviewcontrollerdelegate.h"

#include <model/documentfiletypes.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/errortextfield.h>
#include <ui/packagefiledialog.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

const QString dontShowErrorSheetKey = u"dont_show_error_sheet"_s;

// The panels as window-modal dialogs over the wizard.
class DialogPanels final : public LoadOldFilesViewController::FilePanels {
public:
    void chooseOldFile(QWidget *window, const LoadOldFilesViewController::Settings &settings,
                       Chosen chosen) override
    {
        auto *dialog = new PackageFileDialog(window);
        if (settings.kind == LoadOldFilesViewController::Settings::Kind::directory) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            // A source of these extensions may be a folder (the former edition's documents):
            // it is chosen as one item.
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setPackageExtensions(settings.extensions);
            QStringList patterns;
            for (const QString &extension : settings.extensions)
                patterns.append(u"*."_s + extension);
            dialog->setNameFilter(patterns.join(u' '));
        }
        run(dialog, std::move(chosen));
    }

    void chooseNewFile(QWidget *window, Chosen chosen) override
    {
        auto *dialog = new PackageFileDialog(window);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        const QString extension = DocumentFileTypes::documentExtension();
        dialog->setNameFilter(u"*."_s + extension);
        dialog->setDefaultSuffix(extension);
        run(dialog, std::move(chosen));
    }

private:
    static void run(PackageFileDialog *dialog, Chosen chosen)
    {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QFileDialog::accepted, dialog,
                         [dialog, chosen = std::move(chosen)] {
                             const QStringList files = dialog->chosenPaths();
                             if (!files.isEmpty() && chosen)
                                 chosen(files.first());
                         });
        dialog->open();
    }
};

bool askToReplace(QWidget *window, const QString &path)
{
    const AlertDescription alert{
        LocalizedStrings::loadOldConvertReplaceFileTitle(QFileInfo(path).fileName()),
        LocalizedStrings::loadOldConvertReplaceFileMessage(),
        AlertDescription::Style::warning,
        {LocalizedStrings::generalButtonOk(), LocalizedStrings::generalButtonCancel()}};
    std::unique_ptr<QMessageBox> box = makeAlert(alert, window);
    return runModalAlert(*box) == 0;
}

std::shared_ptr<LoadOldFilesViewController::FilePanels> &sharedPanels()
{
    static std::shared_ptr<LoadOldFilesViewController::FilePanels> panels;
    return panels;
}

QPushButton *chooseButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    return button;
}

} // namespace

LoadOldFilesViewController::LoadOldFilesViewController(QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_panels(sharedPanels() ? sharedPanels() : std::make_shared<DialogPanels>())
    , m_replaceQuestion(askToReplace)
    , m_titleLabel(new QLabel(this))
    , m_oldFileField(new ErrorTextField(this))
    , m_newFileField(new ErrorTextField(this))
    , m_oldFileTitleField(new QLabel(this))
    , m_newFileTitleField(new QLabel(this))
    , m_oldFileButton(chooseButton(this))
    , m_newFileButton(chooseButton(this))
    , m_continueButton(new QPushButton(LocalizedStrings::generalButtonContinue(), this))
    , m_fields(new QGridLayout)
{
    QFont heading = m_titleLabel->font();
    heading.setBold(true);
    m_titleLabel->setFont(heading);
    m_titleLabel->setWordWrap(true);
    m_oldFileTitleField->setBuddy(m_oldFileField);
    m_newFileTitleField->setBuddy(m_newFileField);
    m_fields->addWidget(m_oldFileTitleField, 0, 0);
    m_fields->addWidget(m_oldFileField, 0, 1);
    m_fields->addWidget(m_oldFileButton, 0, 2);
    m_fields->addWidget(m_newFileTitleField, 1, 0);
    m_fields->addWidget(m_newFileField, 1, 1);
    m_fields->addWidget(m_newFileButton, 1, 2);
    m_fields->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addLayout(m_fields);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continueButton);
    layout->addLayout(buttons);
    m_continueButton->setDefault(true);
    m_continueButton->setEnabled(false);
    setMinimumWidth(520);

    connect(m_oldFileButton, &QPushButton::clicked, this, [this] { selectOldFile(); });
    connect(m_newFileButton, &QPushButton::clicked, this, [this] { selectNewFile(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { validateAndContinue(); });
    connect(m_oldFileField, &QLineEdit::textChanged, this, [this] { updateContinueButton(); });
    connect(m_newFileField, &QLineEdit::textChanged, this, [this] { updateContinueButton(); });
    setWindowTitle(LocalizedStrings::loadOldSelectFileWindowTitle());
    updateTexts();
}

LoadOldFilesViewController::~LoadOldFilesViewController() = default;

void LoadOldFilesViewController::setSharedFilePanels(std::shared_ptr<FilePanels> panels)
{
    sharedPanels() = std::move(panels);
}

void LoadOldFilesViewController::showEvent(QShowEvent *event)
{
    LoadOldBaseViewController::showEvent(event);
    if (!event->spontaneous())
        updateContinueButton();
}

void LoadOldFilesViewController::updateTexts()
{
    m_titleLabel->setText(m_strings.title);
    m_oldFileTitleField->setText(m_strings.oldFile);
    m_newFileTitleField->setText(m_strings.newFile);
}

void LoadOldFilesViewController::updateContinueButton()
{
    // Blanks count: the checks on continue judge such a path.
    m_continueButton->setEnabled(!m_oldFileField->text().isEmpty() &&
                                 !m_newFileField->text().isEmpty());
}

void LoadOldFilesViewController::selectOldFile()
{
    if (isWindow() || !m_panels)
        return;
    QPointer<LoadOldFilesViewController> self = this;
    m_panels->chooseOldFile(window(), m_settings, [self](const QString &path) {
        if (!self)
            return;
        self->m_oldFileField->setText(path);
        self->updateContinueButton();
    });
}

void LoadOldFilesViewController::selectNewFile()
{
    if (isWindow() || !m_panels)
        return;
    QPointer<LoadOldFilesViewController> self = this;
    m_panels->chooseNewFile(window(), [self](const QString &path) {
        if (!self)
            return;
        self->m_newFileField->setText(path);
        self->m_confirmedNewPath = path;
        self->updateContinueButton();
    });
}

void LoadOldFilesViewController::validateAndContinue()
{
    m_oldFileField->setHint(std::nullopt);
    m_newFileField->setHint(std::nullopt);
    const QUrl oldURL = QUrl::fromLocalFile(m_oldFileField->text());
    const QUrl newURL = QUrl::fromLocalFile(m_newFileField->text());
    bool failed = false;
    // A relative path would land wherever the program happens to run: it has no folder either.
    const QFileInfo newFile(newURL.toLocalFile());
    if (newFile.isRelative() || !QFileInfo(newFile.absolutePath()).isDir()) {
        m_newFileField->setHint(
            Hint{Hint::State::error, LocalizedStrings::loadOldConvertErrorNewFile()});
        failed = true;
    }
    if (m_delegate) {
        if (const std::optional<QString> message = m_delegate->validateOldFile(oldURL)) {
            m_oldFileField->setHint(Hint{Hint::State::error, *message});
            failed = true;
        }
    }
    if (failed) {
        showErrorSheet();
        return;
    }
    // The import replaces a file at the new path: a typed path of an existing file must not
    // cost the user that file unasked.
    if (newFile.exists() && newFile.filePath() != m_confirmedNewPath && m_replaceQuestion &&
        !m_replaceQuestion(isWindow() ? nullptr : window(), newFile.filePath()))
        return;
    m_continueButton->setEnabled(false);
    if (m_delegate)
        m_delegate->loadOldFilesViewController(this, oldURL, newURL);
}

void LoadOldFilesViewController::showErrorSheet()
{
    platform::UserDefaults &defaults =
        m_defaults ? *m_defaults : platform::UserDefaults::standard();
    if (defaults.value<bool>(dontShowErrorSheetKey).value_or(false) || isWindow())
        return;
    auto *sheet = new QMessageBox(QMessageBox::Warning, LocalizedStrings::errorSheetTitle(),
                                  LocalizedStrings::errorSheetTitle(), QMessageBox::Ok, window());
    sheet->setObjectName(u"fieldsErrorSheet"_s);
    sheet->setInformativeText(LocalizedStrings::errorSheetDetails());
    sheet->setCheckBox(new QCheckBox(LocalizedStrings::errorSheetDontShowAgain(), sheet));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QPointer<platform::UserDefaults> kept = &defaults;
    connect(sheet, &QMessageBox::finished, sheet, [sheet, kept] {
        if (kept && sheet->checkBox()->isChecked())
            kept->setValue(dontShowErrorSheetKey, true);
    });
    sheet->open();
}

} // namespace tarnwick
