/*
 * Shows the page regions as a row of tiles that paint themselves: a rounded box, a tinted symbol
 * and a label. A click only passes the tile's region to the function given to the picker and
 * leaves the marks alone. The mark moves when setSelected() is called on the picker, which tells
 * each tile whether its region is the chosen one.
 */
#include "app/design/VisualSectionPicker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/design/SectionTitle.h"
#include "app/design/ThemeStudioTypes.h"
#include "app/widgets/QtText.h"
#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int symbolSize = 16;
constexpr int verticalPadding = 9;
constexpr int spacing = 5;

QFont tileFont() {
    QFont font = TextStyles::caption();
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

// Font and text are set on the button itself, so that the size hints and paintEvent() measure the
// same string in the same font. The fixed vertical policy holds the tile at its hinted height.
DesignSectionTile::DesignSectionTile(WebPreviewDesignSection section, QWidget* parent)
    : QAbstractButton(parent), section_(section) {
    setObjectName(QStringLiteral("design-section-tile-") + qstring(rawValue(section)));
    setText(qstring(choice(section).label));
    setAccessibleName(text());
    setFont(tileFont());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty(Symbols::propertyName, qstring(choice(section).symbol));
}

// Returns early when nothing changes, so moving the mark repaints only the old tile and the new
// one.
void DesignSectionTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

// The width is the text plus 12, but at least 64: a 40 pixel label gives 64, a 60 pixel one 72.
// The height stacks the parts paintEvent() draws, so for a 14 pixel font it is 18 + 16 + 5 + 14 =
// 53.
QSize DesignSectionTile::sizeHint() const {
    const QFontMetrics metrics(font());
    return {std::max(64, metrics.horizontalAdvance(text()) + 12),
            verticalPadding * 2 + symbolSize + spacing + metrics.height()};
}

// Drops the floor of 64, so a tile with a 40 pixel label can shrink to 48 in a narrow row without
// cutting its text.
QSize DesignSectionTile::minimumSizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 8, sizeHint().height()};
}

void DesignSectionTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = TextStyles::accent(palette());
    QColor fill = selected_ ? accent : palette().color(QPalette::Window);
    if (selected_) fill.setAlphaF(0.12f);
    QColor outline = selected_ ? accent : TextStyles::secondary(palette());
    outline.setAlphaF(selected_ ? 0.7f : 0.16f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    // The half pixel inset puts the one pixel outline on whole pixels and keeps it inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);

    // The selected tile's symbol and title in the accent, as far from its tint as they need.
    const QColor ink = selected_ ? TextStyles::accentText(palette(), 0.12) : palette().color(QPalette::WindowText);
    const QIcon icon = Symbols::icon(choice(section_).symbol);
    const QRect symbolRect((width() - symbolSize) / 2, verticalPadding, symbolSize, symbolSize);
    if (!icon.isNull()) {
        QPixmap pixmap = icon.pixmap(symbolSize, symbolSize);
        QPainter tint(&pixmap);
        // SourceIn keeps the symbol's transparency and replaces its colour, so one icon serves
        // both states.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(pixmap.rect(), ink);
        tint.end();
        painter.drawPixmap(symbolRect, pixmap);
    }
    painter.setPen(ink);
    painter.setFont(font());
    // Starts at 9 + 16 + 5 = 30, just below the symbol; a change here must be matched in
    // sizeHint().
    const QRect textRect(0, verticalPadding + symbolSize + spacing, width(), QFontMetrics(font()).height());
    painter.drawText(textRect, Qt::AlignCenter, text());
}

VisualSectionPicker::VisualSectionPicker(std::function<void(WebPreviewDesignSection)> select, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("visual-section-picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(QStringLiteral("Edit the Page"),
                                   QStringLiteral("Choose an area here or click it directly in Preview."), this));
    auto* row = new QHBoxLayout;
    row->setSpacing(7);
    // The index also addresses tiles_, which holds four, so the list of regions must not grow
    // beyond that array.
    for (std::size_t index = 0; index < allDesignSections.size(); ++index) {
        const WebPreviewDesignSection section = allDesignSections[index];
        auto* tile = new DesignSectionTile(section, this);
        connect(tile, &QAbstractButton::clicked, this, [select, section] { select(section); });
        row->addWidget(tile);
        tiles_[index] = tile;
    }
    column->addLayout(row);
}

void VisualSectionPicker::setSelected(WebPreviewDesignSection section) {
    for (DesignSectionTile* tile : tiles_) tile->setSelected(tile->section() == section);
}

// Returns null when no tile stands for the region.
DesignSectionTile* VisualSectionPicker::tile(WebPreviewDesignSection section) const {
    for (DesignSectionTile* tile : tiles_)
        if (tile->section() == section) return tile;
    return nullptr;
}

}  // namespace loomwright
