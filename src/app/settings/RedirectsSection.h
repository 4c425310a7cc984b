#pragma once

#include <memory>
#include <unordered_map>

#include <QWidget>

class QLabel;

namespace loomwright {

class AppModel;
class KeyedRows;
struct SiteRedirect;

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
    // The rule a row shows; null when it is gone.
    const SiteRedirect* ruleOf(std::uint64_t rule) const;

    AppModel& model_;
    // Where each rule stands in the list, read once per refresh rather than once per field.
    std::unordered_map<std::uint64_t, std::size_t> positions_;
    QLabel* empty_;
    std::unique_ptr<KeyedRows> rows_;
};

}  // namespace loomwright
