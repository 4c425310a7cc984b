#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "core/model/LoomwrightSite.h"

class QComboBox;

namespace loomwright {

class AppModel;
class FontSizeControl;

// The Typography area of Theme Studio: the five typefaces, the five sizes and the reading
// width, each showing the value the site generator will use and storing a choice at once
// through its design command. A change of the site only updates the values shown.
class TypographyArea : public QWidget {
    Q_OBJECT

public:
    explicit TypographyArea(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    // The control of the row with this label, or null.
    QComboBox* picker(const QString& label) const;
    FontSizeControl* sizeControl(const QString& label) const;

private:
    struct PickerBinding {
        QComboBox* picker = nullptr;
        std::function<int(const LoomwrightSite*)> read;
    };
    struct SizeBinding {
        FontSizeControl* control = nullptr;
        std::function<double(const LoomwrightSite*)> read;
    };

    void addRow(const QString& label, QWidget* control);
    void addFontRow(const QString& label, SiteFontStyle (LoomwrightSite::*resolved)() const,
                    void (AppModel::*apply)(SiteFontStyle));
    void addSizeRow(const QString& label, double minimum, double maximum, double fallback,
                    double (LoomwrightSite::*resolved)() const, void (AppModel::*apply)(double));

    AppModel& model_;
    std::shared_ptr<class LabeledRowGroup> rows_;
    std::vector<PickerBinding> pickers_;
    std::vector<SizeBinding> sizes_;
};

}  // namespace loomwright
