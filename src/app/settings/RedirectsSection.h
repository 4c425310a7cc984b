#pragma once

#include <memory>

#include <QWidget>

class QLabel;

namespace loomwright {

class AppModel;
class KeyedRows;

// The site's redirect rules: "Import…" and "Add", then one row per rule with its old and
// new address and a remove button. A row is its rule's identity in the model, so it keeps
// its fields through edits, removals and the sort of an import.
class RedirectsSection : public QWidget {
    Q_OBJECT

public:
    explicit RedirectsSection(AppModel& model, QWidget* parent = nullptr);
    ~RedirectsSection() override;

    void refresh();

private:
    AppModel& model_;
    QLabel* empty_;
    std::unique_ptr<KeyedRows> rows_;
};

}  // namespace loomwright
