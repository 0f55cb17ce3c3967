#include "vizboxqrinputviewcontroller.h"

#include <app/document.h>
#include <app/documentwindow.h>
#include <rules/qrbill.h>
#include <ui/alertdescription.h>
#include <ui/localizedstrings.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

VizboxQRInputViewController::VizboxQRInputViewController(QWidget *parent)
    : QWidget(parent)
    , m_textField(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textField);
    layout->addStretch(1);
    // A whole payload arrives at once; a field's usual limit of 32767 characters is ample.
    connect(m_textField, &QLineEdit::returnPressed, this,
            &VizboxQRInputViewController::readTypedBill);
    setFocusProxy(m_textField);
}

QStringList VizboxQRInputViewController::typedLines(const QString &text)
{
    return text.split(u'|', Qt::KeepEmptyParts);
}

void VizboxQRInputViewController::readTypedBill()
{
    const auto bill = QRBill::fromLines(typedLines(m_textField->text()));
    if (!bill) {
        // The reason stays out of the alert: the text may be anybody's payment data.
        AlertDescription description;
        description.messageText = LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s);
        description.informativeText = LocalizedStrings::lookup(u"viz_box.read_qr_error.message"_s);
        description.buttons = {LocalizedStrings::lookup(u"general.button.cancel"_s)};
        std::unique_ptr<QMessageBox> alert = description.makeAlert();
        alert->setWindowModality(Qt::ApplicationModal);
        AlertDescription::runModal(*alert);
    } else if (Document *document = documentOfWindow(this)) {
        document->showNewPayment(*bill);
    }
    cancelOperation();
}

void VizboxQRInputViewController::cancelOperation()
{
    if (QWidget *shown = window())
        shown->close();
}

void VizboxQRInputViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        cancelOperation();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnwick
