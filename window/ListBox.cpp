/*
 * Makes list boxes whose rows are all one fixed height and which ignore typed search, and moves
 * lists of byte strings into and out of list widgets. ReplaceItems stores each string's raw bytes
 * under Qt::UserRole beside its shown text. ItemTexts returns those bytes only while the shown
 * text is still their UTF-8 reading.
 */
#include "ListBox.h"

#include <QByteArray>
#include <QStyledItemDelegate>

namespace {

constexpr int kListItemHeight = 19;

class FixedRowHeightDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Every row reports 19 pixels high whatever its font, and keeps the width the standard
        // delegate works out.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kListItemHeight};
    }
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new FixedRowHeightDelegate(this));
}

// Left empty, so typing letters while the list has the focus never moves the selection.
void ListBox::keyboardSearch(const QString&) {}

std::vector<std::string> ItemTexts(const QListWidget* list) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
        // An item made without stored bytes reads an empty array, which matches only an empty
        // text, so such an item is read from its text.
        texts.push_back(QString::fromUtf8(bytes) == item->text() ? bytes.toStdString()
                                                                 : item->text().toStdString());
    }
    return texts;
}

void ReplaceItems(QListWidget* list, const std::vector<std::string>& texts) {
    list->clear();
    for (const std::string& text : texts) {
        auto* item = new QListWidgetItem(QString::fromStdString(text), list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(text));
    }
}
