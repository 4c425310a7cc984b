#pragma once

#include <array>
#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "app/views/WebPreviewCoordinator.h"

namespace loomwright {

// One region of the page as a tile: its symbol over its label, marked when selected.
class DesignSectionTile : public QAbstractButton {
public:
    DesignSectionTile(WebPreviewDesignSection section, QWidget* parent);

    WebPreviewDesignSection section() const { return section_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WebPreviewDesignSection section_;
    bool selected_ = false;
};

// "Edit the Page" and the four region tiles; a tile hands its region to `select`, the
// studio's one routine for choosing a region.
class VisualSectionPicker : public QWidget {
public:
    VisualSectionPicker(std::function<void(WebPreviewDesignSection)> select, QWidget* parent = nullptr);

    void setSelected(WebPreviewDesignSection section);
    DesignSectionTile* tile(WebPreviewDesignSection section) const;

private:
    std::array<DesignSectionTile*, 4> tiles_{};
};

}  // namespace loomwright
