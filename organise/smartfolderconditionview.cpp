/*
 * Builds one row that edits a smart-folder condition: a kind popup, an editor fitted to the kind,
 * and minus and plus buttons. configure() takes a shared condition with the tags and accounts on
 * offer, sets the popup and runs popupAction(), which a user's choice also runs. popupAction()
 * writes the kind into the condition, replaces the value when the kind differs or none is stored,
 * and has makeEditor() build a fresh editor. That editor receives the condition's own value
 * object, so its edits reach the condition without passing back through the row.
 */
#include "smartfolderconditionview.h"

#include "smartfoldereditors.h"

#include <resources/localizedstrings.h>
#include <ui/windowkeys.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

using Kind = SmartFolderCondition::Kind;

namespace {

/// The title keys of the kinds, in the order of their raw values.
const char *const kindTitleKeys[] = {
    "smart_folders.create.condition_type.debtor_acc",
    "smart_folders.create.condition_type.execution_date",
    "smart_folders.create.condition_type.status",
    "smart_folders.create.condition_type.tag",
    "smart_folders.create.condition_type.amount",
    "smart_folders.create.condition_type.currency",
    "smart_folders.create.condition_type.creditor_acc",
    "smart_folders.create.condition_type.creditor_name",
    "smart_folders.create.condition_type.creditor_country",
    "smart_folders.create.condition_type.accounting_text",
};

// Shares ownership of the condition's value under its concrete type, so that an editor writes into
// the very object the condition holds. The result is null when there is no value or when it is of
// another type.
template<typename Value>
std::shared_ptr<Value> valueAs(const SmartFolderCondition &condition)
{
    return std::dynamic_pointer_cast<Value>(condition.value);
}

} // namespace

