/*
 * Runs the sheet in which a smart folder is created or edited, with one table row per condition.
 * The view model holds the name, type, conditions and check box states; the widgets write user
 * input into it and are filled from it when the sheet is shown. Two observers supply the tags and
 * accounts the rows offer, and a change in either rebuilds the rows. A row's plus and minus
 * buttons change the condition list and the table layout together, so position i means the same
 * condition in both. Set the context before the observers, and load the model before showing.
 */
#include "createsmartfolderviewcontroller.h"

#include "smartfolderconditionview.h"

#include <model/debitaccount.h>
#include <model/organisingentities.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <resources/localizedstrings.h>
#include <ui/storyboardscene.h>
#include <ui/windowkeys.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString text(const char *key)
{
    return LocalizedStrings::lookup(QString::fromLatin1(key));
}

// Finds a condition by address, not by content, so two conditions with equal settings stay
// distinct. The pointer is compared and not dereferenced, so a button whose condition has left the
// list just gets -1.
qsizetype indexOf(const CreateSmartFolderViewModel::Conditions &conditions,
                  const SmartFolderCondition *condition)
{
    for (qsizetype i = 0; i < conditions.size(); ++i)
        if (conditions.at(i).get() == condition)
            return i;
    return -1;
}

} // namespace

CreateSmartFolderViewController::CreateSmartFolderViewController(QWidget *parent)
    : QWidget(parent)
    , m_viewModel(new CreateSmartFolderViewModel(this))
    , m_nameField(new QLineEdit(this))
    , m_typePopup(new QComboBox(this))
    , m_table(new QWidget(this))
    , m_tableLayout(new QVBoxLayout(m_table))
    , m_saveButton(new QPushButton(this))
    , m_cancelButton(new QPushButton(text("general.button.cancel"), this))
{
    setWindowTitle(text("general.menu.master_data.create_smart_folder"));
    auto *layout = new QVBoxLayout(this);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(text("smart_folders.create.name"), this));
    nameRow->addWidget(m_nameField, 1);
    layout->addLayout(nameRow);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(text("smart_folders.create.info1"), this));
    // Entries follow the order of allKinds(), because showEvent and typeChanged use the popup's
    // index as an index into that list.
    for (CreateSmartFolderViewModel::Kind kind : CreateSmartFolderViewModel::allKinds())
        m_typePopup->addItem(text(kind == CreateSmartFolderViewModel::Kind::any
                                      ? "smart_folders.create.any"
                                      : "smart_folders.create.all"));
    typeRow->addWidget(m_typePopup);
    typeRow->addWidget(new QLabel(text("smart_folders.create.info2"), this));
    typeRow->addStretch(1);
    layout->addLayout(typeRow);

    m_tableLayout->setContentsMargins({});
    m_tableLayout->setSpacing(0);
    m_table->setFixedHeight(itemHeight);
    layout->addWidget(m_table);

    m_includeTrash = new QCheckBox(text("smart_folders.create.include_trash"), this);
    m_includeSent = new QCheckBox(text("smart_folders.create.include_archive"), this);
    layout->addWidget(m_includeTrash);
    layout->addWidget(m_includeSent);
    connect(m_includeTrash, &QCheckBox::toggled, this,
            [this](bool on) { m_viewModel->setFromTrash(on); });
    connect(m_includeSent, &QCheckBox::toggled, this,
            [this](bool on) { m_viewModel->setFromArchive(on); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);
    WindowKeys::install(this, m_saveButton, m_cancelButton);

    // The comparison keeps typing undisturbed: a typed letter goes to the view model and comes
    // back here, and setting the same text again would move the cursor to the end. The way back
    // cannot loop, as textEdited is not emitted for setText.
    m_nameSubscription =
        m_viewModel->nameChanged()->add([this](const ValueChange<QString> &change) {
            if (m_nameField->text() != change.newValue)
                m_nameField->setText(change.newValue);
        });
    connect(m_nameField, &QLineEdit::textEdited, this,
            [this](const QString &typed) { m_viewModel->setName(typed); });
    // activated is emitted for the user's choice alone, so the setCurrentIndex in showEvent does
    // not write back to the view model.
    connect(m_typePopup, &QComboBox::activated, this, [this] { typeChanged(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { create(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { dismissSheet(); });
    resize(640, 0);
}

CreateSmartFolderViewController::~CreateSmartFolderViewController() = default;

// Switches to another context, or to none with null. The old context is disconnected first, so
// that its end no longer closes a sheet that has moved on. The observers are not renewed here;
// setupObservers has to follow.
void CreateSmartFolderViewController::setContext(platform::ObjectContext *context)
{
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    if (!context)
        return;
    // The offered tags and accounts die with their context.
    connect(context, &QObject::destroyed, this, [this] {
        m_tagsObserver.reset();
        m_accountsObserver.reset();
        dismissSheet();
    });
}

QList<SmartFolderConditionView *> CreateSmartFolderViewController::rows() const
{
    QList<SmartFolderConditionView *> found;
    for (int i = 0; i < m_tableLayout->count(); ++i)
        if (auto *row =
                qobject_cast<SmartFolderConditionView *>(m_tableLayout->itemAt(i)->widget()))
            found.append(row);
    return found;
}

// Reads the maximum because setFixedHeight sets minimum and maximum alike; it holds the intended
// height even before a layout pass.
int CreateSmartFolderViewController::tableHeight() const
{
    return m_table->maximumHeight();
}

// Follows all tags and accounts of the context, sorted by localized comparison as the rows offer
// them. Without a context it does nothing, and the rows get empty lists.
void CreateSmartFolderViewController::setupObservers()
{
    if (!m_context)
        return;
    m_tagsObserver = std::make_unique<DBItemsObserver<Tag>>(
        *m_context, platform::Predicate(),
        QList<platform::SortDescriptor>{
            {u"stringValue"_s, true, platform::SortDescriptor::Comparison::Localized}},
        Tag::fetchRequest());
    m_accountsObserver = std::make_unique<DBItemsObserver<DebitAccount>>(
        *m_context, platform::Predicate(),
        QList<platform::SortDescriptor>{
            {u"name"_s, true, platform::SortDescriptor::Comparison::Localized}},
        DebitAccount::fetchRequest());
    // A tag or an account changed in the document: every row is built anew.
    m_tagsObserver->setUpdateHandler([this] { reloadData(); });
    m_accountsObserver->setUpdateHandler([this] { reloadData(); });
    reloadData();
}

void CreateSmartFolderViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Refilling the controls and rebuilding the rows is meant for a show made by the
    // program.
    if (event->spontaneous())
        return;
    m_saveButton->setText(
        text(m_viewModel->model() ? "general.button.save" : "general.button.create"));
    m_typePopup->setCurrentIndex(
        int(CreateSmartFolderViewModel::allKinds().indexOf(m_viewModel->type())));
    m_nameField->setText(m_viewModel->name());
    m_includeTrash->setChecked(m_viewModel->fromTrash());
    m_includeSent->setChecked(m_viewModel->fromArchive());
    reloadData();
}

void CreateSmartFolderViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismissSheet();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Throws every row away and builds new ones from the view model; the conditions themselves stay.
// Rows are deleted at once, so this must not be called from a row's own button handler, whose
// sender would vanish beneath it. insertCondition and removeCondition therefore change single
// rows.
void CreateSmartFolderViewController::reloadData()
{
    // takeAt hands over the layout item but not its widget, so both are deleted; it returns null
    // once the layout is empty.
    while (QLayoutItem *item = m_tableLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Tag *> tags = m_tagsObserver ? m_tagsObserver->fetchedObjects() : QList<Tag *>();
    const QList<DebitAccount *> accounts =
        m_accountsObserver ? m_accountsObserver->fetchedObjects() : QList<DebitAccount *>();
    for (const std::shared_ptr<SmartFolderCondition> &condition : m_viewModel->conditions()) {
        auto *row = new SmartFolderConditionView(m_table);
        row->setFixedHeight(itemHeight);
        // The handlers keep the address rather than an index, since inserting or removing a row
        // above would make an index stale.
        const SmartFolderCondition *identity = condition.get();
        row->actions()->setPlusHandler([this, identity] { insertCondition(identity); });
        row->actions()->setMinusHandler([this, identity] { removeCondition(identity); });
        row->configure(condition, tags, accounts);
        m_tableLayout->addWidget(row);
    }
    // The table has a fixed height of one itemHeight per condition, so three conditions take three
    // times itemHeight.
    m_table->setFixedHeight(itemHeight * int(m_viewModel->conditions().size()));
    updateKeyViewLoop();
}

void CreateSmartFolderViewController::updateKeyViewLoop()
{
    // The rows are made after the controls below them: Tab goes through them where they stand.
    QList<QWidget *> order{m_nameField, m_typePopup};
    for (SmartFolderConditionView *row : rows())
        order.append(row->keyViews());
    order << m_includeTrash << m_includeSent << m_cancelButton << m_saveButton;
    chainTabOrder(order);
}

void CreateSmartFolderViewController::typeChanged()
{
    // The index is -1 when nothing is selected; the type then stays as it was.
    const int index = m_typePopup->currentIndex();
    if (index >= 0 && index < CreateSmartFolderViewModel::allKinds().size())
        m_viewModel->setType(CreateSmartFolderViewModel::allKinds().at(index));
}

// Adds a debtor account condition directly below the given one. Plus on the first of two rows puts
// the new condition at index 1 and moves the old second one to index 2. Only the new row is built,
// so the row whose button is being handled survives.
void CreateSmartFolderViewController::insertCondition(const SmartFolderCondition *after)
{
    CreateSmartFolderViewModel::Conditions &conditions = m_viewModel->conditions();
    const qsizetype index = indexOf(conditions, after);
    if (index < 0)
        return;
    auto condition =
        std::make_shared<SmartFolderCondition>(SmartFolderCondition::Kind::debtorAccount);
    conditions.insert(index + 1, condition);
    auto *row = new SmartFolderConditionView(m_table);
    row->setFixedHeight(itemHeight);
    const SmartFolderCondition *identity = condition.get();
    row->actions()->setPlusHandler([this, identity] { insertCondition(identity); });
    row->actions()->setMinusHandler([this, identity] { removeCondition(identity); });
    row->configure(condition, m_tagsObserver ? m_tagsObserver->fetchedObjects() : QList<Tag *>(),
                   m_accountsObserver ? m_accountsObserver->fetchedObjects()
                                      : QList<DebitAccount *>());
    // The same index as in the condition list; removeCondition relies on it to take out the
    // matching row.
    m_tableLayout->insertWidget(int(index + 1), row);
    updateKeyViewLoop();
    resizeSheet(itemHeight);
}

// Takes the condition out of the list and the row at the same index out of the layout. The pointer
// may dangle after removeAt, so it is not used beyond the look-up.
void CreateSmartFolderViewController::removeCondition(const SmartFolderCondition *condition)
{
    CreateSmartFolderViewModel::Conditions &conditions = m_viewModel->conditions();
    // The last condition stays.
    if (conditions.size() < 2)
        return;
    const qsizetype index = indexOf(conditions, condition);
    if (index < 0)
        return;
    conditions.removeAt(index);
    if (QLayoutItem *item = m_tableLayout->takeAt(int(index))) {
        // The row's own button is still on the stack.
        item->widget()->deleteLater();
        // Until the event loop deletes it, the row is still a child of the table and would stay
        // visible outside the layout.
        item->widget()->hide();
        delete item;
    }
    resizeSheet(-itemHeight);
}

// Changes the table's height by delta, one itemHeight up or down, and the window's height by the
// same amount. A sheet not yet visible, or one embedded in another widget, keeps its own size.
void CreateSmartFolderViewController::resizeSheet(int delta)
{
    // The sheet keeps its top edge and grows or shrinks by one row.
    m_table->setFixedHeight(m_table->maximumHeight() + delta);
    if (isWindow() && isVisible())
        resize(width(), height() + delta);
}

void CreateSmartFolderViewController::create()
{
    if (!m_context)
        return;
    // A name still being typed reaches the view model.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    platform::UndoManager *undo = m_context->undoManager();
    // The Edit menu names the step, creating or changing the folder.
    const bool editing = m_viewModel->model() != nullptr;
    // Everything save changes becomes one undo step. The name is set before the group is closed so
    // that it belongs to this group. A context without an undo manager is saved all the same.
    if (undo)
        undo->beginUndoGrouping();
    m_viewModel->save(*m_context);
    if (undo) {
        undo->setActionName(text(editing ? "main_window.smart_folders.edit_folder"
                                         : "smart_folders.create.undo_title"));
        undo->endUndoGrouping();
    }
    dismissSheet();
}

// With WA_DeleteOnClose, as presentCreateSmartFolderSheet sets it, closing also schedules the
// sheet's deletion; otherwise it is just hidden.
void CreateSmartFolderViewController::dismissSheet()
{
    close();
}

// Has to run before presentCreateSmartFolderSheet, which gets its sheet from the factory
// registered here.
void registerSmartFolderScenes()
{
    StoryboardScene::registerFactory(StoryboardScene::MainPageHelpers::createSmart(), [] {
        return std::unique_ptr<QObject>(std::make_unique<CreateSmartFolderViewController>());
    });
}

// Opens the sheet for folder, or for a new folder when it is null. The sheet deletes itself on
// closing, so the caller must not delete it or keep the pointer beyond that. Returns null when the
// scene yields another class.
CreateSmartFolderViewController *presentCreateSmartFolderSheet(QWidget *window,
                                                               platform::ObjectContext &context,
                                                               SmartFolder *folder)
{
    std::unique_ptr<QWidget> made = StoryboardScene::instantiateWindowController(
        StoryboardScene::MainPageHelpers::createSmart());
    auto *sheet = dynamic_cast<CreateSmartFolderViewController *>(made.get());
    if (!sheet)
        return nullptr;
    // Ownership is given up only after the cast succeeded; on the early return the unique_ptr
    // still deletes what was made.
    made.release();
    // setupObservers needs the context. Its rows are provisional: the model is loaded afterwards,
    // and show fills the controls and rows again from the loaded state.
    sheet->setContext(&context);
    sheet->setupObservers();
    sheet->viewModel()->setModel(folder);
    sheet->viewModel()->load();
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        // Attached to the top-level window, so that modality blocks that whole window and not just
        // the widget passed in. setParent hides the sheet, so show comes after it.
        sheet->setParent(window->window(), Qt::Sheet | Qt::Window);
        sheet->setWindowModality(Qt::WindowModal);
    }
    sheet->show();
    return sheet;
}

} // namespace tarnwick
