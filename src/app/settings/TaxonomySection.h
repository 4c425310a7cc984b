#pragma once

#include <memory>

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
    AppModel& model_;
    Kind kind_;
    QLabel* empty_;
    std::unique_ptr<KeyedRows> rows_;
};

}  // namespace loomwright
