#include "app/widgets/Symbols.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "app/widgets/QtText.h"
#include "app/widgets/SymbolsInternal.h"

namespace loomwright {
namespace {

struct ThemeIcon {
    std::string_view symbol;
    const char* themeName;
};

// Symbols that the freedesktop theme draws well enough, by the theme's name for them.
// Every other symbol, and these where the theme lacks them, is drawn by the program; so are
// those whose nearest theme icon means something else (a gear for the hammer, a crossed-out
// letter for the link).
constexpr std::array themeIcons{
    ThemeIcon{"checkmark.circle", "emblem-ok"},
    ThemeIcon{"exclamationmark.triangle", "dialog-warning"},
    ThemeIcon{"safari", "web-browser"},
    ThemeIcon{"ellipsis.circle", "view-more-horizontal"},
    ThemeIcon{"folder", "folder"},
    ThemeIcon{"clock.arrow.circlepath", "document-open-recent"},
    ThemeIcon{"doc.on.doc", "edit-copy"},
    ThemeIcon{"externaldrive.badge.plus", "drive-removable-media"},
    ThemeIcon{"photo.stack", "image-x-generic"},
    ThemeIcon{"doc.text.magnifyingglass", "edit-find"},
    ThemeIcon{"cloud", "network-server"},
    ThemeIcon{"gearshape", "preferences-system"},
    ThemeIcon{"arrow.up.circle.fill", "document-send"},
    ThemeIcon{"plus", "list-add"},
    ThemeIcon{"square.and.arrow.down", "document-save"},
    ThemeIcon{"macwindow", "window-new"},
    ThemeIcon{"macwindow.badge.plus", "window-new"},
    ThemeIcon{"clock", "document-open-recent"},
    ThemeIcon{"doc.text", "text-x-generic"},
    ThemeIcon{"globe", "web-browser"},
    ThemeIcon{"chevron.right", "go-next"},
    ThemeIcon{"photo.on.rectangle", "image-x-generic"},
    ThemeIcon{"rectangle.grid.1x2", "view-grid"},
    ThemeIcon{"books.vertical", "accessories-dictionary"},
    ThemeIcon{"newspaper", "x-office-document"},
    ThemeIcon{"doc.on.doc.fill", "edit-copy"},
    ThemeIcon{"plus.circle.fill", "list-add"},
    ThemeIcon{"doc", "text-x-generic"},
    ThemeIcon{"doc.fill", "text-x-generic"},
    ThemeIcon{"doc.text.fill", "text-x-generic"},
    ThemeIcon{"folder.badge.plus", "folder-new"},
    ThemeIcon{"tray.full", "folder-open"},
    ThemeIcon{"pencil", "document-edit"},
    ThemeIcon{"trash", "edit-delete"},
    ThemeIcon{"plus.square.on.square", "edit-copy"},
    ThemeIcon{"magnifyingglass", "edit-find"},
    ThemeIcon{"checklist.checked", "emblem-ok"},
    ThemeIcon{"clock.badge.exclamationmark", "appointment-soon"},
    ThemeIcon{"arrow.up.right.square", "window-new"},
    ThemeIcon{"arrow.clockwise", "view-refresh"},
    ThemeIcon{"bold", "format-text-bold"},
    ThemeIcon{"italic", "format-text-italic"},
    ThemeIcon{"list.bullet", "view-list-bullet"},
    ThemeIcon{"text.alignleft", "format-justify-left"},
    ThemeIcon{"lock.fill", "changes-prevent"},
    ThemeIcon{"photo", "image-x-generic"},
    ThemeIcon{"checkmark", "object-select"},
};

// A symbol's drawing as an icon: drawn for each size and colour it is asked for, so it stays
// sharp at any size and follows the palette. The few drawings a control asks for again at
// every paint are kept.
class SymbolIconEngine : public QIconEngine {
public:
    explicit SymbolIconEngine(SymbolGlyphs::Glyph glyph) : glyph_(glyph) {}

