#include "fieldserrorviewcontroller.h"

#include "errordisplayable.h"
#include "focusfortyping.h"

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool layoutHolds(const QLayout *layout, const QWidget *widget)
{
    for (int index = 0; layout && index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        if (item->widget() == widget || layoutHolds(item->layout(), widget))
            return true;
    }
    return false;
}

/// The label of the row of \a form that holds \a widget, also where the row's field is a
/// layout of several controls (a number beside its info button, a postal code beside its town).
QLabel *rowLabel(const QFormLayout *form, const QWidget *widget)
{
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
        if (!field || (field->widget() != widget && !layoutHolds(field->layout(), widget)))
            continue;
        QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
        return label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
    }
    return nullptr;
}

/// What the user reads beside \a control: its accessible name, else the label of its form row,
/// else its placeholder.
QString nameOf(const QWidget *control)
{
    // A name given for screen readers says whose field it is ("Begünstigter: Name").
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    for (const QWidget *widget = control; widget; widget = widget->parentWidget()) {
        // The form may stand inside another layout of the widget (a payment's details below
        // its title), so every form of the parent is asked.
        const QWidget *parent = widget->parentWidget();
        const QList<QFormLayout *> forms =
            parent ? parent->findChildren<QFormLayout *>() : QList<QFormLayout *>();
        for (const QFormLayout *form : forms) {
            if (const QLabel *label = rowLabel(form, widget);
                label && !label->text().trimmed().isEmpty()) {
                QString text = label->text().remove(u'&').trimmed();
                if (text.endsWith(u':'))
                    text.chop(1);
                return text;
            }
        }
        if (widget->isWindow())
            break;
    }
    if (const auto *field = qobject_cast<const QLineEdit *>(control))
        return field->placeholderText();
    return {};
}

/// Whether \a reason names its field itself, as the texts of the bank file's refusals do
/// (“Beneficiary: Postal code” is longer…) and those of a party's country ("Beneficiary:
/// Country missing"): the control's name before it would name the field twice.
bool namesItsField(const QString &name, const QString &reason)
{
    if (name.isEmpty())
        return false;
    for (const auto &[open, close] :
         {std::pair{u"“"_s, u"”"_s}, std::pair{u"«"_s, u"»"_s}, std::pair{u"\""_s, u"\""_s}}) {
        if (reason.contains(open + name + close))
            return true;
    }
    // A reason that starts with the party of a party's field ("Beneficiary: ") names a field of
    // that party, which may be another than the control it marks (the country at the postal
    // code of a form without a country field).
    const qsizetype colon = name.indexOf(u": "_s);
    return colon > 0 && reason.startsWith(name.left(colon + 2));
}

} // namespace

QList<FieldsErrorViewController::MarkedField>
FieldsErrorViewController::markedFields(const QWidget *window)
{
    QList<MarkedField> marked;
    if (!window)
        return marked;
    // In the order of the keyboard focus, which follows the form from top to bottom.
    QList<QWidget *> seen;
    const auto visit = [&](QWidget *widget) {
        if (seen.contains(widget) || !widget->isVisibleTo(window))
            return;
        seen.append(widget);
        const auto *displayable = dynamic_cast<const ErrorDisplayable *>(widget);
        if (!displayable)
            return;
        const std::optional<Hint> hint = displayable->hint();
        if (hint && hint->state == Hint::State::error && !hint->text.isEmpty())
            marked.append({widget, nameOf(widget), hint->text});
    };
    for (QWidget *widget = window->nextInFocusChain(); widget && widget != window;
         widget = widget->nextInFocusChain())
        visit(widget);
    for (QWidget *widget : window->findChildren<QWidget *>())
        visit(widget);
    return marked;
}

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
    m_reasons = new QLabel(this);
    m_reasons->setObjectName(u"reasons"_s);
    m_reasons->setTextFormat(Qt::PlainText);
    m_reasons->setWordWrap(true);
    m_reasons->setVisible(false);
    layout->addWidget(m_reasons);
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

void FieldsErrorViewController::setMarkedFields(const QList<MarkedField> &fields)
{
    QStringList lines;
    for (const MarkedField &field : fields)
        lines.append(field.name.isEmpty() || namesItsField(field.name, field.reason)
                         ? u"• "_s + field.reason
                         : u"• "_s + field.name + u": "_s + field.reason);
    m_reasons->setText(lines.join(u'\n'));
    m_reasons->setVisible(!lines.isEmpty());
}

std::unique_ptr<FieldsErrorViewController> FieldsErrorViewController::makeWindow()
{
    if (platform::UserDefaults::standard().value<bool>(dontShowDefaultKey()).value_or(false))
        return nullptr;
    return std::make_unique<FieldsErrorViewController>();
}

void FieldsErrorViewController::showSheet(QWidget *window)
{
    const QList<MarkedField> marked = markedFields(window);
    // The first marked field takes the focus, where its reason shows below it; with the sheet
    // turned off this is all the user gets, and it is enough.
    QPointer<QWidget> first = marked.isEmpty() ? nullptr : marked.first().control;
    const auto focusFirst = [first] { focusForTyping(first); };
    std::unique_ptr<FieldsErrorViewController> sheet = makeWindow();
    // Without a shown window to sit on, the sheet is dropped unseen.
    if (!sheet || !window || !window->isVisible()) {
        focusFirst();
        return;
    }
    sheet->setMarkedFields(marked);
    FieldsErrorViewController *shown = sheet.release();
    connect(shown, &QDialog::finished, window, focusFirst);
    shown->setParent(window, shown->windowFlags() | Qt::Sheet);
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->setWindowModality(Qt::WindowModal);
    shown->open();
}

} // namespace tarnwick
