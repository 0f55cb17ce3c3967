#include "vizboxqrinputviewcontroller.h"

#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/windowdocument.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr char16_t vizboxReturn = VizboxQRInputViewController::returnMark;

// Swallows every key of the application until none came for a while: a device that pauses
// inside a bill would otherwise type the rest into whatever field has the focus next. When a
// bill was opened and the device typed more text, the user is told that the payment lacks it.
class TrailingKeyGuard final : public QObject {
public:
    static constexpr auto objectName = u"vizbox_trailing_key_guard";

    /// Waits \a first for the device's next key, then a short while after each.
    TrailingKeyGuard(QCoreApplication *application, std::chrono::milliseconds first)
        : QObject(application)
    {
        setObjectName(QString::fromUtf16(objectName));
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(VizboxQRInputViewController::trailingKeysPause);
        connect(&m_quiet, &platform::Timer::timeout, this, &TrailingKeyGuard::end);
        m_quiet.start(first);
        application->installEventFilter(this);
    }

    void noteBillOpened() { m_billOpened = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Line breaks and tabs after the last line are no lines of their own.
            const QString text = static_cast<QKeyEvent *>(event)->text();
            m_swallowedText =
                m_swallowedText || std::any_of(text.cbegin(), text.cend(),
                                               [](QChar character) { return character.isPrint(); });
            m_quiet.start(VizboxQRInputViewController::trailingKeysPause);
            return true;
        }
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            m_quiet.start(VizboxQRInputViewController::trailingKeysPause);
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    void end()
    {
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        if (!m_billOpened || !m_swallowedText)
            return;
        AlertDescription description;
        description.messageText = LocalizedStrings::lookup(u"viz_box.lines_after_bill.title"_s);
        description.informativeText = LocalizedStrings::lookup(u"viz_box.lines_after_bill"_s);
        description.buttons = {LocalizedStrings::generalButtonOk()};
        std::unique_ptr<QMessageBox> alert = makeAlert(description);
        alert->setWindowModality(Qt::ApplicationModal);
        runModalAlert(*alert);
    }

    platform::Timer m_quiet;
    bool m_billOpened = false;
    bool m_swallowedText = false;
};

TrailingKeyGuard *guardTrailingKeys(std::chrono::milliseconds first)
{
    auto *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // One guard is enough; it lives on while keys come.
    // Only the guard has its name.
    if (auto *guard = application->findChild<QObject *>(
            QString::fromUtf16(TrailingKeyGuard::objectName), Qt::FindDirectChildrenOnly))
        return static_cast<TrailingKeyGuard *>(guard);
    return new TrailingKeyGuard(application, first);
}

QString withoutTrailingReturns(QString text)
{
    while (text.endsWith(vizboxReturn))
        text.chop(1);
    return text;
}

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
    connect(&m_pause, &platform::Timer::timeout, this, &VizboxQRInputViewController::pauseEnded);
    connect(m_textField, &QLineEdit::textEdited, this, &VizboxQRInputViewController::textEdited);
    setFocusProxy(m_textField);
}

void VizboxQRInputViewController::readTypedBill()
{
    readTypedBill(trailingKeysPause);
}

void VizboxQRInputViewController::readTypedBill(std::chrono::milliseconds keysAfter)
{
    m_pause.stop();
    // Whatever the device still types belongs to this text, which is read now.
    TrailingKeyGuard *guard = guardTrailingKeys(keysAfter);
    const QString text = m_textField->text();
    const auto bill = ScannerText::read(text);
    if (!bill) {
        showRefusal(text, bill.error());
        m_textField->setFocus();
        return;
    }
    if (guard)
        guard->noteBillOpened();
    if (WindowDocument *document = documentOfWindow(this))
        document->showNewPayment(*bill);
    cancelOperation();
}

void VizboxQRInputViewController::showRefusal(const QString &text,
                                              const ScannerText::Refusal &refusal)
{
    // The alert says what is wrong, never the text itself: it may be anybody's payment data.
    // The text stays, so that the user may correct it or read it again.
    AlertDescription description;
    description.messageText = LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s);
    const QStringList lines = ScannerText::typedLines(text);
    switch (refusal.reason) {
    case ScannerText::Refusal::Reason::keyboardLayout:
        description.informativeText = LocalizedStrings::lookup(u"viz_box.keyboard_layout"_s);
        break;
    case ScannerText::Refusal::Reason::keyboardLayoutUnsure:
        description.informativeText = LocalizedStrings::lookup(u"viz_box.keyboard_layout_unsure"_s);
        break;
    case ScannerText::Refusal::Reason::notABill:
        description.informativeText =
            lines.join(QString()).trimmed().isEmpty()
                ? LocalizedStrings::lookup(u"viz_box.read_qr_error.message"_s)
                : QRCodeDescription::ofMessage(lines.join(u'\n'));
        break;
    }
    description.buttons = {LocalizedStrings::lookup(u"general.button.cancel"_s)};
    std::unique_ptr<QMessageBox> alert = makeAlert(description);
    alert->setWindowModality(Qt::ApplicationModal);
    runModalAlert(*alert);
}

void VizboxQRInputViewController::cancelOperation()
{
    m_pause.stop();
    if (QWidget *shown = window())
        shown->close();
}

void VizboxQRInputViewController::pauseEnded()
{
    // A timer may fire a little early; the pause counts from the last key.
    const std::chrono::milliseconds silent = platform::Timer::now() - m_lastKey;
    if (silent < linePause) {
        m_pause.start(linePause - silent);
        return;
    }
    // A device that pauses for longer still may type the rest of the bill: as long again, its
    // keys are held back, and the user is told of them.
    readTypedBill(linePause);
}

void VizboxQRInputViewController::textEdited()
{
    // Once the trailer is there the device may stop at any time, Return or not; before it, a
    // Return is awaited.
    m_lastKey = platform::Timer::now();
    const QString text = m_textField->text();
    const QString meant = text.contains(u'|') ? text : ScannerText::undoUSLayoutOnSwissGerman(text);
    if (ScannerText::hasTrailer(meant))
        m_pause.start(linePause);
    else
        m_pause.stop();
}

void VizboxQRInputViewController::returnPressed()
{
    m_lastKey = platform::Timer::now();
    const QString before = withoutTrailingReturns(m_textField->text());
    m_textField->end(false);
    m_textField->insert(QString(vizboxReturn));
    const QString text = m_textField->text();
    const QString meant = text.contains(u'|') ? text : ScannerText::undoUSLayoutOnSwissGerman(text);
    // Where something else separates the lines (bars, tabs, pasted line breaks), a Return that
    // follows no bar is the end of the bill; where Returns do, only the last line a bill may
    // have, or a pause, ends it.
    const QStringList lines = ScannerText::typedLines(meant);
    const bool separatedOtherwise = !before.contains(vizboxReturn) && lines.size() > 1;
    const bool endOfBill = separatedOtherwise && !before.endsWith(u'|') && !before.endsWith(u'£');
    const bool lastLine = lines.size() > static_cast<int>(QRBill::Field::alternativeProcedure2);
    if (ScannerText::hasTrailer(meant) && (endOfBill || lastLine)) {
        readTypedBill();
        return;
    }
    m_pause.start(linePause);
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
        m_textField->end(false);
        m_textField->insert(u"\t"_s);
        textEdited();
        return true;
    case Qt::Key_Escape:
        cancelOperation();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace tarnwick
