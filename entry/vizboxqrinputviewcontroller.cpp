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
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr char16_t vizboxReturn = VizboxQRInputViewController::returnMark;

// Swallows every key of the application until none came for a while: a device that pauses
// inside a bill would otherwise type the rest into whatever field has the focus next.
class TrailingKeyGuard final : public QObject {
public:
    static constexpr auto objectName = u"vizbox_trailing_key_guard";

    explicit TrailingKeyGuard(QCoreApplication *application)
        : QObject(application)
    {
        setObjectName(QString::fromUtf16(objectName));
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(VizboxQRInputViewController::trailingKeysPause);
        connect(&m_quiet, &platform::Timer::timeout, this, &QObject::deleteLater);
        m_quiet.start();
        application->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            m_quiet.start();
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    platform::Timer m_quiet;
};

void guardTrailingKeys()
{
    auto *application = QCoreApplication::instance();
    if (!application)
        return;
    // One guard is enough; it lives on while keys come.
    if (!application->findChild<QObject *>(QString::fromUtf16(TrailingKeyGuard::objectName),
                                           Qt::FindDirectChildrenOnly))
        new TrailingKeyGuard(application);
}

// The key a US keyboard layout types for a character, read as a Swiss German layout reads
// that key, turned back: what the device meant for what arrived. Letters, digits, blanks,
// "%", "," and "." sit on the same keys in both.
char16_t meantOnUSLayout(char16_t arrived)
{
    switch (arrived) {
    case u'z':
        return u'y';
    case u'y':
        return u'z';
    case u'Z':
        return u'Y';
    case u'Y':
        return u'Z';
    case u'£':
        return u'|';
    case u'$':
        return u'\\';
    case u'+':
        return u'!';
    case u'"':
        return u'@';
    case u'*':
        return u'#';
    case u'ç':
        return u'$';
    case u'&':
        return u'^';
    case u'/':
        return u'&';
    case u'(':
        return u'*';
    case u')':
        return u'(';
    case u'=':
        return u')';
    case u'\'':
        return u'-';
    case u'?':
        return u'_';
    case u'^':
        return u'=';
    case u'`':
        return u'+';
    case u'§':
        return u'`';
    case u'°':
        return u'~';
    case u'ü':
        return u'[';
    case u'è':
        return u'{';
    case u'¨':
        return u']';
    case u'!':
        return u'}';
    case u'ö':
        return u';';
    case u'é':
        return u':';
    case u'ä':
        return u'\'';
    case u'à':
        return u'"';
    case u';':
        return u'<';
    case u':':
        return u'>';
    case u'-':
        return u'/';
    case u'_':
        return u'?';
    default:
        return arrived;
    }
}

// Whether \a text shows that the device's layout agrees with the computer's: a US layout on a
// Swiss German one types none of these characters (a bar, an at sign, brackets and the like,
// capital umlauts). "ü" is taken as such a sign too: a mixed-up device types it only for "[",
// which no name or address holds, while "Zürich" is on many bills.
bool showsAgreeingLayouts(const QString &text)
{
    static const QString neverMixedUp = u"|@#[]{}<>\\~ÄÖÜü"_s;
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar character) { return neverMixedUp.contains(character); });
}

// Whether every run of Returns in \a text follows a bar, and whether every run is even.
std::pair<bool, bool> returnRuns(const QString &text)
{
    bool afterBars = true;
    bool even = true;
    for (qsizetype index = 0; index < text.size();) {
        if (text[index] != vizboxReturn) {
            ++index;
            continue;
        }
        const qsizetype start = index;
        while (index < text.size() && text[index] == vizboxReturn)
            ++index;
        afterBars = afterBars && start > 0 && text[start - 1] == u'|' && index - start == 1;
        even = even && (index - start) % 2 == 0;
    }
    return {afterBars, even};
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
    connect(&m_pause, &platform::Timer::timeout, this, &VizboxQRInputViewController::readTypedBill);
    connect(m_textField, &QLineEdit::textEdited, this, &VizboxQRInputViewController::textEdited);
    setFocusProxy(m_textField);
}

QStringList VizboxQRInputViewController::typedLines(const QString &text)
{
    static const QRegularExpression withBars(u"\r\n|[|\n\r\t]"_s);
    static const QRegularExpression withoutBars(u"\r\n|[\n\r\t]"_s);
    QString lines = withoutTrailingReturns(text);
    if (!lines.contains(vizboxReturn))
        return lines.split(withBars, Qt::KeepEmptyParts);
    const auto [afterBars, even] = returnRuns(lines);
    if (afterBars) {
        lines.remove(vizboxReturn);
        return lines.split(withBars, Qt::KeepEmptyParts);
    }
    // Returns separate the lines, so a bar is part of a line's text.
    lines.replace(even ? QString(2, vizboxReturn) : QString(vizboxReturn), u"\n"_s);
    return lines.split(withoutBars, Qt::KeepEmptyParts);
}

