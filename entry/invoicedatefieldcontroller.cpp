#include "invoicedatefieldcontroller.h"

#include <resources/localizedstrings.h>
#include <rules/editingformatter.h>
#include <rules/paymentviewmodel.h>
#include <ui/datepickerpopover.h>
#include <ui/errortextfield.h>
#include <ui/fieldbinding.h>
#include <ui/formattervalidator.h>

#include <QKeyEvent>
#include <QRegularExpression>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

bool isDateSeparator(QChar character)
{
    return character == u'.' || character == u'/' || character == u'-' || character == u' ';
}

/// The field's dates: shown in its one format, read as `InvoiceDateFieldController::dateFromText`
/// reads them, and a text that is no date refused with the reason, so that the field keeps it
/// and the payment waits until it is mended.
class InvoiceDateFormatter final : public EditingFormatter {
public:
    std::optional<QString> stringForObjectValue(const QVariant &value) const override
    {
        if (!value.isValid())
            return QString();
        const QDate date = value.toDate();
        if (!date.isValid())
            return std::nullopt;
        return date.toString(InvoiceDateFieldController::invoiceDateFormat());
    }

    std::optional<QVariant> objectValue(const QString &text) const override
    {
        if (const std::optional<QDate> date = InvoiceDateFieldController::dateFromText(text))
            return QVariant(*date);
        return std::nullopt;
    }

    PartialCheck isPartialStringValid(const QString &) const override { return {true, {}}; }

    platform::Expected<QVariant, QString> objectValueOrError(const QString &text) const override
    {
        if (std::optional<QVariant> value = objectValue(text))
            return *value;
        return platform::Unexpected(LocalizedStrings::formatValue(
            u"payment_details.metadata.invoice_date_unreadable"_s, text.trimmed()));
    }
};

/// Takes a whole date typed in one go as the field's text, wherever the cursor stood when the
/// typing began: typed into the middle of the date shown, its digits would name neither date.
/// What has the shape of a whole date replaces the text, also a day that does not exist, which
/// the field then refuses by what the user typed.
class WholeDateTyping final : public QObject {
public:
    explicit WholeDateTyping(QLineEdit *field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, &WholeDateTyping::takeWholeDate);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_field)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            const bool held =
                key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            if (!held && text.size() == 1 && text.at(0).isPrint())
                m_run += text;
            else if (key->key() != Qt::Key_Shift)
                m_run.clear(); // the arrows, Backspace, a paste: the cursor stands anew
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::MouseButtonPress:
            m_run.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void takeWholeDate()
    {
        static const QRegularExpression whole(
            u"^\\s*(\\d{8}|\\d{6}|\\d{1,2}[./ -]+\\d{1,2}[./ -]+(\\d{4}|\\d{2}))\\s*$"_s);
        if (m_field->text() != m_run && whole.match(m_run).hasMatch())
            m_field->setText(m_run);
    }

    QLineEdit *m_field;
    // The characters typed since the cursor was put.
    QString m_run;
};

} // namespace

InvoiceDateFieldController::InvoiceDateFieldController(QWidget *parent)
    : QObject(parent)
    , m_field(new ErrorTextField(parent))
    , m_calendarButton(new QToolButton(parent))
    , m_modelScope(new QObject(this))
{
    // The form the date is typed in, in the user's words ("TT.MM.JJJJ"), not Qt's pattern.
    m_field->setPlaceholderText(
        LocalizedStrings::lookup(u"payment_details.metadata.invoice_date_placeholder"_s));
    m_calendarButton->setText(u"\u2026"_s);
    FormatterValidator::attach(m_field, std::make_unique<InvoiceDateFormatter>());
    new WholeDateTyping(m_field);
    connect(m_calendarButton, &QToolButton::clicked, this,
            &InvoiceDateFieldController::showCalendar);
}

QString InvoiceDateFieldController::invoiceDateFormat()
{
    return u"dd.MM.yyyy"_s;
}

std::optional<QDate> InvoiceDateFieldController::dateFromText(const QString &text)
{
    // The parts as the execution date's field takes them typed: day, month and year apart, or
    // the digits alone ("01122026", "011226").
    QList<QString> parts(1);
    for (const QChar character : text.trimmed()) {
        if (character.isDigit() && character.unicode() < 128)
            parts.last().append(character);
        else if (!isDateSeparator(character))
            return std::nullopt;
        else if (!parts.last().isEmpty())
            // "1. 12. 2026": a run of separators parts once.
            parts.append(QString());
    }
    if (parts.size() == 1 && (parts.first().size() == 8 || parts.first().size() == 6)) {
        const QString digits = parts.first();
        parts = {digits.left(2), digits.mid(2, 2), digits.mid(4)};
    }
    if (parts.size() != 3)
        return std::nullopt;
    const QString &day = parts.at(0);
    const QString &month = parts.at(1);
    const QString &year = parts.at(2);
    if (day.isEmpty() || day.size() > 2 || month.isEmpty() || month.size() > 2 ||
        (year.size() != 2 && year.size() != 4))
        return std::nullopt;
    // Two digits are a year of this century, as the execution date reads them.
    const int fullYear = year.size() == 2 ? 2000 + year.toInt() : year.toInt();
    const QDate date(fullYear, month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

void InvoiceDateFieldController::setViewModel(PaymentViewModel *model)
{
    delete m_modelScope;
    m_modelScope = new QObject(this);
    // The pane unbinds its fields by deleting their bindings: this one may be gone already.
    delete m_binding.data();
    m_model = model;
    if (!model) {
        m_field->clear();
        m_field->setHint(std::nullopt);
        return;
    }
    // The binding lives with the field, which the window may delete after this controller.
    const QPointer<InvoiceDateFieldController> self(this);
    m_binding = new FieldBinding(
        m_field,
        [self] {
            const PaymentViewModel *bound = self ? self->m_model.data() : nullptr;
            const std::optional<QDate> date = bound ? bound->invoiceDate() : std::nullopt;
            return date ? QVariant(*date) : QVariant();
        },
        [self](const QVariant &value) {
            if (self)
                self->changeInvoiceDate(
                    value.isValid() ? std::optional(value.toDate()) : std::nullopt, false);
        });
    model->invoiceDateChanged()->add(m_modelScope, [this](const auto &) { showInvoiceDate(); });
    showInvoiceDate();
}

void InvoiceDateFieldController::changeInvoiceDate(std::optional<QDate> date, bool updateField)
{
    if (PaymentViewModel *model = m_model; model && model->invoiceDate() != date) {
        const std::optional<QDate> previous = model->invoiceDate();
        if (model->undoManager()) {
            QPointer<InvoiceDateFieldController> self(this);
            model->undoManager()->registerUndo(this, [self, previous] {
                if (self)
                    self->changeInvoiceDate(previous, true);
            });
        }
        model->setInvoiceDate(date);
    }
    if (updateField)
        showInvoiceDate();
}

void InvoiceDateFieldController::chooseInvoiceDate(QDate date)
{
    m_field->setText(date.toString(invoiceDateFormat()));
    if (m_binding)
        m_binding->commit();
}

void InvoiceDateFieldController::showInvoiceDate()
{
    if (m_binding)
        m_binding->refresh();
}

void InvoiceDateFieldController::showCalendar()
{
    auto *popover = new DatePickerPopover(m_calendarButton);
    popover->setDidSelectDate([self = QPointer(this)](const QDate &date) {
        if (self)
            self->chooseInvoiceDate(date);
    });
    popover->show(m_calendarButton, m_model ? m_model->invoiceDate() : std::nullopt);
}

} // namespace tarnwick
