#pragma once

#include <QAbstractButton>

#include "model/SiteDesign.h"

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

}  // namespace loomwright
