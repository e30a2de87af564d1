#pragma once

#include <QListWidget>
#include <QString>

#include <string>
#include <vector>

class QWidget;

// A list box with rows of a fixed height and no type-ahead search.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    void keyboardSearch(const QString& search) override;
};

// Each item keeps the bytes it was made from, so that a file name which is not
// valid UTF-8 still names its file when the run reads the list back; an item
// whose text no longer shows those bytes is read as it shows.
std::vector<std::string> ItemTexts(const QListWidget* list);
void ReplaceItems(QListWidget* list, const std::vector<std::string>& texts);
