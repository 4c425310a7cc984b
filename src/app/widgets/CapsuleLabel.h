#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QLabel>

namespace loomwright {

// A short text on a capsule: badges and pills that tell a count or a state. The text has
// one colour and the capsule is filled with a colour at an opacity; both are kept so that
// tests can read them.
class CapsuleLabel : public QLabel {
    Q_OBJECT

public:
    CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget* parent = nullptr);

    void setColours(const QColor& text, const QColor& fill, qreal fillOpacity);
    // A symbol before the text, in the text's colour; an empty name shows none.
    void setSymbol(std::string_view symbol, int size, int spacing);
    QColor textColour() const { return text_; }
    QColor fillColour() const { return fill_; }
    qreal fillOpacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor text_;
    QColor fill_;
    qreal opacity_ = 0;
    std::string symbol_;
    int symbolSize_ = 0;
    int symbolSpacing_ = 0;
    int horizontalPadding_ = 0;
    int verticalPadding_ = 0;
    void applyMargins();
};

}  // namespace loomwright
