/*
 * Runs what both editor steps share: filling the controls once, checking the fields, showing hints
 * and leaving. A subclass adds its boxes through fieldsLayout(), registers a hint for each check
 * it has a field for, and overrides the hooks for binding, filling and finishing. That
 * registration also decides which checks continueAction() asks for. The model, the completion and
 * the cancel handler come from outside, and the model must be set before the user can continue.
 */
#include "baseaccountviewcontroller.h"

#include <rules/debitaccountviewmodel.h>

#include <ui/fieldserrorviewcontroller.h>
#include <entry/ibanconversioncontroller.h>
#include <resources/localizedstrings.h>
#include <ui/errordisplayable.h>
#include <ui/screenfit.h>
#include <ui/textcontentviewcontroller.h>

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

HelpAnchorOpener &defaultHelpAnchorOpener()
{
    // Built at the first call and handed out by reference, so the setter and helpAction() share
    // one opener; it is empty until set, and help then does nothing.
    static HelpAnchorOpener opener;
    return opener;
}

} // namespace

BaseAccountViewController::BaseAccountViewController(QWidget *parent)
    : QWidget(parent)
    , m_validator(std::make_shared<DebitAccountIBANValidator>())
{}

QVBoxLayout *BaseAccountViewController::fieldsLayout()
{
    if (m_fieldsLayout)
        return m_fieldsLayout;
    auto *fields = new QWidget(this);
    m_fieldsLayout = new QVBoxLayout(fields);
    m_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    auto *area = new ScreenFittingScrollArea(this);
    area->setObjectName(u"fieldsArea"_s);
    area->setWidget(fields);
    // This outer layout becomes the step's layout(), while callers get the inner one of the
    // scrolled widget. The stretch of 1 gives spare height to the fields and leaves the button
    // rows at their own height.
    auto *step = new QVBoxLayout(this);
    step->addWidget(area, 1);
    return m_fieldsLayout;
}

void BaseAccountViewController::addButtonRow(QLayout *row)
{
    // Called for its side effect: it creates the outer layout, without which layout() would be
    // null, and puts the scroll area above the row. The cast holds as long as a subclass installs
    // no layout of its own.
    fieldsLayout();
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
}

BaseAccountViewController::~BaseAccountViewController()
{
    // Undo actions of the step's own setters call back into the step.
    if (m_model && m_model->undoManager())
        m_model->undoManager()->removeAllActions(this);
}

DebitAccountViewModel *BaseAccountViewController::model() const
{
    return m_model;
}

void BaseAccountViewController::setModel(DebitAccountViewModel *model)
{
    m_model = model;
    if (model)
        bindModel();
}

void BaseAccountViewController::viewWillAppear()
{
    // Later appearances leave the controls alone. The flag is set last, so both hooks still see
    // isInitialized() as false.
    if (m_initialized)
        return;
    updateControls();
    prepareFirstAppearance();
    m_initialized = true;
}

BaseAccountViewController::Errors BaseAccountViewController::checks() const
{
    Errors keys;
    for (const auto &[error, field] : m_errorFields)
        keys.insert(error);
    return keys;
}

void BaseAccountViewController::showErrors(const Errors &errors)
{
    for (Error error : errors) {
        // The container hands the same set to both steps, so errors registered only on the other
        // one are passed over.
        if (const auto field = m_errorFields.find(error); field != m_errorFields.end())
            field->second.show();
    }
}

void BaseAccountViewController::hideErrors()
{
    for (const auto &[error, field] : m_errorFields)
        field.hide();
}

void BaseAccountViewController::continueAction()
{
    // Ending the edit first delivers the text still being typed to the model.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    // Hints of the last attempt go first, or a field corrected since would stay marked.
    hideErrors();
    Q_ASSERT(m_model);
    if (!m_model)
        return;
    const Errors errors = m_validator.validate(*m_model, checks());
    showErrors(errors);
    if (!errors.empty()) {
        FieldsErrorViewController::showSheet(window());
        return;
    }
    finishStep();
    // The completion may close the editor's window: nothing of the step is touched after it.
    const auto completion = m_completion;
    completion();
}

void BaseAccountViewController::cancel()
{
    const auto willCancel = m_willCancel;
    willCancel();
    // A step with no window around it is its own window() and stays open.
    if (QWidget *editorWindow = window(); editorWindow != this)
        editorWindow->close();
}

void BaseAccountViewController::setDefaultHelpAnchorOpener(HelpAnchorOpener opener)
{
    defaultHelpAnchorOpener() = std::move(opener);
}

void BaseAccountViewController::helpAction()
{
    const HelpAnchorOpener &opener =
        m_helpAnchorOpener ? m_helpAnchorOpener : defaultHelpAnchorOpener();
    if (opener)
        opener(u"editDebitAccount"_s);
}

void BaseAccountViewController::registerErrorField(Error error, ErrorDisplayable *control,
                                                   const QString &key)
{
    registerErrorField(error, control, [key] { return LocalizedStrings::lookup(key); });
}

void BaseAccountViewController::registerErrorField(Error error, ErrorDisplayable *control,
                                                   std::function<QString()> hintText)
{
    // Registering an error again replaces its earlier field. The control is held by bare pointer
    // and must outlive its use here.
    m_errorFields[error] = {
        [control, hintText = std::move(hintText)] {
            control->setHint(Hint{Hint::State::error, hintText()});
        },
        [control] { control->setHint(std::nullopt); },
    };
}

void BaseAccountViewController::whenEdited(QLineEdit *field, std::function<void()> ended)
{
    // Not the field's own modified flag: a validator that reshapes the text resets it.
    auto edited = std::make_shared<bool>(false);
    connect(field, &QLineEdit::textEdited, this, [edited] { *edited = true; });
    connect(field, &QLineEdit::editingFinished, this, [edited, ended = std::move(ended)] {
        // Enter and the later loss of focus can both end one edit; the flag is cleared before the
        // callback, so the second signal records nothing.
        if (!*edited)
            return;
        *edited = false;
        ended();
    });
}

void BaseAccountViewController::showInfo(const QString &text, QWidget *anchor)
{
    auto *popup = new QFrame(this, Qt::Popup);
    // The popup frees itself when a click outside closes it.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popup);
    auto *content = new TextContentViewController(popup);
    content->setStringValue(text);
    layout->addWidget(content);
    popup->adjustSize();
    popup->move(anchor->mapToGlobal(anchor->rect().bottomLeft()));
    popup->show();
}

void BaseAccountViewController::showIBANHint(const QString &additionalText, QWidget *anchor)
{
    IBANConversionHintViewController::showBelow(anchor, this, additionalText);
}

void BaseAccountViewController::showIBANConversion()
{
    if (window() == this || !window()->isVisible() || !m_model)
        return;
    const DebitAccountViewModel &account = *m_model;
    QString iid = account.oldClearingID.value_or(QString());
    // A postal account of the former edition had no clearing number: the postal bank's.
    if (iid.isEmpty() && account.oldFormat == yorvel::QZAccountType::postal)
        iid = u"9000"_s;
    auto *conversion = new IBANConversionController;
    conversion->fill(iid, account.oldAccountID.value_or(QString()));
    conversion->setCompletion(
        [step = QPointer(this), sheet = QPointer(conversion)](const QString &iban) {
            // Either may be gone by now: a vanished step only misses the IBAN, and the sheet still
            // closes.
            if (step)
                step->applyConvertedIBAN(iban);
            if (sheet)
                sheet->cancelOperation();
        });
    conversion->beginSheet(window());
}

void BaseAccountViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnwick
