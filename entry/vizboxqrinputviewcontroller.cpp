#include "vizboxqrinputviewcontroller.h"

#include "computerkeyboardlayout.h"
#include "scannerkeyboards.h"

#include <platform/store/objectcontext.h>
#include <platform/store/predicate.h>
#include <qrreading/qrcodedescription.h>
#include <resources/localizedstrings.h>
#include <rules/masterdatacontext.h>
#include <rules/masterdatalookups.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/windowdocument.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr char16_t vizboxReturn = VizboxQRInputViewController::returnMark;

QString withoutTrailingReturns(QString text)
{
    while (text.endsWith(vizboxReturn))
        text.chop(1);
    return text;
}

// The layout that the last bill of the device showed; one device serves the program.
std::optional<ScannerText::Layout> s_deviceLayout;

// Every town name of a postal code in the master data's directory, as the money path asks it.
QStringList townsOf(const QString &postalCode)
{
    platform::ObjectContext *masterData = masterDataViewContext();
    if (!masterData)
        return {};
    QStringList towns;
    for (const PostalTown &listed : postalTowns(postalCode, *masterData))
        towns.append(listed.town);
    return towns;
}

QString layoutName(ScannerText::Layout layout)
{
    switch (layout) {
    case ScannerText::Layout::swissGerman:
        return LocalizedStrings::lookup(u"viz_box.layout.swiss_german"_s);
    case ScannerText::Layout::swissFrench:
        return LocalizedStrings::lookup(u"viz_box.layout.swiss_french"_s);
    case ScannerText::Layout::us:
        return LocalizedStrings::lookup(u"viz_box.layout.us"_s);
    case ScannerText::Layout::unknown:
        return {};
    }
    return {};
}

// The field of the payment window that shows \a field of \a bill: a combined address's second
// line is its postal code and town, which the window shows as such, and only its town can a
// keyboard layout or the directory put in doubt.
QRBill::Field shownAs(const QRBill &bill, QRBill::Field field)
{
    using Field = QRBill::Field;
    const struct {
        const QRAddress &address;
        Field line;
        Field town;
    } addresses[] = {
        {bill.creditorAddress, Field::creditorBuildingNumberOrAddressLine2, Field::creditorTown},
        {bill.ultimateCreditor, Field::ultimateCreditorBuildingNumberOrAddressLine2,
         Field::ultimateCreditorTown},
        {bill.ultimateDebtor, Field::ultimateDebtorBuildingNumberOrAddressLine2,
         Field::ultimateDebtorTown},
    };
    for (const auto &each : addresses)
        if (field == each.line &&
            each.address.type.trimmed().compare(u"K"_s, Qt::CaseInsensitive) == 0)
            return each.town;
    return field;
}

// The lines typed so far can only be the beginning of a bill: its header, no trailer yet.
bool isBillBeginning(const QString &meant)
{
    const QStringList lines = ScannerText::typedLines(meant);
    return lines.first().trimmed().compare(u"SPC"_s, Qt::CaseInsensitive) == 0 &&
           !ScannerText::hasTrailer(meant);
}

// The lines a device types after the bill it typed opened. They are read with the bill's text,
// and where that gives the same bill with more lines, it opens as every bill does, in place of
// the payment that lacked them: the user has not touched that one, since any input of theirs
// ends the wait.
class LaterBillLines final : public TrailingKeyGuard::LateLines {
public:
    LaterBillLines(QString text, ScannerText::Context context, ScannerText::Reading reading,
                   WindowDocument *document, DocumentWindowController *payment)
        : m_text(std::move(text))
        , m_context(std::move(context))
        , m_reading(std::move(reading))
        , m_document(document)
        , m_payment(payment)
    {}

    bool isAwaited() const override { return m_document && m_payment; }

    bool take(const QString &typed) override
    {
        const auto completed = ScannerText::readLaterLines(m_reading, m_text, typed, m_context);
        if (!completed || !isAwaited())
            return false;
        if (completed->bill != m_reading.bill) {
            DocumentWindowController *opened = m_document->showNewPayment(completed->bill);
            if (!opened)
                return false;
            m_payment->close();
            m_payment = opened;
        }
        m_text += typed;
        m_reading = *completed;
        return true;
    }

private:
    QString m_text;
    ScannerText::Context m_context;
    ScannerText::Reading m_reading;
    QPointer<WindowDocument> m_document;
    QPointer<DocumentWindowController> m_payment;
};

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
    setKeyboardLayout(ComputerKeyboardLayout::ofThisComputer());
    setScannerKeyboards(std::make_shared<ScannerKeyboards>());
    // The keys of this field are a new text, no late lines of the last bill.
    TrailingKeyGuard::endWait();
}

