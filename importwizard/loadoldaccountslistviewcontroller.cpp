#include "loadoldaccountslistviewcontroller.h"

#include "loadoldaccountslistviewcontrollerdelegate.h"

#include <accounts/debitaccountcontainerviewcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <importwizard/formeredition/qz1importer.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <resources/imageasset.h>
#include <resources/localizedstrings.h>
#include <rules/debitaccountviewmodel.h>

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

/// The debit-account editor as a sheet over the review, opened on the account's problems. A
/// cancelled edit drops the changes' undo steps; a finished one closes the sheet after the review
/// has taken the edit.
void openDebitAccountEditor(QWidget *window, DebitAccountViewModel &model,
                            const DebitAccountValidator::Errors &errors,
                            std::function<void()> completion)
{
    auto *editor = new DebitAccountWindowController(window);
    auto *container =
        dynamic_cast<DebitAccountContainerViewController *>(editor->contentViewController());
    if (!container) {
        delete editor;
        return;
    }
    editor->setWindowFlags(Qt::Sheet);
    editor->setWindowModality(Qt::WindowModal);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    container->setModel(&model);
    container->setShouldFetchFromContacts(false);
    container->setWillCancel([edited = QPointer(&model)] {
        if (edited && edited->undoManager())
            edited->undoManager()->removeAllActions();
    });
    container->setCompletion([sheet = QPointer(editor), completion = std::move(completion)] {
        completion();
        if (sheet)
            sheet->close();
    });
    editor->show();
    container->showErrors(errors);
}

LoadOldAccountsListViewController::Editor &sharedEditor()
{
    static LoadOldAccountsListViewController::Editor editor = &openDebitAccountEditor;
    return editor;
}

// The review works on a context of the main thread; another thread's context is asked on its
// own thread.
void onContext(platform::ObjectContext *context, const std::function<void()> &work)
{
    if (context)
        context->performAndWait(work);
}

QTableWidgetItem *textItem(const std::optional<QString> &text)
{
    auto *item = new QTableWidgetItem(text.value_or(QString()));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

LoadOldAccountsListViewController::LoadOldAccountsListViewController(QWidget *parent)
    : LoadOldBaseViewController(parent)
    , m_editor(sharedEditor())
    , m_tableView(new QTableWidget(0, 3, this))
    , m_textLabel(new QLabel(LocalizedStrings::loadOldConvertCheckAccounts(), this))
    , m_removeButton(new QPushButton(this))
    , m_editButton(new QPushButton(this))
    , m_continueButton(new QPushButton(LocalizedStrings::generalButtonContinue(), this))
{
    m_textLabel->setWordWrap(true);
    // Tab leaves the list instead of walking its cells.
    m_tableView->setTabKeyNavigation(false);
    m_tableView->setHorizontalHeaderLabels(
        {QString(), LocalizedStrings::masterDataPaymentTemplatesTableHeaderName(),
         LocalizedStrings::debitAccountAccountNumberPlaceholder()});
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(imageColumn,
                                                          QHeaderView::ResizeToContents);
    m_tableView->horizontalHeader()->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    m_tableView->horizontalHeader()->setSectionResizeMode(numberColumn, QHeaderView::Stretch);
    m_removeButton->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    m_editButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_tableView, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_editButton);
    buttons->addStretch();
    buttons->addWidget(m_continueButton);
    layout->addLayout(buttons);
    m_continueButton->setDefault(true);
    setMinimumSize(520, 320);

    connect(m_tableView, &QTableWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, [this] { editSelectedAccount(); });
    connect(m_editButton, &QPushButton::clicked, this, [this] { editSelectedAccount(); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeSelectedAccount(); });
    connect(m_continueButton, &QPushButton::clicked, this, [this] { continueImport(); });
    setWindowTitle(LocalizedStrings::loadOldDebitAccountsWindowTitle());
    updateButtons();
    updateContinueButton();
}

LoadOldAccountsListViewController::~LoadOldAccountsListViewController() = default;

void LoadOldAccountsListViewController::setSharedEditor(Editor editor)
{
    sharedEditor() = editor ? std::move(editor) : Editor(&openDebitAccountEditor);
}

void LoadOldAccountsListViewController::setInput(std::shared_ptr<AccountReviewInput> input)
{
    m_input = std::move(input);
    reloadItems();
}

