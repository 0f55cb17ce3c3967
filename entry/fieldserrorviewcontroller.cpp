#include "fieldserrorviewcontroller.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

FieldsErrorViewController::FieldsErrorViewController(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"fieldsErrorSheet"_s);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(LocalizedStrings::lookup(u"error_sheet.title"_s), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto *details = new QLabel(LocalizedStrings::lookup(u"error_sheet.details"_s), this);
    details->setWordWrap(true);
    layout->addWidget(details);
    auto *dontShow =
        new QCheckBox(LocalizedStrings::lookup(u"error_sheet.dont_show_again"_s), this);
    layout->addWidget(dontShow);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *done = buttons->addButton(LocalizedStrings::lookup(u"general.button.ok"_s),
                                           QDialogButtonBox::AcceptRole);
    done->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(dontShow, &QCheckBox::toggled, this, [](bool on) {
        if (on)
            platform::UserDefaults::standard().setValue(dontShowDefaultKey(), true);
        else
            platform::UserDefaults::standard().remove(dontShowDefaultKey());
    });
}

QString FieldsErrorViewController::dontShowDefaultKey()
{
    return u"dont_show_error_sheet"_s;
}

std::unique_ptr<FieldsErrorViewController> FieldsErrorViewController::makeWindow()
{
    if (platform::UserDefaults::standard().value<bool>(dontShowDefaultKey()).value_or(false))
        return nullptr;
    return std::make_unique<FieldsErrorViewController>();
}

void FieldsErrorViewController::showSheet(QWidget *window)
{
    std::unique_ptr<FieldsErrorViewController> sheet = makeWindow();
    // Without a shown window to sit on, the sheet is dropped unseen.
    if (!sheet || !window || !window->isVisible())
        return;
    FieldsErrorViewController *shown = sheet.release();
    shown->setParent(window, shown->windowFlags() | Qt::Sheet);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setWindowModality(Qt::WindowModal);
    shown->open();
}

} // namespace tarnwick
