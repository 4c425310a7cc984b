#pragma once

#include <vector>

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "core/model/SiteDesign.h"

namespace loomwright {

// A schematic home page of a built-in theme, drawn from a table of its blocks: a white
// card with grey bars laid out as the theme lays out its page, under a short bar in the
// site's accent colour. Its colours never follow the site's palette.
class ThemeMiniature : public QWidget {
public:
    static constexpr int cardWidth = 72;
    static constexpr int cardHeight = 54;

    ThemeMiniature(SiteTheme theme, QColor accent, QWidget* parent = nullptr);

    // Where the accent bar and the grey blocks lie on the card; blocks may reach past its
    // bottom edge, where the card cuts them off.
    static QRectF accentBar(SiteTheme theme);
    static std::vector<QRectF> blocks(SiteTheme theme);
    static QColor blockColor() { return QColor(0, 0, 0, 33); }

    SiteTheme theme() const { return theme_; }
    void setAccent(const QColor& accent);
    QColor accent() const { return accent_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SiteTheme theme_;
    QColor accent_;
};

}  // namespace loomwright
