#include "trailingkeyguard.h"

#include <qrreading/scannertext.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QCoreApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr auto guardName = u"vizbox_trailing_key_guard";

// Whether \a text holds more than line ends: the Return a device types after a bill's last
// line, the second of CR LF, is no line of its own.
bool hasPrintable(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) {
        return character.isPrint() && character != ScannerText::returnMark;
    });
}

// What a key adds to a typed text: a Return stands as its mark, as in the field.
QString typedText(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(ScannerText::returnMark);
    case Qt::Key_Tab:
        return u"\t"_s;
    default:
        return key.text();
    }
}

// A key a device types for a bill's text: a character or a line end, with no other modifier
// than the shift. Anything else is the user's.
bool isDeviceKey(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return true;
    default:
        return !key.text().isEmpty() && std::all_of(key.text().cbegin(), key.text().cend(),
                                                    [](QChar c) { return c.isPrint(); });
    }
}

// A key that only changes what the next one types, as a device presses the shift for a capital:
// it neither counts as typing nor ends the wait.
bool isModifierKey(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

TrailingKeyGuard::TrailingKeyGuard(QCoreApplication *application, std::chrono::milliseconds first)
    : QObject(application)
{
    setObjectName(QString::fromUtf16(guardName));
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &platform::Timer::timeout, this, &TrailingKeyGuard::quietEnded);
    m_pace.setSingleShot(true);
    connect(&m_pace, &platform::Timer::timeout, this, [this] {
        // The keys came at a person's pace: they go where they were typed.
        giveBackHeldKeys();
        finish();
    });
    m_waitEnd.setSingleShot(true);
    connect(&m_waitEnd, &platform::Timer::timeout, this, [this] {
        giveBackHeldKeys();
        finish();
    });
    m_quiet.start(first);
    application->installEventFilter(this);
}

TrailingKeyGuard *TrailingKeyGuard::guard(std::chrono::milliseconds first)
{
    auto *application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // One guard is enough; it lives on while keys come. A guard still waiting for the lines of
    // an earlier bill gives way: a new text is being read.
    if (auto *running = application->findChild<QObject *>(QString::fromUtf16(guardName),
                                                          Qt::FindDirectChildrenOnly)) {
        auto *guard = static_cast<TrailingKeyGuard *>(running);
        if (guard->m_phase == Phase::swallowing)
            return guard;
        guard->giveBackHeldKeys();
        guard->finish();
    }
    return new TrailingKeyGuard(application, first);
}

void TrailingKeyGuard::endWait()
{
    auto *application = QCoreApplication::instance();
    auto *running = application ? application->findChild<QObject *>(QString::fromUtf16(guardName),
                                                                    Qt::FindDirectChildrenOnly)
                                : nullptr;
    auto *guard = static_cast<TrailingKeyGuard *>(running);
    if (guard && guard->m_phase != Phase::swallowing) {
        guard->giveBackHeldKeys();
        guard->finish();
    }
}

void TrailingKeyGuard::noteBillOpened(QMessageBox *alert, std::unique_ptr<LateLines> lateLines)
{
    m_billOpened = true;
    m_alert = alert;
    m_lateLines = std::move(lateLines);
    if (m_lateLines)
        m_waitUntil = platform::Timer::now() + lateLinesWait;
}

bool TrailingKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (m_givingBack || m_finished)
        return QObject::eventFilter(watched, event);
    switch (m_phase) {
    case Phase::swallowing:
        return swallow(event);
    case Phase::waiting:
    case Phase::holding:
        return holdDeviceKeys(watched, event);
    }
    return false;
}

bool TrailingKeyGuard::swallow(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QString text = typedText(*static_cast<QKeyEvent *>(event));
        // Line breaks and tabs after the last line are no lines of their own.
        m_swallowedText = m_swallowedText || hasPrintable(text);
        m_lateText += text;
        m_quiet.start(keysPause);
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        m_quiet.start(keysPause);
        return true;
    default:
        return false;
    }
}

bool TrailingKeyGuard::holdDeviceKeys(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isModifierKey(*key))
            return false;
        // The user does something else, or the payment has gone: the wait ends.
        if (!isDeviceKey(*key) ||
            (m_phase == Phase::waiting && (!m_lateLines || !m_lateLines->isAwaited()))) {
            giveBackHeldKeys();
            finish();
            return false;
        }
        m_held.push_back({watched, std::unique_ptr<QKeyEvent>(key->clone())});
        if (m_phase == Phase::waiting && static_cast<int>(m_held.size()) < deviceRun) {
            m_pace.start(devicePace);
            return true;
        }
        // A device types: its keys are held until it stops, and then taken as the bill's lines
        // or given back.
        m_pace.stop();
        m_waitEnd.stop();
        m_phase = Phase::holding;
        m_quiet.start(keysPause);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        giveBackHeldKeys();
        finish();
        return false;
    default:
        return false;
    }
}

void TrailingKeyGuard::giveBackHeldKeys()
{
    m_pace.stop();
    std::vector<HeldKey> held = std::move(m_held);
    m_held.clear();
    m_givingBack = true;
    for (HeldKey &key : held)
        if (key.receiver)
            QCoreApplication::sendEvent(key.receiver, key.event.get());
    m_givingBack = false;
}

void TrailingKeyGuard::quietEnded()
{
    if (m_phase == Phase::holding) {
        QString late;
        for (const HeldKey &held : m_held)
            late += typedText(*held.event);
        // What is no line of the bill was typed for the field it went to.
        if (!handOn(late)) {
            giveBackHeldKeys();
            finish();
            return;
        }
        m_held.clear();
    } else if (m_billOpened && m_swallowedText && !handOn(m_lateText)) {
        finish();
        tellOfLinesAfterBill();
        return;
    }
    m_lateText.clear();
    m_swallowedText = false;
    const std::chrono::milliseconds now = platform::Timer::now();
    if (m_lateLines && m_lateLines->isAwaited() && now < m_waitUntil) {
        m_phase = Phase::waiting;
        m_waitEnd.start(m_waitUntil - now);
        return;
    }
    finish();
}

bool TrailingKeyGuard::handOn(const QString &typed)
{
    return m_lateLines && m_lateLines->take(typed);
}

void TrailingKeyGuard::tellOfLinesAfterBill()
{
    // One alert a reading: where the bill's own alert is still open, it says this too.
    if (m_alert) {
        m_alert->setInformativeText(m_alert->informativeText() + u"\n\n"_s +
                                    LocalizedStrings::lookup(u"viz_box.lines_after_bill"_s));
        return;
    }
    AlertDescription description;
    description.messageText = LocalizedStrings::lookup(u"viz_box.lines_after_bill.title"_s);
    description.informativeText = LocalizedStrings::lookup(u"viz_box.lines_after_bill"_s);
    description.buttons = {LocalizedStrings::generalButtonOk()};
    showAlertWithoutWaiting(makeAlert(description).release());
}

void TrailingKeyGuard::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A finished guard is no longer found: the next text gets a guard of its own.
    setObjectName(QString());
    m_quiet.stop();
    m_pace.stop();
    m_waitEnd.stop();
    QCoreApplication::instance()->removeEventFilter(this);
    deleteLater();
}

} // namespace tarnwick
