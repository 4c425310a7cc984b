#pragma once

#include <functional>
#include <vector>

#include <QAbstractButton>

#include "core/model/SiteDesign.h"

namespace loomwright {

// One palette as a card: a strip of its paper, card, ink and muted colours above its name,
// marked when it is the palette in force. Clicking it is the owner's to handle.
class PaletteCard : public QAbstractButton {
public:
    PaletteCard(SitePalette palette, QWidget* parent = nullptr);

    SitePalette sitePalette() const { return palette_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SitePalette palette_;
    bool selected_ = false;
};

// Every palette as a card, two to a row, in a widget named "palette-grid"; a click on a card
// hands its palette to `choose`. The cards are appended to `cards` in the grid's order.
QWidget* makePaletteGrid(const std::function<void(SitePalette)>& choose, std::vector<PaletteCard*>& cards,
                         QWidget* parent);

}  // namespace loomwright
