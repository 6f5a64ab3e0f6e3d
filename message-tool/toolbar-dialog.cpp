/*
 * Lets the user edit the manager's tool bars through m_edit, a ToolBarEdit working copy. The
 * action tree offers a separator entry and the manager's actions by category, the bar list shows
 * the working bars, and the item list shows the current bar's entries, with null entries as
 * separators. Each edit goes to m_edit first; when it succeeds the lists are refilled and
 * updateButtons decides again which buttons apply. Apply and OK hand the copy to the window
 * through m_edit.apply and then emit toolbarsChanged; setToolBarManager fills the lists.
 */
#include "toolbar-dialog.h"
#include "ui_toolbar-dialog.h"

#include "message-tool-resources.h"
#include "toolbar-manager.h"

#include <QAction>
#include <QPushButton>
#include <QToolBar>

namespace {

// Tree items keep their kind in KindRole and, for actions, the QAction as a QObject pointer in
// ActionRole.
enum ItemRole { KindRole = Qt::UserRole, ActionRole };
enum ItemKind { CategoryKind, ActionKind, SeparatorKind };

// The text of an action as a list shows it: mnemonic marks dropped.
QString plainText(const QAction *action)
{
    const QString text = action->text();
    QString plain;
    // A single & is dropped and a doubled one becomes a literal: "Save && &Quit" gives "Save &
    // Quit".
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // A trailing & is dropped as well.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                plain += text.at(++i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

} // namespace

QtToolBarDialog::QtToolBarDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(new Ui::QtToolBarDialog)
{
    // Registers the icons loaded just below.
    initMessageToolResources();
    m_ui->setupUi(this);
    m_ui->addButton->setIcon(QIcon(QStringLiteral(":/icons/i16_add.png")));
    m_ui->removeItemButton->setIcon(QIcon(QStringLiteral(":/icons/i16_remove.png")));
    m_ui->upButton->setIcon(QIcon(QStringLiteral(":/icons/i16_up.png")));
    m_ui->downButton->setIcon(QIcon(QStringLiteral(":/icons/i16_down.png")));

    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &QtToolBarDialog::onButtonClicked);
    connect(m_ui->newButton, &QPushButton::clicked, this, &QtToolBarDialog::onNewToolBar);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &QtToolBarDialog::onRemoveToolBar);
    connect(m_ui->renameButton, &QPushButton::clicked, this, &QtToolBarDialog::onRenameToolBar);
    connect(m_ui->restoreButton, &QPushButton::clicked, this, &QtToolBarDialog::onRestoreDefault);
    connect(m_ui->addButton, &QToolButton::clicked, this, &QtToolBarDialog::onAddItem);
    connect(m_ui->removeItemButton, &QToolButton::clicked, this, &QtToolBarDialog::onRemoveItem);
    connect(m_ui->upButton, &QToolButton::clicked, this, &QtToolBarDialog::onMoveUp);
    connect(m_ui->downButton, &QToolButton::clicked, this, &QtToolBarDialog::onMoveDown);
    connect(m_ui->actionTree, &QTreeWidget::currentItemChanged, this, &QtToolBarDialog::updateButtons);
    connect(m_ui->actionTree, &QTreeWidget::itemDoubleClicked, this, &QtToolBarDialog::onAddItem);
    // Switching bars refills the item list with no item selected.
    connect(m_ui->toolBarList, &QListWidget::currentRowChanged, this, [this] { fillItems(-1); });
    connect(m_ui->toolBarList, &QListWidget::itemChanged, this, &QtToolBarDialog::onToolBarRenamed);
    connect(m_ui->itemList, &QListWidget::currentRowChanged, this, &QtToolBarDialog::updateButtons);
    connect(m_ui->itemList, &QListWidget::itemDoubleClicked, this, &QtToolBarDialog::onRemoveItem);
    updateButtons();
}

QtToolBarDialog::~QtToolBarDialog()
{
    delete m_ui;
}

void QtToolBarDialog::setToolBarManager(QtToolBarManager *manager)
{
    // m_edit is rebuilt from manager, replacing the previous working copy.
    m_edit = ToolBarEdit(manager);
    fillActions();
    fillToolBars(0);
}

