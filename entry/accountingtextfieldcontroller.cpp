#include "accountingtextfieldcontroller.h"

#include <model/accountingtexttransformer.h>
#include <paymentfiles/dta/dtafields.h>
#include <resources/localizedstrings.h>
#include <rules/addressviewmodel.h>
#include <rules/externaldataibanformatsprovider.h>
#include <rules/paymenttext.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <ui/errortokenfield.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

AccountingTextFieldController::AccountingTextFieldController(QWidget *parent)
    : QObject(parent)
    , m_field(new ErrorTokenField(parent))
    , m_manager(new WildcardTokensFieldManager(this))
    , m_tokensNextButton(new QToolButton(parent))
    , m_completer(new QCompleter(this))
    , m_modelScope(new QObject(this))
{
    m_manager->setTokenField(m_field);
    m_manager->setSupportedTokens(accountingTextTokens());
    m_tokensNextButton->setText(u"${}"_s);
    connect(m_tokensNextButton, &QToolButton::clicked, this,
            [this] { m_manager->tokensAction(m_tokensNextButton); });
    // A token chosen from the button is an edit of its own, as leaving the field is.
    m_manager->setDidInsertToken([this] { changeAccountingText(m_manager->text(), false); });
    connect(m_manager, &WildcardTokensFieldManager::editingEnded, this,
            [this] { changeAccountingText(m_manager->text(), false); });
    m_completion.setSupportedTokens(accountingTextTokens());
    m_completer->setModel(new QStringListModel(m_completer));
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_field);
    connect(m_field, &QTextEdit::textChanged, this, &AccountingTextFieldController::textEdited);
    connect(m_field, &QTextEdit::textChanged, this, &AccountingTextFieldController::checkLength);
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            &AccountingTextFieldController::completionChosen);
}

QList<WildcardToken> AccountingTextFieldController::accountingTextTokens()
{
    return {WildcardToken::month(),     WildcardToken::quarter(),     WildcardToken::year(),
            WildcardToken::prevMonth(), WildcardToken::prevQuarter(), WildcardToken::prevYear(),
            WildcardToken::nextMonth(), WildcardToken::nextQuarter(), WildcardToken::nextYear()};
}

void AccountingTextFieldController::setViewModel(PaymentViewModel *model)
{
    delete m_modelScope;
    m_modelScope = new QObject(this);
    m_model = model;
    if (!model)
        return;
    // Filling from a template or undo in the model show through; the user's own editing in the
    // field is not replaced while it equals the model.
    model->accountingTextChanged()->add(m_modelScope, [this](const auto &) {
        if (m_model && m_manager->text() != m_model->accountingText())
            showAccountingText(m_model->accountingText());
    });
    showAccountingText(model->accountingText());
    watchLength(*model);
}

void AccountingTextFieldController::changeAccountingText(const QString &text, bool updateField)
{
    if (PaymentViewModel *model = m_model; model && model->accountingText() != text) {
        const QString previous = model->accountingText();
        if (model->undoManager()) {
            QPointer<AccountingTextFieldController> self(this);
            model->undoManager()->registerUndo(this, [self, previous] {
                if (self)
                    self->changeAccountingText(previous, true);
            });
        }
        model->setAccountingText(text);
    }
    if (updateField)
        showAccountingText(text);
}

void AccountingTextFieldController::showAccountingText(const QString &text)
{
    m_manager->setText(text);
}

void AccountingTextFieldController::textEdited()
{
    // Only the user's typing asks, and only while the field holds one piece of text.
    if (!m_field->hasFocus())
        return;
    const QList<WildcardTokensFieldManager::Token> pieces = m_field->objectValue();
    QStringList completions;
    if (pieces.size() == 1 &&
        pieces.first().kind == WildcardTokensFieldManager::Token::Kind::string) {
        m_completion.setContext(m_model ? m_model->context() : nullptr);
        completions = m_completion.completions(pieces.first().text);
    }
    static_cast<QStringListModel *>(m_completer->model())->setStringList(completions);
    if (completions.isEmpty())
        m_completer->popup()->hide();
    else
        m_completer->complete(m_field->cursorRect());
}

void AccountingTextFieldController::completionChosen(const QString &chosen)
{
    changeAccountingText(m_completion.replacingTokenTitles(chosen), true);
    m_field->moveCursor(QTextCursor::End);
}

void AccountingTextFieldController::watchLength(PaymentViewModel &model)
{
    const auto check = [this](const auto &) { checkLength(); };
    model.accountingTextChanged()->add(m_modelScope, check);
    model.executionDateChanged()->add(m_modelScope, check);
    model.debitAccountChanged()->add(m_modelScope, check);
    model.currencyCodeChanged()->add(m_modelScope, check);
    model.firstNumberChanged()->add(m_modelScope, check);
    model.secondNumberChanged()->add(m_modelScope, check);
    model.rawTypeChanged()->add(m_modelScope, check);
    watchSecondAddress();
    model.secondAddressChanged()->add(m_modelScope, [this](const auto &) {
        // Later: an event may not be subscribed to while it notifies.
        QTimer::singleShot(0, m_modelScope, [this] {
            watchSecondAddress();
            checkLength();
        });
    });
    checkLength();
}

void AccountingTextFieldController::watchSecondAddress()
{
    // A red slip through a bank goes into another record than one to a postal account: the
    // bank's address decides.
    delete m_secondAddressScope;
    auto *scope = new QObject(m_modelScope);
    m_secondAddressScope = scope;
    AddressViewModel *address = m_model ? m_model->secondAddress() : nullptr;
    if (!address)
        return;
    for (const auto &changes :
         {address->nameChanged(), address->streetChanged(), address->buildingNoChanged(),
          address->postalCodeChanged(), address->cityChanged()})
        changes->add(scope, [this](const auto &) { checkLength(); });
}

void AccountingTextFieldController::checkLength()
{
    const PaymentViewModel *model = m_model;
    const std::optional<DTARecordType> record =
        model ? PaymentValidator::dtaRecord(*model, ExternalDataIBANFormatsProvider::shared())
              : std::nullopt;
    if (!record) {
        m_field->setHint(std::nullopt);
        return;
    }
    // Judged on what the field shows, also while it is being typed, as the record will hold it.
    const QString written = sanitizedPaymentText(
        AccountingTextTransformer::expandWildcards(m_manager->text(), model->executionDate()));
    const qsizetype width = dtaAccountingTextWidth(*record);
    if (written.size() <= width) {
        m_field->setHint(std::nullopt);
        return;
    }
    m_field->setHint(Hint{Hint::State::warning,
                          LocalizedStrings::formatInt(
                              u"payment_details.metadata.accounting_text_shortened"_s, width)});
}

} // namespace tarnwick