void VizboxQRInputViewController::setKeyboardLayout(ScannerText::Layout layout)
{
    m_computerLayout = [layout] { return ComputerKeyboardLayout::Now{layout, false, {}}; };
}

void VizboxQRInputViewController::setKeyboardLayout(const ComputerKeyboardLayout &computer)
{
    m_computerLayout = [computer] { return computer.now(); };
}

void VizboxQRInputViewController::setScannerKeyboards(std::shared_ptr<ScannerKeyboards> keyboards)
{
    m_keyboards = keyboards ? std::move(keyboards) : std::make_shared<ScannerKeyboards>();
    m_keysWatch = m_keyboards->watchKeys();
}

void VizboxQRInputViewController::noteKey(const QKeyEvent &key)
{
    // A letter that an input method composes from a dead key comes as that method's text, not
    // as keys: the keys around it tell the device.
    const std::optional<int> device = m_keyboards->deviceOf(key);
    if (m_keysTyped && device != m_typist)
        m_typist.reset();
    else if (!m_keysTyped)
        m_typist = device;
    m_keysTyped = true;
}

void VizboxQRInputViewController::forgetDeviceLayout()
{
    s_deviceLayout.reset();
}

void VizboxQRInputViewController::readTypedBill()
{
    readTypedBill(trailingKeysPause, false);
}

void VizboxQRInputViewController::readTypedBill(std::chrono::milliseconds keysAfter,
                                                bool afterPause)
{
    m_pause.stop();
    // Whatever the device still types belongs to this text, which is read now.
    TrailingKeyGuard *guard = TrailingKeyGuard::guard(keysAfter);
    const QString text = m_textField->text();
    // The map is read with each text: the user may have switched its layout meanwhile.
    const ComputerKeyboardLayout::Now computer = m_computerLayout();
    m_keyboardLayout = computer.layout;
    const auto map = computer.isKeyboardMap ? computer.map : std::nullopt;
    ScannerText::Context context;
    context.computer = m_keyboardLayout;
    context.computerIsKeyboardMap = computer.isKeyboardMap;
    context.towns = townsOf;
    context.lastDevice = s_deviceLayout;
    context.deviceProven = m_keyboards->holds(m_typist, map);
    const auto reading = ScannerText::read(text, context);
    m_keyboards->take(m_typist, map, reading ? reading->evidence : reading.error().evidence);
    if (!reading) {
        showRefusal(text, reading.error());
        m_textField->setFocus();
        return;
    }
    if (reading->layoutShown)
        s_deviceLayout = reading->device;
    Q_EMIT billRead(*reading);
    DocumentWindowController *payment = nullptr;
    if (WindowDocument *document = documentOfWindow(this))
        payment = document->showNewPayment(reading->bill);
    if (!reading->doubtfulFields.isEmpty())
        showDoubts(*reading);
    if (guard) {
        // A bill that a pause ended may still get the lines after its trailer; one that its
        // last line or a Return after other separators ended has them all.
        std::unique_ptr<TrailingKeyGuard::LateLines> later;
        if (afterPause && payment)
            later = std::make_unique<LaterBillLines>(text, context, *reading,
                                                     documentOfWindow(this), payment);
        guard->noteBillOpened(reading->doubtfulFields.isEmpty() ? nullptr : m_alert.data(),
                              std::move(later));
    }
    cancelOperation();
}

QMessageBox *VizboxQRInputViewController::showAlert(const AlertDescription &description,
                                                    QWidget *parent)
{
    // One alert a reading: one still open from an earlier text goes.
    if (m_alert)
        m_alert->close();
    QMessageBox *alert = makeAlert(description, parent).release();
    showAlertWithoutWaiting(alert);
    m_alert = alert;
    return alert;
}

