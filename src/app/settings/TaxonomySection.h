#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <QWidget>

class QLabel;

namespace loomwright {

class AppModel;
class KeyedRows;

// The site's topics, tags or authors: a caption with the add button, then one block per
// record with its name, URL name and remove button over its description (or biography and
// website). A block is its record's identifier.
class TaxonomySection : public QWidget {
    Q_OBJECT

public:
    enum class Kind { topics, tags, authors };

    TaxonomySection(AppModel& model, Kind kind, QWidget* parent = nullptr);
    ~TaxonomySection() override;

    void refresh();

private:
    // The record a block shows: the first with its identifier; null when it is gone.
    template <typename Record>
    const Record* recordWithID(const std::vector<Record>& records, const std::string& id) const;

    AppModel& model_;
    // Where each identifier first stands in the list, read once per refresh.
    std::unordered_map<std::string, std::size_t> positions_;
    Kind kind_;
    QLabel* empty_;
    std::unique_ptr<KeyedRows> rows_;
};

}  // namespace loomwright