bool VizboxQRInputViewController::hasTrailer(const QString &text)
{
    const QStringList lines = typedLines(text);
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.compare(u"EPD"_s, Qt::CaseInsensitive) == 0;
    });
}

QString VizboxQRInputViewController::undoUSLayoutOnSwissGerman(const QString &text)
{
    QString meant = text;
    for (QChar &character : meant)
        character = QChar(meantOnUSLayout(character.unicode()));
    return meant;
}

platform::Expected<QRBill, VizboxQRInputViewController::Refusal>
VizboxQRInputViewController::readBill(const QString &text)
{
    const auto refused = [](Refusal::Reason reason, const QRBill::Error &error = {}) {
        return platform::Unexpected(Refusal{reason, error});
    };
    const QStringList lines = typedLines(text);
    auto asTyped = QRBill::fromLines(lines);
    // Billing information begins with two slashes, which a mixed-up device types as dashes.
    const QString billing = lines.value(static_cast<int>(QRBill::Field::billingInformation));
    if (showsAgreeingLayouts(text) || billing.startsWith(u"//"_s)) {
        if (asTyped)
            return *std::move(asTyped);
        return refused(Refusal::Reason::notABill, asTyped.error());
    }
    auto asMeant = QRBill::fromLines(typedLines(undoUSLayoutOnSwissGerman(text)));
    // Bars typed as pounds, and the billing information's slashes typed as dashes.
    const bool mixUpSeen = text.contains(u'£') || billing.startsWith(u"--"_s);
    if (asTyped && (!asMeant || *asTyped == *asMeant))
        return *std::move(asTyped);
    // Both read and differ: the checks cannot tell which the device meant, and names would be
    // wrong in one of them.
    if (asTyped)
        return refused(mixUpSeen ? Refusal::Reason::keyboardLayout
                                 : Refusal::Reason::keyboardLayoutUnsure);
    // Only the text as meant passes every check of the bill, its check digits among them.
    if (asMeant)
        return *std::move(asMeant);
    if (mixUpSeen)
        return refused(Refusal::Reason::keyboardLayout);
    return refused(Refusal::Reason::notABill, asTyped.error());
}

void VizboxQRInputViewController::readTypedBill()
{
    m_pause.stop();
    // Whatever the device still types belongs to this text, which is read now.
    guardTrailingKeys();
    const QString text = m_textField->text();
    const auto bill = readBill(text);
    if (!bill) {
        showRefusal(text, bill.error());
        m_textField->setFocus();
        return;
    }
    if (WindowDocument *document = documentOfWindow(this))
        document->showNewPayment(*bill);
    cancelOperation();
}

void VizboxQRInputViewController::showRefusal(const QString &text, const Refusal &refusal)
{
    // The alert says what is wrong, never the text itself: it may be anybody's payment data.
    // The text stays, so that the user may correct it or read it again.
    AlertDescription description;
    description.messageText = LocalizedStrings::lookup(u"viz_box.read_qr_error.title"_s);
    const QStringList lines = typedLines(text);
    switch (refusal.reason) {
    case Refusal::Reason::keyboardLayout:
        description.informativeText = LocalizedStrings::lookup(u"viz_box.keyboard_layout"_s);
        break;
    case Refusal::Reason::keyboardLayoutUnsure:
        description.informativeText = LocalizedStrings::lookup(u"viz_box.keyboard_layout_unsure"_s);
        break;
    case Refusal::Reason::notABill:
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

void VizboxQRInputViewController::textEdited()
{
    // Once the trailer is there the device may stop at any time, Return or not; before it, a
    // Return is awaited.
    const QString text = m_textField->text();
    if (hasTrailer(text) || (!text.contains(u'|') && hasTrailer(undoUSLayoutOnSwissGerman(text))))
        m_pause.start(completePause);
    else
        m_pause.stop();
}

void VizboxQRInputViewController::returnPressed()
{
    const QString before = withoutTrailingReturns(m_textField->text());
    m_textField->end(false);
    m_textField->insert(QString(vizboxReturn));
    const QString text = m_textField->text();
    const QString meant = text.contains(u'|') ? text : undoUSLayoutOnSwissGerman(text);
    // Where something else separates the lines (bars, tabs, pasted line breaks), a Return that
    // follows no bar is the end of the bill; where Returns do, only the last line a bill may
    // have, or a pause, ends it.
    const QStringList lines = typedLines(meant);
    const bool separatedOtherwise = !before.contains(vizboxReturn) && lines.size() > 1;
    const bool endOfBill = separatedOtherwise && !before.endsWith(u'|') && !before.endsWith(u'£');
    const bool lastLine = lines.size() > static_cast<int>(QRBill::Field::alternativeProcedure2);
    if (hasTrailer(meant) && (endOfBill || lastLine)) {
        readTypedBill();
        return;
    }
    m_pause.start(hasTrailer(meant) ? completePause : incompletePause);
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