void VizboxQRInputViewController::showDoubts(const ScannerText::Reading &reading)
{
    // The alert names the fields, never their values: it stays beside the payment, whose
    // window shows them.
    const auto labelsOf = [&](const QList<QRBill::Field> &fields) {
        QStringList labels;
        for (const QRBill::Field field : fields)
            if (const QString label = QRCodeDescription::fieldLabel(shownAs(reading.bill, field));
                !label.isEmpty() && !labels.contains(label))
                labels.append(label);
        return labels.join(u"; "_s);
    };
    AlertDescription description;
    description.style = AlertDescription::Style::informational;
    description.messageText = LocalizedStrings::lookup(u"viz_box.check_fields.title"_s);
    // Each reason has its own words: the layout's never speaks of a town the directory does
    // not list, which a right scanner types as well, and a field with both is named in both.
    QStringList reasons;
    const QList<QRBill::Field> &layoutFields = reading.layoutDoubtfulFields;
    const QString listed = labelsOf(layoutFields);
    // A field that may hold changed characters is not said to lack some only.
    QList<QRBill::Field> lacking;
    for (const QRBill::Field field : layoutFields)
        if (!reading.changedFields.contains(field))
            lacking.append(field);
    switch (reading.doubt) {
    case ScannerText::Reading::Doubt::none:
        break;
    case ScannerText::Reading::Doubt::otherLayout:
        reasons.append(
            LocalizedStrings::formatValue(u"viz_box.check_fields.other_layout"_s, listed));
        break;
    case ScannerText::Reading::Doubt::missingCharacters:
        if (reading.changedFields.isEmpty())
            reasons.append(
                LocalizedStrings::formatValue(u"viz_box.check_fields.missing"_s, listed));
        else if (lacking.isEmpty())
            reasons.append(
                LocalizedStrings::formatValue(u"viz_box.check_fields.other_layout"_s, listed));
        else
            reasons.append(LocalizedStrings::formatTwoValues(
                u"viz_box.check_fields.changed_and_missing"_s, labelsOf(reading.changedFields),
                labelsOf(lacking)));
        break;
    }
    if (!reading.unlistedTowns.isEmpty())
        reasons.append(LocalizedStrings::formatValue(u"viz_box.check_fields.town_not_listed"_s,
                                                     labelsOf(reading.unlistedTowns)));
    description.informativeText = reasons.join(u"\n\n"_s);
    description.buttons = {LocalizedStrings::generalButtonOk()};
    // The input window closes: the alert stands on its own.
    showAlert(description, nullptr);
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
        // Where both layouts are known the advice names them, so that it never asks for the
        // layout the device already has.
        description.informativeText =
            refusal.device != ScannerText::Layout::unknown &&
                    m_keyboardLayout != ScannerText::Layout::unknown &&
                    refusal.device != m_keyboardLayout
                ? LocalizedStrings::formatTwoValues(u"viz_box.keyboard_layout.named"_s,
                                                    layoutName(refusal.device),
                                                    layoutName(m_keyboardLayout))
                : LocalizedStrings::lookup(u"viz_box.keyboard_layout"_s);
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
    showAlert(description, window());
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
    // Before the trailer a bill is not done however long the device pauses: nothing it types
    // later is lost, and no alert comes between its lines.
    const QString text = m_textField->text();
    if (isBillBeginning(text.contains(u'|') ? text : ScannerText::undoUSLayoutOnSwissGerman(text)))
        return;
    // A device that pauses for longer still may type the rest of the bill: as long again, its
    // keys are held back, and later ones are watched for (`TrailingKeyGuard`).
    readTypedBill(linePause, true);
}

void VizboxQRInputViewController::textEdited()
{
    // Once the trailer is there the device may stop at any time, Return or not; before it, a
    // Return is awaited.
    m_lastKey = platform::Timer::now();
    const QString text = m_textField->text();
    // The next keys are a text of their own.
    if (text.isEmpty()) {
        m_keysTyped = false;
        m_typist.reset();
    }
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
    const bool afterBar = before.endsWith(u'|') || before.endsWith(u'£');
    const bool endOfBill = separatedOtherwise && !afterBar;
    // A bar and a Return after each line leave an empty piece that is no line yet.
    const qsizetype typed = lines.size() - (afterBar && lines.last().isEmpty() ? 1 : 0);
    const bool lastLine = typed > static_cast<int>(QRBill::Field::alternativeProcedure2);
    if (endOfBill || (ScannerText::hasTrailer(meant) && lastLine)) {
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
    noteKey(*key);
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