    QIconEngine* clone() const override {
        auto* copy = new SymbolIconEngine(glyph_);
        copy->drawings_ = drawings_;
        return copy;
    }
    QString key() const override { return QStringLiteral("loomwright-symbol"); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * scale, mode, state);
        image.setDevicePixelRatio(scale);
        painter->drawPixmap(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // The size asked for already holds the display's scale.
        const QRgb rgba = colour(mode).rgba();
        for (const Drawing& drawing : drawings_)
            if (drawing.size == size && drawing.rgba == rgba) return drawing.pixmap;
        QPixmap drawn = draw(size, mode);
        if (drawings_.size() == maximumDrawings) drawings_.erase(drawings_.begin());
        drawings_.push_back({size, rgba, drawn});
        return drawn;
    }

private:
    struct Drawing {
        QSize size;
        QRgb rgba;
        QPixmap pixmap;
    };
    // Sizes and modes a control shows: a few; a palette change asks for new colours.
    static constexpr std::size_t maximumDrawings = 8;

    QPixmap draw(const QSize& size, QIcon::Mode mode) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (size.isEmpty()) return QPixmap::fromImage(image);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(size.width(), size.height());
        painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
        painter.scale(side / 24, side / 24);
        // Never thinner than about one pixel and a quarter, so small symbols stay legible.
        painter.setPen(QPen(colour(mode), std::max(1.7, 1.25 * 24 / side), Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        glyph_(painter);
        painter.end();
        return QPixmap::fromImage(image);
    }

    static QColor colour(QIcon::Mode mode) {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::WindowText);
        case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal:
        case QIcon::Active: return palette.color(QPalette::Active, QPalette::WindowText);
        }
        return palette.color(QPalette::WindowText);
    }

    SymbolGlyphs::Glyph glyph_;
    std::vector<Drawing> drawings_;
};

QIcon themed(std::string_view symbol) {
    for (const ThemeIcon& entry : themeIcons) {
        if (entry.symbol != symbol) continue;
        // The monochrome form first: it matches the quiet look of symbols in a toolbar.
        const QString name = QString::fromLatin1(entry.themeName);
        for (const QString& candidate : {name + QStringLiteral("-symbolic"), name}) {
            const QIcon icon = QIcon::fromTheme(candidate);
            if (!icon.isNull()) return icon;
        }
        return {};
    }
    return {};
}

}  // namespace

QIcon Symbols::drawn(std::string_view symbol) {
    const SymbolGlyphs::Glyph glyph = SymbolGlyphs::glyph(symbol);
    if (!glyph) return {};
    return QIcon(new SymbolIconEngine(glyph));
}

QIcon Symbols::icon(std::string_view symbol) {
    QIcon icon = themed(symbol);
    if (!icon.isNull()) return icon;
    return drawn(symbol);
}

void Symbols::apply(QAbstractButton* button, std::string_view symbol) {
    const QString name = qstring(symbol);
    // Views apply their symbols at every refresh; loading an icon costs more than a keystroke.
    if (button->property(propertyName).toString() == name && !button->icon().isNull()) return;
    button->setIcon(icon(symbol));
    button->setProperty(propertyName, name);
}

void Symbols::apply(QAction* action, std::string_view symbol) {
    const QString name = qstring(symbol);
    if (action->property(propertyName).toString() == name && !action->icon().isNull()) return;
    action->setIcon(icon(symbol));
    action->setProperty(propertyName, name);
}

void Symbols::apply(QLabel* label, std::string_view symbol, int size) {
    label->setPixmap(icon(symbol).pixmap(size, size));
    label->setProperty(propertyName, qstring(symbol));
}

namespace {

// The program's own drawing, so that every desktop shows the same shape in the colour.
QPixmap tinted(std::string_view symbol, int size, const QColor& colour, qreal scale) {
    QIcon drawing = Symbols::drawn(symbol);
    if (drawing.isNull()) drawing = Symbols::icon(symbol);
    QPixmap pixmap = drawing.pixmap(QSize(size, size), scale);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    return pixmap;
}

}  // namespace

void Symbols::apply(QLabel* label, std::string_view symbol, int size, const QColor& colour) {
    label->setPixmap(tinted(symbol, size, colour, label->devicePixelRatioF()));
    label->setProperty(propertyName, qstring(symbol));
    label->setProperty("symbolColour", colour);
}

void Symbols::apply(QAbstractButton* button, std::string_view symbol, int size, const QColor& colour) {
    button->setIcon(QIcon(tinted(symbol, size, colour, button->devicePixelRatioF())));
    button->setIconSize(QSize(size, size));
    button->setProperty(propertyName, qstring(symbol));
    button->setProperty("symbolColour", colour);
}

}  // namespace loomwright