void QtToolBarDialog::fillActions()
{
    QTreeWidget *tree = m_ui->actionTree;
    tree->clear();
    // The separator entry comes first, is present even without a manager, and starts as the chosen
    // entry.
    auto *separator = new QTreeWidgetItem(tree, { tr("< Separator >") });
    separator->setData(0, KindRole, SeparatorKind);
    QtToolBarManager *manager = m_edit.manager();
    if (!manager)
        return;
    for (const QString &category : manager->categories()) {
        auto *categoryItem = new QTreeWidgetItem(tree, { category });
        categoryItem->setData(0, KindRole, CategoryKind);
        // Categories are enabled but not selectable; chosenAction treats them as nothing chosen.
        categoryItem->setFlags(Qt::ItemIsEnabled);
        for (QAction *action : manager->categoryActions(category)) {
            auto *item = new QTreeWidgetItem(categoryItem, { plainText(action) });
            item->setIcon(0, action->icon());
            item->setToolTip(0, action->toolTip());
            item->setData(0, KindRole, ActionKind);
            item->setData(0, ActionRole, QVariant::fromValue(static_cast<QObject *>(action)));
        }
    }
    tree->expandAll();
    tree->setCurrentItem(separator);
}

void QtToolBarDialog::fillToolBars(int current)
{
    QListWidget *list = m_ui->toolBarList;
    {
        // Signals stay blocked while rebuilding so clearing and selecting do not refill items or
        // report renames midway; fillItems runs once afterwards.
        const QSignalBlocker blocker(list);
        list->clear();
        for (int i = 0; i < m_edit.count(); ++i) {
            auto *item = new QListWidgetItem(m_edit.bar(i).title, list);
            if (m_edit.bar(i).own)
                item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        // qBound clamps to the last bar and gives -1 for an empty list: current 5 with 3 bars
        // selects row 2.
        list->setCurrentRow(qBound(-1, current, m_edit.count() - 1));
    }
    fillItems(-1);
}

void QtToolBarDialog::fillItems(int current)
{
    QListWidget *list = m_ui->itemList;
    {
        const QSignalBlocker blocker(list);
        list->clear();
        // currentBar reads the bar list, so the bar row must be set before items are filled.
        const int bar = currentBar();
        if (bar >= 0) {
            for (QAction *action : m_edit.bar(bar).items) {
                auto *item = new QListWidgetItem(list);
                // A null action stands for a separator.
                if (action) {
                    item->setText(plainText(action));
                    item->setIcon(action->icon());
                } else {
                    item->setText(tr("< Separator >"));
                }
            }
        }
        // Clamped like the bar row; -1 leaves no item selected.
        list->setCurrentRow(qBound(-1, current, list->count() - 1));
    }
    updateButtons();
}

int QtToolBarDialog::currentBar() const
{
    const int row = m_ui->toolBarList->currentRow();
    // -1 when no row is selected or the row lies beyond m_edit's bars.
    return row >= 0 && row < m_edit.count() ? row : -1;
}

int QtToolBarDialog::currentItem() const
{
    return m_ui->itemList->currentRow();
}

QAction *QtToolBarDialog::chosenAction(bool *valid) const
{
    const QTreeWidgetItem *item = m_ui->actionTree->currentItem();
    // No current item counts as a category, so nothing can be added.
    const int kind = item ? item->data(0, KindRole).toInt() : CategoryKind;
    *valid = kind != CategoryKind;
    // Separators are valid but return null; only action items yield a QAction.
    if (kind != ActionKind)
        return nullptr;
    return qobject_cast<QAction *>(item->data(0, ActionRole).value<QObject *>());
}

void QtToolBarDialog::updateButtons()
{
    const int bar = currentBar();
    const int item = currentItem();
    const int items = bar >= 0 ? m_edit.bar(bar).items.size() : 0;
    bool valid = false;
    QAction *action = chosenAction(&valid);
    // Adding needs a chosen separator or action that m_edit accepts for this bar; bar may be -1.
    m_ui->addButton->setEnabled(valid && m_edit.canInsert(bar, action));
    m_ui->removeItemButton->setEnabled(item >= 0);
    m_ui->upButton->setEnabled(item > 0);
    // Down needs an item below: with 3 items only rows 0 and 1 can move down.
    m_ui->downButton->setEnabled(item >= 0 && item + 1 < items);
    const bool own = bar >= 0 && m_edit.bar(bar).own;
    // New bars need a manager that has a main window.
    m_ui->newButton->setEnabled(m_edit.manager() && m_edit.manager()->mainWindow());
    // Only the user's own bars can be renamed or removed.
    m_ui->renameButton->setEnabled(own);
    m_ui->removeButton->setEnabled(own);
    m_ui->restoreButton->setEnabled(m_edit.canRestoreDefault(bar));
    // Apply is enabled only while m_edit reports changes.
    m_ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(m_edit.isModified());
}

QString QtToolBarDialog::newToolBarTitle() const
{
    // Tries "Custom Toolbar", then "Custom Toolbar 2", 3 and so on until no bar has the title.
    for (int n = 1;; ++n) {
        const QString title = n == 1 ? tr("Custom Toolbar") : tr("Custom Toolbar %1").arg(n);
        bool taken = false;
        for (int i = 0; i < m_edit.count() && !taken; ++i)
            taken = m_edit.bar(i).title == title;
        if (!taken)
            return title;
    }
}

void QtToolBarDialog::onNewToolBar()
{
    const int index = m_edit.addToolBar(newToolBarTitle());
    // A negative index means the bar was not added.
    if (index < 0)
        return;
    fillToolBars(index);
    // Opens the new bar's name for editing; the result arrives through itemChanged in
    // onToolBarRenamed.
    m_ui->toolBarList->editItem(m_ui->toolBarList->item(index));
}

void QtToolBarDialog::onRemoveToolBar()
{
    const int bar = currentBar();
    // Nothing is refilled when removal fails; after removing the last bar the selection moves to
    // the new last one.
    if (m_edit.removeToolBar(bar))
        fillToolBars(qMin(bar, m_edit.count() - 1));
}

void QtToolBarDialog::onRenameToolBar()
{
    if (QListWidgetItem *item = m_ui->toolBarList->currentItem())
        m_ui->toolBarList->editItem(item);
}

void QtToolBarDialog::onToolBarRenamed(QListWidgetItem *item)
{
    const int bar = m_ui->toolBarList->row(item);
    if (bar < 0 || bar >= m_edit.count())
        return;
    // Surrounding whitespace is trimmed before renaming.
    const QString title = item->text().trimmed();
    if (!title.isEmpty())
        m_edit.renameToolBar(bar, title);
    // A blank name is not taken; the list shows the name in force.
    const QSignalBlocker blocker(m_ui->toolBarList);
    // Writing the text under the blocker keeps itemChanged from calling this slot again.
    item->setText(m_edit.bar(bar).title);
    updateButtons();
}

void QtToolBarDialog::onRestoreDefault()
{
    // The selected row is kept, clamped to the restored item count.
    if (m_edit.restoreDefault(currentBar()))
        fillItems(currentItem());
}

void QtToolBarDialog::onAddItem()
{
    bool valid = false;
    QAction *action = chosenAction(&valid);
    const int bar = currentBar();
    if (!valid || bar < 0)
        return;
    // Inserts after the selected item, or appends when none is selected: with row 1 selected the
    // new entry lands at 2 and becomes current.
    const int position = currentItem() >= 0 ? currentItem() + 1 : m_edit.bar(bar).items.size();
    if (m_edit.insertItem(bar, position, action))
        fillItems(position);
}

void QtToolBarDialog::onRemoveItem()
{
    const int item = currentItem();
    // The count is read after removal, so removing the last row makes the one above current.
    if (m_edit.removeItem(currentBar(), item))
        fillItems(qMin(item, m_edit.bar(currentBar()).items.size() - 1));
}

void QtToolBarDialog::onMoveUp()
{
    const int item = currentItem();
    // The selection follows the moved item.
    if (m_edit.moveItem(currentBar(), item, item - 1))
        fillItems(item - 1);
}

void QtToolBarDialog::onMoveDown()
{
    const int item = currentItem();
    if (m_edit.moveItem(currentBar(), item, item + 1))
        fillItems(item + 1);
}

bool QtToolBarDialog::applyChanges()
{
    // When apply fails the lists stay as they are and nothing is emitted.
    if (!m_edit.apply())
        return false;
    // Titles and contents as the window took them.
    fillToolBars(currentBar());
    // The window's bars have changed only at this point.
    emit toolbarsChanged();
    return true;
}

void QtToolBarDialog::onButtonClicked(QAbstractButton *button)
{
    // OK applies and then closes whatever apply returns; any other role rejects, leaving the
    // window's bars as last applied.
    switch (m_ui->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::ApplyRole:
        applyChanges();
        break;
    case QDialogButtonBox::AcceptRole:
        applyChanges();
        accept();
        break;
    default:
        reject();
        break;
    }
}
