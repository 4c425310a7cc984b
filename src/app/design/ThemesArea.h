#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "core/model/SiteDesign.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace loomwright {

class AppModel;
class ThemeMiniature;

// A built-in or custom theme as a card: its miniature, its name over a line about it, and
// a mark when it is the theme in force.
class ThemeCard : public QAbstractButton {
public:
    ThemeCard(SiteTheme miniature, const QString& name, const QString& detail, QWidget* parent = nullptr);

    void setMarked(bool marked);
    bool isMarked() const { return marked_; }
    ThemeMiniature* miniature() const { return miniature_; }
    QLabel* detailLabel() const { return detail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeMiniature* miniature_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* mark_ = nullptr;
    bool marked_ = false;
};

// The Themes area of Theme Studio: the design presets in a sideways strip, the built-in
// themes and the project's own themes, each a card whose click runs one model command.
class ThemesArea : public QWidget {
    Q_OBJECT

public:
    explicit ThemesArea(AppModel& model, QWidget* parent = nullptr);

    void refresh();

    const std::vector<QAbstractButton*>& presetCards() const { return presets_; }
    ThemeCard* themeCard(SiteTheme theme) const;
    const std::vector<ThemeCard*>& customThemeCards() const { return customCards_; }
    QWidget* customThemesSection() const { return customSection_; }
    QScrollArea* presetStrip() const { return strip_; }
    QPushButton* duplicateButton() const { return duplicate_; }

private:
    void rebuildCustomThemes();

    AppModel& model_;
    QScrollArea* strip_ = nullptr;
    std::vector<QAbstractButton*> presets_;
    std::vector<ThemeCard*> themeCards_;
    QPushButton* duplicate_ = nullptr;
    QWidget* customSection_ = nullptr;
    QVBoxLayout* customColumn_ = nullptr;
    std::vector<ThemeCard*> customCards_;
    std::vector<std::string> customIDs_;
    // What the custom cards were built from, so that only a change of it rebuilds them.
    std::optional<std::string> customKey_;
};

}  // namespace loomwright
