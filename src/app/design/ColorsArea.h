#pragma once

#include <array>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

class QPushButton;

namespace loomwright {

class AppModel;
class HexColorControl;
class PaletteCard;

// One preset accent colour as a round swatch, marked when it is the site's accent.
class AccentPresetSwatch : public QAbstractButton {
public:
    AccentPresetSwatch(std::string hex, QWidget* parent = nullptr);

    const std::string& hex() const { return hex_; }
    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string hex_;
    bool marked_ = false;
};

// The Colors area of Theme Studio: the palettes, the accent colour with its presets, and
// the site's own colours once the user customises the palette. Every choice goes to the
// model at once; a change of the site only updates what is shown, so a field being typed
// in keeps its text and focus.
class ColorsArea : public QWidget {
    Q_OBJECT

public:
    explicit ColorsArea(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    const std::vector<PaletteCard*>& paletteCards() const { return paletteCards_; }
    HexColorControl* accentControl() const { return accent_; }
    const std::vector<AccentPresetSwatch*>& accentSwatches() const { return swatches_; }
    QPushButton* customizeButton() const { return customize_; }
    QWidget* customColorsBox() const { return box_; }
    QPushButton* usePaletteColorsButton() const { return usePalette_; }
    // The custom colour rows: Canvas, Cards, Text, Secondary text, Dividers.
    const std::array<HexColorControl*, 5>& customColorControls() const { return custom_; }

private:
    void commitCustomColor(std::size_t row, const std::string& hex);
    void customizePalette();

    AppModel& model_;
    std::vector<PaletteCard*> paletteCards_;
    HexColorControl* accent_ = nullptr;
    std::vector<AccentPresetSwatch*> swatches_;
    QPushButton* customize_ = nullptr;
    QWidget* box_ = nullptr;
    QPushButton* usePalette_ = nullptr;
    std::array<HexColorControl*, 5> custom_{};
};

}  // namespace loomwright
