#pragma once

#include <memory>

#include <QWidget>

class QLabel;

namespace loomwright {

class AppModel;
class KeyedRows;

// The links of the header or the footer: a title with "Add Link", then one row per link
// with its label and address, and buttons to move it up or down or remove it. A row is
// its link's identifier and occurrence, so a row keeps its fields while others change.
class NavigationEditor : public QWidget {
    Q_OBJECT

public:
    enum class List { header, footer };

    NavigationEditor(AppModel& model, List list, const QString& title, QWidget* parent = nullptr);
    ~NavigationEditor() override;

    void refresh();

private:
    bool isFooter() const { return list_ == List::footer; }

    AppModel& model_;
    List list_;
    QLabel* empty_;
    std::unique_ptr<KeyedRows> rows_;
};

}  // namespace loomwright
