#include "loadoldaccounteditor.h"

#include <accounts/debitaccountcodes.h>
#include <accounts/debitaccountibanvalidator.h>
#include <accounts/debitaccountviewmodel.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/localizedstrings.h>

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

using Error = DebitAccountValidator::Error;

QHBoxLayout *row(QWidget *first, QWidget *second, int firstStretch, int secondStretch)
{
    auto *layout = new QHBoxLayout;
    layout->addWidget(first, firstStretch);
    layout->addWidget(second, secondStretch);
    return layout;
}

} // namespace

LoadOldAccountEditor::LoadOldAccountEditor(DebitAccountViewModel &model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_name(new ErrorTextField(this))
    , m_number(new ErrorTextField(this))
    , m_feeNumber(new ErrorTextField(this))
    , m_addressName(new ErrorTextField(this))
    , m_street(new ErrorTextField(this))
    , m_buildingNo(new ErrorTextField(this))
    , m_postalCode(new ErrorTextField(this))
    , m_city(new ErrorTextField(this))
    , m_format(new ErrorPopUpButton(this))
    , m_fileTemplate(new ErrorTextField(this))
    , m_storage(new ErrorTextField(this))
    , m_storageButton(new QPushButton(this))
    , m_saveButton(new QPushButton(LocalizedStrings::generalButtonSave(), this))
    , m_cancelButton(new QPushButton(LocalizedStrings::generalButtonCancel(), this))
{
    setWindowTitle(LocalizedStrings::debitAccountAccountInformation());
    m_number->setPlaceholderText(LocalizedStrings::debitAccountAccountNumberPlaceholder());
    m_format->addItem(LocalizedStrings::debitAccountPaymentFilesFormatIso(),
                      qint32(DebitAccountFormat::iso));
    m_format->addItem(LocalizedStrings::debitAccountPaymentFilesFormatDta(),
                      qint32(DebitAccountFormat::dta));
    m_storageButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));

    auto *form = new QFormLayout;
    form->addRow(LocalizedStrings::debitAccountAccountName(), m_name);
    form->addRow(LocalizedStrings::debitAccountAccountNumber(), m_number);
    form->addRow(LocalizedStrings::debitAccountFeeAccNumber(), m_feeNumber);
    form->addRow(LocalizedStrings::debitAccountAddressName(), m_addressName);
    form->addRow(LocalizedStrings::debitAccountAddressAddress(), row(m_street, m_buildingNo, 4, 1));
    form->addRow(LocalizedStrings::debitAccountAddressZip(), row(m_postalCode, m_city, 1, 3));
    form->addRow(LocalizedStrings::debitAccountPaymentFilesFormat(), m_format);
    form->addRow(LocalizedStrings::debitAccountPaymentFilesFileName(), m_fileTemplate);
    form->addRow(LocalizedStrings::debitAccountPaymentFilesStorage(),
                 row(m_storage, m_storageButton, 1, 0));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    m_saveButton->setDefault(true);
    setMinimumWidth(480);

    connect(m_saveButton, &QPushButton::clicked, this, [this] { saveAndCheck(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_storageButton, &QPushButton::clicked, this, [this] { chooseStorage(); });
    load();
}

void LoadOldAccountEditor::edit(QWidget *window, DebitAccountViewModel &model,
                                const DebitAccountValidator::Errors &errors,
                                std::function<void()> completion)
{
    auto *editor = new LoadOldAccountEditor(model, window);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor->showErrors(errors);
    connect(editor, &QDialog::accepted, editor, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
    editor->open();
}

void LoadOldAccountEditor::load()
{
    m_name->setText(m_model.name());
    m_number->setText(m_model.number());
    m_feeNumber->setText(m_model.feeNumber());
    m_addressName->setText(m_model.addressName());
    m_street->setText(m_model.addressStreet());
    m_buildingNo->setText(m_model.buildingNo());
    m_postalCode->setText(m_model.postalCode());
    m_city->setText(m_model.city());
    m_format->setCurrentIndex(m_format->findData(qint32(m_model.rawFormat())));
    m_fileTemplate->setText(m_model.fileTemplate());
    m_storage->setText(m_model.fileLocation());
}

void LoadOldAccountEditor::showErrors(const DebitAccountValidator::Errors &errors)
{
    const auto mark = [&errors](ErrorDisplayable *field, Error error, const QString &text) {
        if (errors.contains(error))
            field->setHint(Hint{Hint::State::error, text});
        else
            field->setHint(std::nullopt);
    };
    mark(m_name, Error::emptyName, LocalizedStrings::debitAccountErrorName());
    mark(m_number, Error::invalidIBAN, LocalizedStrings::debitAccountErrorAccountNumber());
    mark(m_feeNumber, Error::invalidFeeIBAN, LocalizedStrings::debitAccountErrorFeeAccountNumber());
    mark(m_addressName, Error::emptyAddressName, LocalizedStrings::debitAccountErrorHolderName());
    mark(m_postalCode, Error::emptyPostalCode, LocalizedStrings::debitAccountErrorZip());
    mark(m_city, Error::emptyCity, LocalizedStrings::debitAccountErrorTown());
    mark(m_format, Error::emptyFormat, LocalizedStrings::debitAccountErrorFileFormat());
    mark(m_fileTemplate, Error::emptyTemplate, LocalizedStrings::debitAccountErrorTemplate());
    mark(m_storage, Error::storageInvalid, LocalizedStrings::debitAccountErrorFileStorage());
}

void LoadOldAccountEditor::saveAndCheck()
{
    m_model.setName(m_name->text());
    m_model.setNumber(m_number->text());
    m_model.setFeeNumber(m_feeNumber->text());
    m_model.setAddressName(m_addressName->text());
    m_model.setAddressStreet(m_street->text());
    m_model.setBuildingNo(m_buildingNo->text());
    m_model.setPostalCode(m_postalCode->text());
    m_model.setCity(m_city->text());
    m_model.setRawFormat(qint16(m_format->currentData().toInt()));
    m_model.setFileTemplate(m_fileTemplate->text());
    m_model.setFileLocation(m_storage->text());
    const DebitAccountValidator validator(std::make_shared<DebitAccountIBANValidator>());
    const DebitAccountValidator::Errors errors =
        validator.validate(m_model, DebitAccountValidator::all());
    showErrors(errors);
    if (errors.empty())
        accept();
}

void LoadOldAccountEditor::chooseStorage()
{
    auto *dialog = new QFileDialog(this);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QPointer<LoadOldAccountEditor> self = this;
    connect(dialog, &QFileDialog::accepted, dialog, [dialog, self] {
        const QStringList chosen = dialog->selectedFiles();
        if (self && !chosen.isEmpty())
            self->m_storage->setText(chosen.first());
    });
    dialog->open();
}

} // namespace tarnwick
