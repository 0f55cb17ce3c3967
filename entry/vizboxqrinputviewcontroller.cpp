#include "vizboxqrinputviewcontroller.h"

#include <resources/localizedstrings.h>
#include <rules/qrbill.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/windowdocument.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Stands in the field for a line break the device typed as Return or Tab, as the bar other
// devices type.
constexpr char16_t lineSeparator = u'|';

} // namespace

VizboxQRInputViewController::VizboxQRInputViewController(QWidget *parent)
    : QWidget(parent)
    , m_textField(new QLineEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textField);
    layout->addStretch(1);
    // A whole payload arrives at once; a field's usual limit of 32767 characters is ample.
    m_textField->installEventFilter(this);
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &VizboxQRInputViewController::readTypedBill);
    // Any further key means that the device is still typing.
    connect(m_textField, &QLineEdit::textEdited, &m_pause, &QTimer::stop);
    setFocusProxy(m_textField);
}

QStringList VizboxQRInputViewController::typedLines(const QString &text)
{
    static const QRegularExpression separator(u"\r\n|[|\n\r\t]"_s);
    return text.split(separator, Qt::KeepEmptyParts);
}

bool VizboxQRInputViewController::hasTrailer(const QString &text)
{
    const QStringList lines = typedLines(text);
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.compare(u"EPD"_s, Qt::CaseInsensitive) == 0;
    });
}

void VizboxQRInputViewController::readTypedBill()
{
    m_pause.stop();
    QString text = m_textField->text();
    // The Return that ended the input is no empty last line.
    if (text.endsWith(lineSeparator))
        text.chop(1);
    const auto bill = QRBill::fromLines(typedLines(text));
    if (!bill) {
        // The reason stays out of the alert: the text may be anybody's payment data. The text
        // stays, so that the user may correct it or read it again.
        AlertDescription description;
        description.messageText = LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s);
        description.informativeText = LocalizedStrings::lookup(u"viz_box.read_qr_error.message"_s);
        description.buttons = {LocalizedStrings::lookup(u"general.button.cancel"_s)};
        std::unique_ptr<QMessageBox> alert = description.makeAlert();
        alert->setWindowModality(Qt::ApplicationModal);
        AlertDescription::runModal(*alert);
        m_textField->setFocus();
        return;
    }
    if (WindowDocument *document = documentOfWindow(this))
        document->showNewPayment(*bill);
    cancelOperation();
}

void VizboxQRInputViewController::cancelOperation()
{
    m_pause.stop();
    if (QWidget *shown = window())
        shown->close();
}

void VizboxQRInputViewController::returnPressed()
{
    // Taken as a line break until the pause shows that the device has finished.
    m_textField->insert(QString(lineSeparator));
    m_pause.start(hasTrailer(m_textField->text()) ? completePause : incompletePause);
}

bool VizboxQRInputViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_textField || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        returnPressed();
        return true;
    case Qt::Key_Tab:
        // A device that types tabs between the lines must not move the focus away.
        m_pause.stop();
        m_textField->insert(QString(lineSeparator));
        return true;
    case Qt::Key_Escape:
        cancelOperation();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace tarnwick