void LoadOldAccountsListViewController::reloadItems()
{
    QList<Account> items;
    if (m_input) {
        onContext(m_input->context, [&] {
            for (const AccountReviewItem &item : std::as_const(m_input->items)) {
                Account row;
                if (item.acc) {
                    row.name = item.acc->name();
                    row.number = item.acc->number();
                }
                row.isError = !item.errors.empty();
                items.append(row);
            }
        });
    }
    m_items = items;
    reloadTable();
    updateContinueButton();
}

void LoadOldAccountsListViewController::reloadTable()
{
    const int selected = selectedRow();
    const QSignalBlocker blocker(m_tableView);
    m_tableView->clearContents();
    m_tableView->setRowCount(int(m_items.size()));
    for (int row = 0; row < m_items.size(); ++row) {
        const Account &account = m_items.at(row);
        auto *state = textItem(std::nullopt);
        state->setIcon(ImageAsset{account.isError ? u"Invalid"_s : u"list_ok"_s}.image());
        m_tableView->setItem(row, imageColumn, state);
        m_tableView->setItem(row, nameColumn, textItem(account.name));
        m_tableView->setItem(row, numberColumn, textItem(account.number));
    }
    if (selected >= 0 && selected < m_items.size())
        m_tableView->selectRow(selected);
}

int LoadOldAccountsListViewController::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_tableView->selectedRanges();
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

void LoadOldAccountsListViewController::updateButtons()
{
    const bool selected = selectedRow() >= 0;
    // The last account stays: a document needs one to take the payments.
    m_removeButton->setEnabled(selected && m_items.size() >= 2);
    m_editButton->setEnabled(selected);
}

void LoadOldAccountsListViewController::updateContinueButton()
{
    bool marked = false;
    if (m_input) {
        for (const AccountReviewItem &item : std::as_const(m_input->items))
            marked = marked || !item.errors.empty();
    }
    m_continueButton->setEnabled(!marked);
}

void LoadOldAccountsListViewController::editSelectedAccount()
{
    const int row = selectedRow();
    if (row < 0 || !m_input || row >= m_input->items.size() || isWindow())
        return;
    if (!m_editor) {
        qWarning() << "Account review: no account editor to open";
        return;
    }
    const AccountReviewItem &item = m_input->items.at(row);
    if (!item.acc)
        return;
    // The model lives until the edit ends or the next one begins; a cancelled edit leaves it
    // unused.
    if (m_editing)
        m_editing->deleteLater();
    auto *model = new DebitAccountViewModel(item.acc, m_input->context, this);
    m_editing = model;
    QPointer<DebitAccountViewModel> edited = model;
    QPointer<LoadOldAccountsListViewController> self = this;
    m_editor(window(), *model, item.errors, [self, edited, row] {
        if (self && edited)
            self->finishEditing(*edited, row);
    });
}

void LoadOldAccountsListViewController::finishEditing(DebitAccountViewModel &model, int row)
{
    onContext(m_input ? m_input->context : nullptr, [&model] { model.save(); });
    saveInput();
    if (m_input && row < m_input->items.size() && m_input->items.at(row).acc == model.account())
        m_input->items[row].errors.clear();
    reloadItems();
    model.deleteLater();
}

void LoadOldAccountsListViewController::removeSelectedAccount()
{
    const int row = selectedRow();
    if (row < 0 || !m_input || row >= m_input->items.size())
        return;
    const AccountReviewItem removed = m_input->items.takeAt(row);
    reloadItems();
    {
        const QSignalBlocker blocker(m_tableView);
        m_tableView->clearSelection();
        if (row < m_items.size())
            m_tableView->selectRow(row);
    }
    onContext(m_input->context, [&] {
        if (removed.acc)
            m_input->context->deleteObject(removed.acc);
    });
    saveInput();
    updateContinueButton();
    updateButtons();
}

void LoadOldAccountsListViewController::saveInput()
{
    if (!m_input || !m_input->context)
        return;
    // The importer saves this context again before it reads the accounts and reports a
    // failure there; the review goes on.
    onContext(m_input->context, [this] {
        if (auto saved = m_input->context->save(); !saved)
            qWarning() << "Account review: the accounts could not be saved yet";
    });
}

void LoadOldAccountsListViewController::continueImport()
{
    saveInput();
    if (!m_input)
        return;
    for (const AccountReviewItem &item : std::as_const(m_input->items)) {
        if (!item.errors.empty())
            return;
    }
    if (const auto delegate = m_delegate.lock())
        delegate->accountsListDidContinue(this);
}

} // namespace tarnwick
