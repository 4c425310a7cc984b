/*
 * A header button paints its own bar, and a group puts that header above a content widget. The
 * button's checked state is the single record of being open: a click or setExpanded changes it,
 * and the toggled signal then starts the chevron's turn and shows or hides the content. Two
 * animations feed the hover amount and the chevron angle, which paintEvent turns into blended
 * colours and a rotation.
 */
#include "app/widgets/BraeDisclosureStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/widgets/Symbols.h"
#include "app/widgets/TextStyles.h"

namespace loomwright {
namespace {

constexpr int badge = 24;
constexpr int spacing = 10;
constexpr int padding = 10;

QFont labelFont() {
    QFont font = QFont();
    font.setWeight(QFont::Medium);
    return font;
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// Blends linearly, alpha included: halfway between alphas 0.025 and 0.09 gives 0.0575.
QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto channel = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

}  // namespace

BraeDisclosureHeader::BraeDisclosureHeader(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCheckable(true);
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty(Symbols::propertyName, QStringLiteral("chevron.right"));
    hoverAnimation_.setDuration(100);
    hoverAnimation_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toDouble();
        update();
    });
    turnAnimation_.setDuration(150);
    turnAnimation_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&turnAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        chevronAngle_ = value.toDouble();
        update();
    });
    // Connected before an outside slot can be, so the tooltip and accessible texts are already up
    // to date when the group or a caller hears of the change.
    connect(this, &QAbstractButton::toggled, this, [this] { refreshState(); });
    refreshState();
}

void BraeDisclosureHeader::refreshState() {
    const bool expanded = isExpanded();
    setToolTip(expanded ? QStringLiteral("Collapse section") : QStringLiteral("Expand section"));
    setAccessibleDescription(expanded ? QStringLiteral("Collapse this section") : QStringLiteral("Expand this section"));
    setProperty("accessibleValue", expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    const double target = expanded ? 90.0 : 0.0;
    // A turn still running would go on overwriting the angle, so it stops before either path
    // below.
    turnAnimation_.stop();
    // A header not on screen takes its final angle at once, so a section opened before it is shown
    // appears without a turn; the constructor's call takes this path too.
    if (!isVisible()) {
        chevronAngle_ = target;
        return update();
    }
    // Starts from the angle shown now: a section closed again at 40 degrees turns back from 40,
    // without a jump to 90.
    turnAnimation_.setStartValue(chevronAngle_);
    turnAnimation_.setEndValue(target);
    turnAnimation_.start();
}

QSize BraeDisclosureHeader::sizeHint() const {
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    // The height is 46 until the text's line height passes 26, then grows with the font.
    return {padding * 2 + badge + spacing + textWidth, std::max(minimumHeight, metrics.height() + 2 * padding)};
}

// Leaves the title out, so a layout may narrow the bar to 44 pixels, padding and badge alone.
QSize BraeDisclosureHeader::minimumSizeHint() const { return {padding * 2 + badge, sizeHint().height()}; }

void BraeDisclosureHeader::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    hoverAnimation_.stop();
    // Fades from the present tint, so a pointer that comes and goes quickly causes no flicker.
    hoverAnimation_.setStartValue(hoverAmount_);
    hoverAnimation_.setEndValue(1.0);
    hoverAnimation_.start();
    QAbstractButton::enterEvent(event);
}

void BraeDisclosureHeader::leaveEvent(QEvent* event) {
    hovered_ = false;
    hoverAnimation_.stop();
    hoverAnimation_.setStartValue(hoverAmount_);
    hoverAnimation_.setEndValue(0.0);
    hoverAnimation_.start();
    QAbstractButton::leaveEvent(event);
}

void BraeDisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const QColor accent = TextStyles::accent(colours);
    const QColor secondary = TextStyles::secondary(colours);
    const QColor primary = colours.color(QPalette::WindowText);

    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline on whole pixels inside the widget; on the
    // edge itself, half of it would be clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    painter.fillPath(shape, mix(withAlpha(primary, 0.025), withAlpha(accent, 0.09), hoverAmount_));
    painter.setPen(QPen(mix(withAlpha(secondary, 0.12), withAlpha(accent, 0.28), hoverAmount_), 1));
    painter.drawPath(shape);

    const QRectF circle(padding, (height() - badge) / 2.0, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(withAlpha(secondary, 0.10), withAlpha(secondary, 0.16), hoverAmount_));
    painter.drawEllipse(circle);

    painter.save();
    // Moving the origin to the badge's centre makes the chevron turn in place; at 90 degrees its
    // tip goes from (2.5, 0) to (0, 2.5), pointing down.
    painter.translate(circle.center());
    painter.rotate(chevronAngle_);
    QPen chevron(primary, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(chevron);
    painter.drawPolyline(QPolygonF({QPointF(-2, -4.5), QPointF(2.5, 0), QPointF(-2, 4.5)}));
    painter.restore();

    painter.setPen(primary);
    painter.setFont(font());
    const int textLeft = padding + badge + spacing;
    painter.drawText(QRect(textLeft, 0, width() - textLeft - padding, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
}

BraeDisclosureGroup::BraeDisclosureGroup(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), header_(new BraeDisclosureHeader(label, this)), content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    content_->setParent(this);
    column->addWidget(content_);
    // The header starts unchecked and sends no signal for that, so the content is hidden here to
    // match.
    content_->setVisible(false);
    connect(header_, &QAbstractButton::toggled, this, [this](bool expanded) {
        // The content changes before the signal goes out, so listeners find it already shown or
        // hidden.
        content_->setVisible(expanded);
        emit expandedChanged(expanded);
    });
}

}  // namespace loomwright