SmartFolderConditionActionsView::SmartFolderConditionActionsView(QWidget *parent)
    : QWidget(parent)
    , m_plusButton(new QPushButton(u"+"_s, this))
    , m_minusButton(new QPushButton(u"\u2013"_s, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(8);
    // The minus button stands left of the plus button.
    for (QPushButton *button : {m_minusButton, m_plusButton}) {
        button->setFixedWidth(28);
        layout->addWidget(button);
    }
    m_plusButton->setObjectName(u"plusButton"_s);
    m_minusButton->setObjectName(u"minusButton"_s);
    // The lambdas read the handler members at the moment of the click, so a handler set after
    // construction takes effect without a new connection. Until one is set, the members hold empty
    // lambdas and a click does nothing.
    connect(m_plusButton, &QPushButton::clicked, this, [this] { m_plusHandler(); });
    connect(m_minusButton, &QPushButton::clicked, this, [this] { m_minusHandler(); });
}

SmartFolderConditionView::SmartFolderConditionView(QWidget *parent)
    : QWidget(parent)
    , m_contentView(new QHBoxLayout(this))
    , m_actions(new SmartFolderConditionActionsView(this))
    , m_conditionButton(new QComboBox(this))
{
    m_contentView->setContentsMargins(8, 0, 2, 0);
    m_contentView->setSpacing(8);
    m_contentView->addWidget(m_conditionButton);
    m_contentView->addWidget(m_actions);
    // Row n of the popup stands for the kind with raw value n. configure() casts the type to a row
    // and popupAction() turns the row back into a kind, so the table and the enum must keep the
    // same order.
    for (const char *key : kindTitleKeys)
        m_conditionButton->addItem(LocalizedStrings::lookup(QString::fromLatin1(key)));
    // activated reports a user's choice and stays silent on setCurrentIndex(), which is why
    // configure() calls popupAction() itself.
    connect(m_conditionButton, &QComboBox::activated, this, [this] { popupAction(); });
}

void SmartFolderConditionView::configure(std::shared_ptr<SmartFolderCondition> condition,
                                         QList<Tag *> tags, QList<DebitAccount *> accounts)
{
    // makeEditor() reads both lists, so they must be in place before popupAction() runs below.
    m_tags = std::move(tags);
    m_accounts = std::move(accounts);
    m_condition = std::move(condition);
    if (!m_condition)
        return;
    m_conditionButton->setCurrentIndex(static_cast<int>(m_condition->type));
    popupAction();
}

void SmartFolderConditionView::popupAction()
{
    // Deleting at once also clears the QPointer, so after the early returns below
    // conditionContent() is null and keyViews() skips the editor.
    if (m_conditionContent) {
        m_contentView->removeWidget(m_conditionContent);
        delete m_conditionContent;
    }
    if (!m_condition)
        return;
    const std::optional<Kind> chosen =
        SmartFolderCondition::kindFromRaw(m_conditionButton->currentIndex());
    if (!chosen)
        return;
    // The value survives choosing the same kind again; another kind starts from its default.
    const bool changed = m_condition->type != *chosen;
    // The type is written before makeValue() is called on the condition and before makeEditor(),
    // which picks the editor by it.
    m_condition->type = *chosen;
    if (changed || !m_condition->value)
        m_condition->value = m_condition->makeValue(nullptr);
    m_conditionContent = makeEditor();
    // Slot 1 lies between the popup in slot 0 and the buttons, which move on to slot 2. The
    // stretch of 1 gives the editor the spare width.
    m_contentView->insertWidget(1, m_conditionContent, 1);
    // The new editor's fields were made last; Tab reaches them where they stand.
    chainTabOrder(keyViews());
}

QList<QWidget *> SmartFolderConditionView::keyViews() const
{
    QList<QWidget *> views{m_conditionButton};
    if (m_conditionContent) {
        // The search includes nested widgets; the focus-policy test leaves out labels and other
        // parts where Tab does not stop.
        for (QWidget *part : m_conditionContent->findChildren<QWidget *>())
            if (part->focusPolicy() & Qt::TabFocus)
                views.append(part);
    }
    views << m_actions->minusButton() << m_actions->plusButton();
    return views;
}

// Each case must ask valueAs() for the type the condition holds for that kind, otherwise the
// editor receives null and has nothing to write to. The editor is a child of this row until
// popupAction() deletes it.
SmartFoldersAdditionalView *SmartFolderConditionView::makeEditor()
{
    const SmartFolderCondition &condition = *m_condition;
    switch (condition.type) {
    case Kind::debtorAccount:
    case Kind::status:
    case Kind::tag:
    case Kind::currency: {
        // For these popups setItems() must come before setValue(), which looks the stored
        // selection up among the items and, without a match, stores the first enabled one.
        auto *editor = new SmartFoldersPopupOnlyView(this);
        if (condition.type == Kind::debtorAccount) {
            editor->setItems(smartFolderPopupElements(m_accounts));
            editor->setValue(
                SmartFolderPopupOnlyAnyValue::make(valueAs<SmartFolderAccountValue>(condition)));
        } else if (condition.type == Kind::status) {
            editor->setItems(smartFolderPopupElements(QList<SmartFolderStatusValue>{
                SmartFolderStatusValue::newPayments, SmartFolderStatusValue::archive}));
            editor->setValue(SmartFolderPopupOnlyAnyValue::make(
                valueAs<SmartFolderStatusPopupValue>(condition)));
        } else if (condition.type == Kind::tag) {
            editor->setItems(smartFolderPopupElements(m_tags));
            editor->setValue(
                SmartFolderPopupOnlyAnyValue::make(valueAs<SmartFolderTagValue>(condition)));
        } else {
            editor->setItems(smartFolderPopupElements(currencyCodes()));
            editor->setValue(
                SmartFolderPopupOnlyAnyValue::make(valueAs<SmartFolderCurrencyValue>(condition)));
        }
        return editor;
    }
    case Kind::executionDate: {
        auto *editor = new SmartFoldersDatesView(this);
        editor->setValue(valueAs<SmartFolderDateValue>(condition));
        return editor;
    }
    case Kind::amount: {
        auto *editor = new SmartFoldersAmountView(this);
        editor->setValue(valueAs<SmartFolderAmountValue>(condition));
        return editor;
    }
    case Kind::creditorAccount: {
        auto *editor = new SmartFoldersEqualStringView(this);
        editor->setValue(valueAs<SmartFolderStringValue>(condition));
        return editor;
    }
    case Kind::creditorName:
    case Kind::accountingText: {
        auto *editor = new SmartFoldersTextFieldView(this);
        editor->setValue(valueAs<SmartFolderStringValue>(condition));
        return editor;
    }
    case Kind::creditorCountry: {
        auto *editor = new SmartFoldersCountryView(this);
        editor->setValue(valueAs<SmartFolderCountryValue>(condition));
        return editor;
    }
    }
    // A type that matches no case still gets a plain widget, because popupAction() inserts the
    // result without testing for null.
    return new SmartFoldersAdditionalView(this);
}

// Collects the codes on the first call and returns copies of that one list afterwards.
QStringList SmartFolderConditionView::currencyCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        UErrorCode status = U_ZERO_ERROR;
        UEnumeration *all = ucurr_openISOCurrencies(UCURR_ALL, &status);
        // If opening the enumeration fails, status carries the error, the loop is skipped and the
        // list stays empty. A null code marks the end.
        while (U_SUCCESS(status)) {
            int32_t length = 0;
            const char *code = uenum_next(all, &length, &status);
            if (!code)
                break;
            list.append(QString::fromLatin1(code, length));
        }
        uenum_close(all);
        std::sort(list.begin(), list.end());
        for (QString &code : list)
            code = code.toUpper();
        // Upper-casing comes first so that codes differing only in case become equal. The first of
        // equal codes stays, and the order of the rest does not change.
        list.removeDuplicates();
        return list;
    }();
    return codes;
}

} // namespace tarnwick
