#include "mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// A text without its mnemonic marks: literal ampersands as single characters, and the index of
/// the letter that carries the shortcut (-1 for none).
struct ParsedText {
    QString plain;
    qsizetype mnemonic = -1;
};

ParsedText parse(const QString &text)
{
    ParsedText parsed;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == u'&') {
                parsed.plain += u'&';
                ++i;
                continue;
            }
            if (next.isLetterOrNumber() && parsed.mnemonic < 0) {
                parsed.mnemonic = parsed.plain.size();
                continue;
            }
        }
        parsed.plain += c;
    }
    return parsed;
}

QString compose(const QString &plain, qsizetype mnemonic)
{
    QString text;
    text.reserve(plain.size() + 2);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == mnemonic)
            text += u'&';
        if (plain.at(i) == u'&')
            text += u"&&"_s;
        else
            text += plain.at(i);
    }
    return text;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

/// The index of the first character of \a plain that \a fits and \a taken does not hold.
qsizetype firstFree(const QString &plain, const QSet<QChar> &taken,
                    const std::function<bool(qsizetype)> &fits)
{
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (fits(i) && !taken.contains(plain.at(i).toLower()))
            return i;
    }
    return -1;
}

/// One text that takes part in the letters of a window or menu.
struct Labelled {
    QString text;
    std::function<void(const QString &)> setText;
};

/// Keeps the letters that are already free first, so that a text that came with its own letter
/// (a button of Qt's own dialogs) keeps it, and then finds letters for the rest.
void distribute(QList<Labelled> &items, QSet<QChar> &taken)
{
    QList<bool> kept(items.size(), false);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QChar letter = mnemonicOf(items.at(i).text);
        if (!letter.isNull() && !taken.contains(letter)) {
            taken.insert(letter);
            kept[i] = true;
        }
    }
    // Every text gets the first letter of one of its words where it can, before any text
    // takes a letter from within a word: "Zahlungsdateien" must not take the "H" that "Hilfe"
    // starts with, however far to the left it stands.
    QList<QString> plains(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (kept.at(i))
            continue;
        plains[i] = parse(items.at(i).text).plain;
        const QString &plain = plains.at(i);
        const qsizetype chosen = firstFree(plain, taken, [&plain](qsizetype index) {
            return isAsciiLetter(plain.at(index)) &&
                   (index == 0 || !plain.at(index - 1).isLetterOrNumber());
        });
        if (chosen < 0)
            continue;
        taken.insert(plain.at(chosen).toLower());
        kept[i] = true;
        const QString text = compose(plain, chosen);
        if (text != items.at(i).text)
            items.at(i).setText(text);
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (kept.at(i))
            continue;
        const QString text = withFreeMnemonic(compose(plains.at(i), -1), taken);
        if (text != items.at(i).text)
            items.at(i).setText(text);
    }
}

bool hasPlainText(const QLabel *label)
{
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

void collect(QWidget *widget, QWidget *window, QList<Labelled> &items)
{
    if (!widget->isVisibleTo(window) || widget->window() != window)
        return;
    // Tool buttons stand for actions of a tool bar or show only an icon.
    if (auto *button = qobject_cast<QAbstractButton *>(widget);
        button && !qobject_cast<QToolButton *>(button) && !button->text().isEmpty()) {
        items.append({button->text(), [button](const QString &text) { button->setText(text); }});
    } else if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        for (int index = 0; index < tabs->count(); ++index) {
            if (!tabs->isTabVisible(index) || tabs->tabText(index).isEmpty())
                continue;
            items.append({tabs->tabText(index),
                          [tabs, index](const QString &text) { tabs->setTabText(index, text); }});
        }
    } else if (auto *group = qobject_cast<QGroupBox *>(widget);
               group && group->isCheckable() && !group->title().isEmpty()) {
        items.append({group->title(), [group](const QString &text) { group->setTitle(text); }});
    } else if (auto *label = qobject_cast<QLabel *>(widget);
               label && label->buddy() && hasPlainText(label) && !label->text().isEmpty()) {
        items.append({label->text(), [label](const QString &text) { label->setText(text); }});
    }
}

QList<Labelled> actionItems(const QList<QAction *> &actions)
{
    QList<Labelled> items;
    for (QAction *action : actions) {
        if (action->isSeparator() || !action->isVisible() || action->text().isEmpty())
            continue;
        items.append({action->text(), [action](const QString &text) { action->setText(text); }});
    }
    return items;
}

} // namespace

QChar mnemonicOf(const QString &text)
{
    const ParsedText parsed = parse(text);
    return parsed.mnemonic < 0 ? QChar() : parsed.plain.at(parsed.mnemonic).toLower();
}

QString withFreeMnemonic(const QString &text, QSet<QChar> &taken)
{
    const ParsedText parsed = parse(text);
    const QString &plain = parsed.plain;
    if (parsed.mnemonic >= 0 && !taken.contains(plain.at(parsed.mnemonic).toLower())) {
        taken.insert(plain.at(parsed.mnemonic).toLower());
        return compose(plain, parsed.mnemonic);
    }
    const auto startsWord = [&plain](qsizetype i) {
        return i == 0 || !plain.at(i - 1).isLetterOrNumber();
    };
    // Letters every keyboard has come first, at the start of a word where one is free.
    const std::function<bool(qsizetype)> preferences[] = {
        [&](qsizetype i) { return isAsciiLetter(plain.at(i)) && startsWord(i); },
        [&](qsizetype i) { return isAsciiLetter(plain.at(i)); },
        [&](qsizetype i) { return plain.at(i).isDigit(); },
        [&](qsizetype i) { return plain.at(i).isLetter(); },
    };
    for (const auto &fits : preferences) {
        const qsizetype chosen = firstFree(plain, taken, fits);
        if (chosen >= 0) {
            taken.insert(plain.at(chosen).toLower());
            return compose(plain, chosen);
        }
    }
    return compose(plain, -1);
}

void assignMnemonics(QWidget *window)
{
    if (!window)
        return;
    QSet<QChar> taken;
    // The menu bar's letters open its menus from anywhere in the window: they go first.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (bar->window() != window || !bar->isVisibleTo(window))
            continue;
        QList<Labelled> titles = actionItems(bar->actions());
        distribute(titles, taken);
    }
    QList<Labelled> items;
    // In the order of the keyboard focus, so that the first of two controls that start alike
    // gets the first letter.
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain())
        collect(widget, window, items);
    distribute(items, taken);
}

void assignMnemonics(QMenu *menu)
{
    if (!menu)
        return;
    QSet<QChar> taken;
    QList<Labelled> items = actionItems(menu->actions());
    distribute(items, taken);
}

MnemonicKeeper::MnemonicKeeper(QObject *parent)
    : QObject(parent)
{}

bool MnemonicKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            assignMnemonics(menu);
        } else if (auto *widget = qobject_cast<QWidget *>(watched); widget && widget->isWindow()) {
            const Qt::WindowType type = widget->windowType();
            if (type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
                assignMnemonics(widget);
        }
        break;
    case QEvent::KeyPress: {
        // A key event goes up from the focus to the window, and this filter sees every step:
        // only the focus widget's counts. Texts may have changed since the window showed.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt && !key->isAutoRepeat() &&
            watched == QApplication::focusWidget())
            assignMnemonics(QApplication::activeWindow());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwick
