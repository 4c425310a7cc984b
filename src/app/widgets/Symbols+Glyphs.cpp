/*
 * Draws symbols as vector shapes and finds a drawing by its symbol name. A name goes through
 * SymbolGlyphs::glyph() to the table at the end, which gives the function to call with a painter.
 * The drawings count on that painter being scaled to their square, carrying the pen that sets both
 * stroke width and colour, and having no brush, or the outlines would come out filled. Marks and
 * gaps are made by erasing, which needs a surface with an alpha channel and makes the order of
 * steps matter. Some drawings leave the pen changed.
 */
#include "app/widgets/SymbolsInternal.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include <QPainter>
#include <QPainterPath>

// The drawings of the interface's symbols, for desktops whose icon theme lacks them. Each
// is a few strokes on a 24-unit square, in the quiet line style of a toolbar symbol.
namespace loomwright {
namespace {

using P = QPointF;

// Leaves the ends open; polygon() joins the last point to the first.
void polyline(QPainter& painter, std::initializer_list<P> points) {
    painter.drawPolyline(points.begin(), int(points.size()));
}

void polygon(QPainter& painter, std::initializer_list<P> points) {
    painter.drawPolygon(points.begin(), int(points.size()));
}

// Takes the pen's colour, not the brush, so filled and stroked parts match. It adds no stroke, so
// the shape keeps its exact size.
void fill(QPainter& painter, const QPainterPath& path) { painter.fillPath(path, painter.pen().color()); }

void fillCircle(QPainter& painter, P centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    fill(painter, path);
}

// Only an outline while the painter has no brush. Half the stroke's width falls outside the
// radius, unlike with fillCircle().
void circle(QPainter& painter, P centre, double radius) { painter.drawEllipse(centre, radius, radius); }

// Whatever `draw` paints is cleared instead: marks cut out of filled shapes, room around badges.
template <typename Draw>
void cut(QPainter& painter, Draw draw) {
    // The save and restore undo the erasing mode and also any pen change made inside `draw`, so a
    // widerPen() within a cut ends with it.
    painter.save();
    // In this mode only the coverage of what is drawn counts; its colour is ignored.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    draw();
    painter.restore();
}

void clearDisc(QPainter& painter, P centre, double radius) {
    cut(painter, [&] { fillCircle(painter, centre, radius); });
}

void clearRect(QPainter& painter, const QRectF& rect) {
    // Black stands for any opaque colour here, as only the covered area matters.
    cut(painter, [&] { painter.fillRect(rect, Qt::black); });
}

// Scales the current width instead of setting one, so strokes keep their proportion to the pen
// given. The change lasts until the painter is restored.
void widerPen(QPainter& painter, double factor) {
    QPen pen = painter.pen();
    pen.setWidthF(pen.widthF() * factor);
    painter.setPen(pen);
}

// An arc around `centre` from `start` degrees sweeping `span` degrees (Qt's way: positive
// runs counter-clockwise), with an arrowhead where it ends.
void arcArrow(QPainter& painter, P centre, double radius, double start, double span) {
    // Qt describes an arc by the box around its full circle.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.arcMoveTo(box, start);
    path.arcTo(box, start, span);
    painter.drawPath(path);
    const double end = (start + span) * M_PI / 180;
    // The sine is subtracted because angles run counter-clockwise while y grows downwards. For a
    // centre (12, 12.5), radius 8, start -10 and span -290, the arc ends at -300 degrees, which is
    // 60, and the tip is about (16, 5.6).
    const P tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const double sign = span < 0 ? -1 : 1;
    // The unit direction from the tip back along the arc. A counter-clockwise arc ending at the
    // far right is moving up there, so this is (0, 1), downwards; `sign` turns it round for a
    // clockwise sweep.
    const P back(std::sin(end) * sign, std::cos(end) * sign);
    const auto turned = [](P v, double angle) {
        return P(v.x() * std::cos(angle) - v.y() * std::sin(angle), v.x() * std::sin(angle) + v.y() * std::cos(angle));
    };
    // The two barbs leave the tip 0.75 radians, about 43 degrees, to either side of that
    // direction, each 4.2 long.
    painter.drawLine(tip, tip + turned(back, 0.75) * 4.2);
    painter.drawLine(tip, tip + turned(back, -0.75) * 4.2);
}

// --- Shapes that several symbols share ---

const QRectF pageBox(5, 2.5, 14, 19);

QPainterPath pagePath(const QRectF& box, double fold) {
    QPainterPath path;
    path.moveTo(box.topLeft());
    path.lineTo(box.right() - fold, box.top());
    path.lineTo(box.right(), box.top() + fold);
    path.lineTo(box.bottomRight());
    path.lineTo(box.bottomLeft());
    path.closeSubpath();
    return path;
}

void page(QPainter& painter, const QRectF& box = pageBox, double fold = 4.5) {
    painter.drawPath(pagePath(box, fold));
    // The turned-down corner: two strokes that close the triangle the slanted edge leaves open.
    polyline(painter, {P(box.right() - fold, box.top()), P(box.right() - fold, box.top() + fold),
                       P(box.right(), box.top() + fold)});
}

void filledPage(QPainter& painter, const QRectF& box = pageBox, double fold = 4.5) {
    fill(painter, pagePath(box, fold));
    // Stroked as well as filled, so that it comes out as large as the outlined page, whose stroke
    // reaches half a pen width past the path.
    painter.drawPath(pagePath(box, fold));
    cut(painter, [&] {
        // The crease starts and ends 1 unit outside the box, so the cut goes right through the
        // stroked edge instead of stopping inside it.
        polyline(painter, {P(box.right() - fold, box.top() - 1), P(box.right() - fold, box.top() + fold),
                           P(box.right() + 1, box.top() + fold)});
    });
}

// The positions are fixed for the default page box and do not follow another one. Called plainly
// the lines are strokes; called inside cut() they become gaps.
void pageLines(QPainter& painter) {
    painter.drawLine(P(8.5, 10), P(15.5, 10));
    painter.drawLine(P(8.5, 13.5), P(15.5, 13.5));
    painter.drawLine(P(8.5, 17), P(13, 17));
}

// The tab takes the upper left as far as x 9.5, then slopes down to the body's top edge at 7.5.
// The line at 10 marks the front flap.
void folder(QPainter& painter) {
    QPainterPath path;
    path.moveTo(2.5, 5);
    path.lineTo(9.5, 5);
    path.lineTo(11.5, 7.5);
    path.lineTo(21.5, 7.5);
    path.lineTo(21.5, 19.5);
    path.lineTo(2.5, 19.5);
    path.closeSubpath();
    painter.drawPath(path);
    painter.drawLine(P(2.5, 10), P(21.5, 10));
}

// The hands scale with the radius: at the default 9.5 they reach from the centre to about (12,
// 6.8) and (15.8, 14.4).
void clockFace(QPainter& painter, P centre = P(12, 12), double radius = 9.5) {
    circle(painter, centre, radius);
    polyline(painter, {P(centre.x(), centre.y() - radius * 0.55), centre,
                       P(centre.x() + radius * 0.4, centre.y() + radius * 0.25)});
}

// Placed by shares of the box, so one drawing serves several sizes. In the box (2.5, 4.5, 19, 15)
// the sun is at (8.2, 9.3) with radius 1.5. The ridge line keeps 1 away from the sides.
void photo(QPainter& painter, const QRectF& box) {
    painter.drawRoundedRect(box, 2, 2);
    fillCircle(painter, P(box.left() + box.width() * 0.3, box.top() + box.height() * 0.32), box.height() * 0.1);
    polyline(painter, {P(box.left() + 1, box.bottom() - 1.5), P(box.left() + box.width() * 0.38, box.center().y()),
                       P(box.left() + box.width() * 0.6, box.top() + box.height() * 0.75),
                       P(box.left() + box.width() * 0.75, box.top() + box.height() * 0.6),
                       P(box.right() - 1, box.bottom() - 1.5)});
}

void roundedSquare(QPainter& painter, double radius = 3.5) {
    painter.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), radius, radius);
}

void macWindow(QPainter& painter) {
    painter.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2.5, 2.5);
    painter.drawLine(P(2.5, 8), P(21.5, 8));
    // The dots sit at 5.75, halfway between the window's top at 3.5 and the title bar's line at 8.
    for (double x : {5.5, 7.8, 10.1}) fillCircle(painter, P(x, 5.75), 0.8);
}

// A second shape behind the first, cut away where the front one lies.
template <typename Front>
void inFrontOf(QPainter& painter, const QRectF& front, Front drawFront) {
    // Erases 1.5 more than the front shape on every side, which leaves a gap between the two. The
    // back shape has to be painted before this call, and whatever else lies in that rectangle is
    // lost.
    clearRect(painter, front.adjusted(-1.5, -1.5, 1.5, 1.5));
    drawFront();
}

// --- Badges, at the lower right corner ---

const P badgeCentre(17.5, 17.5);

// Erases a disc of radius 7.5, fills one of 6 in it and cuts the mark out of that, leaving a clear
// ring 1.5 wide around the badge. It has to come after the base drawing, or the base would run
// through it. The filled disc reaches 17.5 + 6 = 23.5, just inside the square.
template <typename Mark>
void badge(QPainter& painter, Mark mark) {
    clearDisc(painter, badgeCentre, 7.5);
    fillCircle(painter, badgeCentre, 6);
    cut(painter, [&] { mark(); });
}

void badgePlus(QPainter& painter) {
    // Both strokes run 3.2 from the centre, well inside the disc's radius of 6, so the plus never
    // breaks its edge.
    badge(painter, [&] {
        painter.drawLine(P(badgeCentre.x(), badgeCentre.y() - 3.2), P(badgeCentre.x(), badgeCentre.y() + 3.2));
        painter.drawLine(P(badgeCentre.x() - 3.2, badgeCentre.y()), P(badgeCentre.x() + 3.2, badgeCentre.y()));
    });
}

void badgeClock(QPainter& painter) {
    badge(painter, [&] {
        polyline(painter, {P(badgeCentre.x(), badgeCentre.y() - 3.5), badgeCentre, P(badgeCentre.x() + 2.5, badgeCentre.y() + 1.5)});
    });
}

void badgeCheckmark(QPainter& painter) {
    badge(painter, [&] {
        polyline(painter, {P(badgeCentre.x() - 3, badgeCentre.y() + 0.2), P(badgeCentre.x() - 0.8, badgeCentre.y() + 2.4),
                           P(badgeCentre.x() + 3, badgeCentre.y() - 2.2)});
    });
}

void badgeExclamation(QPainter& painter) {
    badge(painter, [&] {
        painter.drawLine(P(badgeCentre.x(), badgeCentre.y() - 3.3), P(badgeCentre.x(), badgeCentre.y() + 0.6));
        // The dot is erased along with the stroke, since the mark is drawn inside the badge's cut.
        fillCircle(painter, P(badgeCentre.x(), badgeCentre.y() + 3), 0.9);
    });
}

void badgeMagnifier(QPainter& painter) {
    // This badge has no filled disc, so it clears room for itself. The cleared centre lies 1 down
    // and right of the lens, towards the handle, so that both get space.
    clearDisc(painter, P(16.5, 16.5), 7.5);
    circle(painter, P(15.5, 15.5), 4);
    // Starts at the rim of the lens: 15.5 + 4 × 0.707 is about 18.3 on both axes.
    painter.drawLine(P(18.4, 18.4), P(21.5, 21.5));
}

// --- The symbols ---

void paintbrush(QPainter& painter) {
    // Keeps the thicker pen to the handle; the outline of the bristles below uses the pen as it
    // was.
    painter.save();
    widerPen(painter, 1.3);
    painter.drawLine(P(20.5, 3.5), P(12, 12));
    painter.restore();
    QPainterPath bristles;
    bristles.moveTo(11, 11.5);
    bristles.cubicTo(7, 11, 6.5, 16.5, 3, 20.5);
    bristles.cubicTo(8.5, 21, 12.5, 18.5, 12.8, 14);
    bristles.closeSubpath();
    fill(painter, bristles);
    // The stroke rounds off the filled shape and thickens its thin tip.
    painter.drawPath(bristles);
}

void checkmark(QPainter& painter) { polyline(painter, {P(5, 12.5), P(9.5, 17), P(19, 7)}); }

void checkmarkCircle(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    // The same three points as in the filled version, so the tick stays put when one symbol
    // replaces the other.
    polyline(painter, {P(7.5, 12.3), P(10.5, 15.3), P(16.5, 8.7)});
}

void exclamationTriangle(QPainter& painter) {
    // Closed by polygon(), so the apex and both lower corners are joined alike.
    polygon(painter, {P(12, 3.5), P(21.5, 20), P(2.5, 20)});
    painter.drawLine(P(12, 9.5), P(12, 14));
    fillCircle(painter, P(12, 17), 1.2);
}

// Filled discs and shapes with a mark cut out of them: the states of a check or a result.
void checkmarkCircleFill(QPainter& painter) {
    // Radius 10 against 9.5 for the outlined circles: their stroke adds half a pen width outside,
    // a fill adds nothing.
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        // A thicker tick than in the outlined version; cut() puts the pen back afterwards.
        widerPen(painter, 1.2);
        polyline(painter, {P(7.5, 12.3), P(10.5, 15.3), P(16.5, 8.7)});
    });
}

// A twelve-pointed seal's outline, the shape of the seal symbols.
QPainterPath sealOutline() {
    QPainterPath seal;
    constexpr int points = 12;
    // 24 corners, 15 degrees apart, alternate between radius 10.5 for the points and 8.6 for the
    // notches. Index 0 is straight up at (12, 1.5) and index 1 is at about (14.2, 3.7), so the
    // outline runs clockwise.
    for (int index = 0; index < 2 * points; ++index) {
        const double angle = index * M_PI / points;
        const double radius = index % 2 == 0 ? 10.5 : 8.6;
        const P point(12 + radius * std::sin(angle), 12 - radius * std::cos(angle));
        if (index == 0) seal.moveTo(point);
        else seal.lineTo(point);
    }
    seal.closeSubpath();
    return seal;
}

void checkmarkSealFill(QPainter& painter) {
    const QPainterPath seal = sealOutline();
    fill(painter, seal);
    // Cut after the fill, as there would be nothing to erase before it. The tick has the same
    // points as in the outlined seal.
    cut(painter, [&] {
        widerPen(painter, 1.2);
        polyline(painter, {P(7.8, 12.2), P(10.7, 15), P(16.2, 9)});
    });
}

void exclamationCircleFill(QPainter& painter) {
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        widerPen(painter, 1.2);
        painter.drawLine(P(12, 6.5), P(12, 13));
        // Larger than the dot of the outlined triangle, in keeping with the thicker stroke above
        // it.
        fillCircle(painter, P(12, 17), 1.4);
    });
}

void exclamationTriangleFill(QPainter& painter) {
    // Reaches further out than the outlined triangle, whose stroke adds to its size.
    QPainterPath triangle;
    triangle.moveTo(12, 2.5);
    triangle.lineTo(22.5, 20.5);
    triangle.lineTo(1.5, 20.5);
    triangle.closeSubpath();
    fill(painter, triangle);
    cut(painter, [&] {
        widerPen(painter, 1.1);
        painter.drawLine(P(12, 9), P(12, 14));
        fillCircle(painter, P(12, 17.3), 1.3);
    });
}

void xmarkCircleFill(QPainter& painter) {
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        widerPen(painter, 1.2);
        painter.drawLine(P(8.3, 8.3), P(15.7, 15.7));
        painter.drawLine(P(15.7, 8.3), P(8.3, 15.7));
    });
}

void arrowTriangleCirclepath(QPainter& painter) {
    // Two clockwise arcs, the second the first turned by half a circle. One runs from 160 to 10
    // degrees, the other from -20 to -170, which leaves a gap of 30 degrees before each start.
    arcArrow(painter, P(12, 12), 8.5, 160, -150);
    arcArrow(painter, P(12, 12), 8.5, -20, -150);
}

void hammer(QPainter& painter) {
    painter.save();
    // Drawn upright around the origin and then turned: 45 degrees is clockwise on screen, so the
    // head ends up at the upper right. The restore undoes the move, the turn and the wider pen
    // together.
    painter.translate(12, 12);
    painter.rotate(45);
    QPainterPath head;
    head.addRoundedRect(QRectF(-7, -8, 14, 5), 1.2, 1.2);
    fill(painter, head);
    widerPen(painter, 1.4);
    // Starts at the lower edge of the head, -8 + 5 = -3, so the two join without a gap.
    painter.drawLine(P(0, -3), P(0, 10.5));
    painter.restore();
}

void compass(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    QPainterPath needle;
    // A thin diamond symmetrical about (12, 12): its tips lie 4.5 from the centre on each axis and
    // its waist 1.3.
    needle.moveTo(16.5, 7.5);
    needle.lineTo(13.3, 13.3);
    needle.lineTo(7.5, 16.5);
    needle.lineTo(10.7, 10.7);
    needle.closeSubpath();
    fill(painter, needle);
}

void ellipsisCircle(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    for (double x : {7.8, 12.0, 16.2}) fillCircle(painter, P(x, 12), 1.35);
}

void folderSymbol(QPainter& painter) { folder(painter); }

void folderBadgePlus(QPainter& painter) {
    folder(painter);
    // The badge comes last because it erases the corner of the folder under it.
    badgePlus(painter);
}

void clock(QPainter& painter) { clockFace(painter); }

void clockArrowCirclepath(QPainter& painter) {
    // Runs counter-clockwise from -130 to 160 degrees, leaving 70 degrees open at the left. The
    // arrowhead lands at the upper end of that gap, about (3.1, 8.8).
    arcArrow(painter, P(12, 12), 9.5, -130, 290);
    polyline(painter, {P(12, 7.5), P(12, 12), P(15, 14)});
}

void clockBadgeCheckmark(QPainter& painter) {
    clockFace(painter);
    badgeCheckmark(painter);
}

void clockBadgeExclamation(QPainter& painter) {
    clockFace(painter);
    badgeExclamation(painter);
}

// Clockwise from -10 round to 60 degrees, which leaves the opening at the upper right with the
// arrowhead at its upper end. The centre is half a unit low to balance the head.
void arrowClockwise(QPainter& painter) { arcArrow(painter, P(12, 12.5), 8, -10, -290); }

void document(QPainter& painter) { page(painter); }

void documentFill(QPainter& painter) { filledPage(painter); }

void documentText(QPainter& painter) {
    page(painter);
    pageLines(painter);
}

void documentTextFill(QPainter& painter) {
    filledPage(painter);
    // The lines documentText() strokes are erased from the filled page here, at the same places.
    cut(painter, [&] { pageLines(painter); });
}

void documentBadgePlus(QPainter& painter) {
    page(painter);
    badgePlus(painter);
}

void documentBadgeClock(QPainter& painter) {
    page(painter);
    badgeClock(painter);
}

// Draws two lines of its own instead of pageLines(). The magnifier comes last, and its clearing
// also takes the right end of the lower line, from about x 10.2 on.
void documentTextMagnifier(QPainter& painter) {
    page(painter);
    painter.drawLine(P(8.5, 9), P(15.5, 9));
    painter.drawLine(P(8.5, 12.5), P(12, 12.5));
    badgeMagnifier(painter);
}

// Both pages are the same size, the front one 5.5 further left and 5 lower, so the back one shows
// along its top and right, fold included.
const QRectF backPage(9, 2, 11.5, 15);
const QRectF frontPage(3.5, 7, 11.5, 15);

void documentOnDocument(QPainter& painter) {
    page(painter, backPage, 3.5);
    // The fold is 3.5 instead of 4.5 because these pages are smaller.
    inFrontOf(painter, frontPage, [&] { page(painter, frontPage, 3.5); });
}

void documentOnDocumentFill(QPainter& painter) {
    page(painter, backPage, 3.5);
    // Only the front page is filled; the back one stays an outline, so the two remain apart.
    inFrontOf(painter, frontPage, [&] { filledPage(painter, frontPage, 3.5); });
}

void plusSquareOnSquare(QPainter& painter) {
    painter.drawRoundedRect(QRectF(8.5, 2.5, 13, 13), 2.5, 2.5);
    const QRectF front(2.5, 8.5, 13, 13);
    inFrontOf(painter, front, [&] {
        painter.drawRoundedRect(front, 2.5, 2.5);
        // The plus is centred on the front square, whose middle is (2.5 + 6.5, 8.5 + 6.5) = (9,
        // 15), with arms of 3.2.
        painter.drawLine(P(9, 11.8), P(9, 18.2));
        painter.drawLine(P(5.8, 15), P(12.2, 15));
    });
}

void externalDriveBadgePlus(QPainter& painter) {
    painter.drawRoundedRect(QRectF(2.5, 6.5, 19, 10.5), 2.5, 2.5);
    painter.drawLine(P(5.5, 11.75), P(10.5, 11.75));
    fillCircle(painter, P(17.5, 11.75), 1);
    badgePlus(painter);
}

void photoSymbol(QPainter& painter) { photo(painter, QRectF(2.5, 4.5, 19, 15)); }

void photoStack(QPainter& painter) {
    // Two edges of pictures behind the front one, shorter the further back they lie.
    painter.drawLine(P(6.5, 3.5), P(17.5, 3.5));
    painter.drawLine(P(4.5, 6.5), P(19.5, 6.5));
    photo(painter, QRectF(2.5, 9.5, 19, 12));
}

void photoOnRectangle(QPainter& painter) {
    painter.drawRoundedRect(QRectF(7, 3, 14.5, 12), 2, 2);
    const QRectF front(2.5, 8.5, 15, 12.5);
    inFrontOf(painter, front, [&] { photo(painter, front); });
}

void photoOnRectangleAngled(QPainter& painter) {
    painter.save();
    // The origin moves to the middle of the back frame, so the frame tilts about its own centre,
    // 10 degrees counter-clockwise.
    painter.translate(14, 9);
    painter.rotate(-10);
    painter.drawRoundedRect(QRectF(-7.5, -6, 15, 12), 2, 2);
    // Restored before the front picture, or that picture and the area cleared for it would be
    // tilted as well.
    painter.restore();
    const QRectF front(2.5, 9, 15, 12.5);
    inFrontOf(painter, front, [&] { photo(painter, front); });
}

void photoBadgePlus(QPainter& painter) {
    photo(painter, QRectF(2.5, 4.5, 19, 15));
    badgePlus(painter);
}

void photoBadgeExclamation(QPainter& painter) {
    photo(painter, QRectF(2.5, 4.5, 19, 15));
    badgeExclamation(painter);
}

void infoCircle(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    painter.drawLine(P(12, 10.5), P(12, 17));
    fillCircle(painter, P(12, 7.4), 1.2);
}

// Three linked nodes.
void network(QPainter& painter) {
    // The connecting lines end exactly on the edges of the boxes, at 7.5 and 16.5, so that none
    // runs through an outlined box.
    painter.drawLine(P(12, 7.5), P(12, 12));
    polyline(painter, {P(5.5, 16.5), P(5.5, 12), P(18.5, 12), P(18.5, 16.5)});
    painter.drawRoundedRect(QRectF(8.5, 2.5, 7, 5), 1.2, 1.2);
    painter.drawRoundedRect(QRectF(2.5, 16.5, 6, 5), 1.2, 1.2);
    painter.drawRoundedRect(QRectF(15.5, 16.5, 6, 5), 1.2, 1.2);
}

void lockShieldFill(QPainter& painter) {
    QPainterPath shield;
    shield.moveTo(12, 2);
    shield.lineTo(20, 5);
    shield.cubicTo(P(20, 13), P(17, 18.5), P(12, 22));
    // The left side mirrors the right one about x 12, so a change to one curve has to be made to
    // the other.
    shield.cubicTo(P(7, 18.5), P(4, 13), P(4, 5));
    shield.closeSubpath();
    fill(painter, shield);
    cut(painter, [&] {
        QPainterPath shackle;
        shackle.moveTo(9.8, 11.5);
        shackle.lineTo(9.8, 9.5);
        // The upper half of a circle 4.4 wide, from 180 degrees clockwise to 0. The box is centred
        // on y 9.5, where the straight legs end, so the arc meets them without a step.
        shackle.arcTo(QRectF(9.8, 7.3, 4.4, 4.4), 180, -180);
        shackle.lineTo(14.2, 11.5);
        painter.drawPath(shackle);
        // Erased like the shackle, since it is inside the cut; the black does not show.
        painter.fillRect(QRectF(8.5, 11.5, 7, 5.5), Qt::black);
    });
}

void key(QPainter& painter) {
    circle(painter, P(7, 12), 4.5);
    polyline(painter, {P(11.5, 12), P(21.5, 12)});
    polyline(painter, {P(18.5, 12), P(18.5, 16)});
    polyline(painter, {P(15.5, 12), P(15.5, 14.5)});
}

void cloud(QPainter& painter) {
    QPainterPath left, middle, right, base;
    left.addEllipse(QRectF(2.5, 10.5, 9, 8));
    middle.addEllipse(QRectF(6.5, 5, 10.5, 10.5));
    right.addEllipse(QRectF(12.5, 9.5, 9, 9));
    base.addRect(QRectF(7, 13, 10.5, 5.5));
    // The three ellipses and the rectangle are united first; stroked one by one, their edges would
    // cross inside the cloud. The rectangle fills the hollows between the ellipses at the base.
    painter.drawPath(left.united(middle).united(right).united(base).simplified());
}

void cloudFill(QPainter& painter) {
    QPainterPath left, middle, right, base;
    left.addEllipse(QRectF(2.5, 10.5, 9, 8));
    middle.addEllipse(QRectF(6.5, 5, 10.5, 10.5));
    right.addEllipse(QRectF(12.5, 9.5, 9, 9));
    base.addRect(QRectF(7, 13, 10.5, 5.5));
    // The same four shapes as in cloud(), so a change to one of the two has to be repeated in the
    // other.
    fill(painter, left.united(middle).united(right).united(base).simplified());
}

// A filled disc with a step number cut out of it: the steps of a sheet.
void oneCircleFill(QPainter& painter) {
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        widerPen(painter, 1.1);
        // The digit is a path of strokes, not text, so it does not depend on a font.
        polyline(painter, {P(9.5, 8.8), P(12.6, 6.8), P(12.6, 17.2)});
    });
}

void twoCircleFill(QPainter& painter) {
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        widerPen(painter, 1.1);
        QPainterPath two;
        // Starts at the left end of the hook, passes over the top, sweeps down to the lower left
        // and ends in the flat base.
        two.moveTo(8.8, 9.6);
        two.cubicTo(8.8, 5.8, 15.4, 5.8, 15.4, 9.6);
        two.cubicTo(15.4, 11.8, 12.5, 13.2, 8.8, 17.2);
        two.lineTo(15.6, 17.2);
        painter.drawPath(two);
    });
}

void gearshape(QPainter& painter) {
    constexpr int teeth = 8;
    QPolygonF outline;
    // Four corners to a tooth, 32 in all: two at radius 9.8 make its flat top and two at 7.6 the
    // floor beside it. The lines between them become the slanted flanks.
    for (int step = 0; step < teeth * 4; ++step) {
        const double angle = (step + 0.5) * 2 * M_PI / (teeth * 4);
        const double radius = step % 4 < 2 ? 9.8 : 7.6;
        outline << P(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
    }
    painter.drawPolygon(outline);
    circle(painter, P(12, 12), 3);
}

void arrowUpCircleFill(QPainter& painter) {
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        // Applies to the shaft and the head alike, so the arrow is one even cut through the disc.
        widerPen(painter, 1.25);
        painter.drawLine(P(12, 17), P(12, 7.5));
        polyline(painter, {P(7.5, 12), P(12, 7.5), P(16.5, 12)});
    });
}

void plus(QPainter& painter) {
    painter.drawLine(P(12, 4.5), P(12, 19.5));
    painter.drawLine(P(4.5, 12), P(19.5, 12));
}

void plusCircleFill(QPainter& painter) {
    fillCircle(painter, P(12, 12), 10);
    cut(painter, [&] {
        widerPen(painter, 1.25);
        painter.drawLine(P(12, 7), P(12, 17));
        painter.drawLine(P(7, 12), P(17, 12));
    });
}

void squareAndArrowDown(QPainter& painter) {
    // The box is left open at the top between x 8.5 and 15.5, where the arrow enters.
    polyline(painter, {P(8.5, 9.5), P(5, 9.5), P(5, 20.5), P(19, 20.5), P(19, 9.5), P(15.5, 9.5)});
    painter.drawLine(P(12, 3), P(12, 15));
    polyline(painter, {P(8.5, 11.5), P(12, 15), P(15.5, 11.5)});
}

void macWindowSymbol(QPainter& painter) { macWindow(painter); }

void macWindowBadgePlus(QPainter& painter) {
    macWindow(painter);
    badgePlus(painter);
}

void globe(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    // The narrow ellipse is as tall as the circle, touching it at top and bottom, and reads as a
    // meridian.
    painter.drawEllipse(QRectF(7.5, 2.5, 9, 19));
    painter.drawLine(P(2.5, 12), P(21.5, 12));
    // Shorter than the equator: 4.5 above the centre the circle is only about 8.4 wide to each
    // side, so 4 to 20 stays within it.
    painter.drawLine(P(4, 7.5), P(20, 7.5));
    painter.drawLine(P(4, 16.5), P(20, 16.5));
}

void chevronRight(QPainter& painter) { polyline(painter, {P(9, 4.5), P(16.5, 12), P(9, 19.5)}); }

void chevronUpDown(QPainter& painter) {
    polyline(painter, {P(7, 9.5), P(12, 4.5), P(17, 9.5)});
    polyline(painter, {P(7, 14.5), P(12, 19.5), P(17, 14.5)});
}

void codeBrackets(QPainter& painter) {
    polyline(painter, {P(8, 7), P(3, 12), P(8, 17)});
    polyline(painter, {P(16, 7), P(21, 12), P(16, 17)});
    painter.drawLine(P(14, 4.5), P(10, 19.5));
}

void rectangleGrid1x2(QPainter& painter) {
    painter.drawRoundedRect(QRectF(3, 3.5, 18, 7.5), 2, 2);
    painter.drawRoundedRect(QRectF(3, 13, 18, 7.5), 2, 2);
}

void rectangle3Group(QPainter& painter) {
    painter.drawRoundedRect(QRectF(2.5, 4, 8.5, 7), 1.8, 1.8);
    painter.drawRoundedRect(QRectF(13, 4, 8.5, 7), 1.8, 1.8);
    painter.drawRoundedRect(QRectF(2.5, 13, 19, 7), 1.8, 1.8);
}

void squareStack3DUp(QPainter& painter) {
    polygon(painter, {P(12, 3), P(20.5, 7.5), P(12, 12), P(3.5, 7.5)});
    // The lower layers show only their front edges, since the sheet above hides the rest. Each
    // lies 4 below the one before.
    polyline(painter, {P(3.5, 11.5), P(12, 16), P(20.5, 11.5)});
    polyline(painter, {P(3.5, 15.5), P(12, 20), P(20.5, 15.5)});
}

void letterA(QPainter& painter, double left, double right, double top, double bottom) {
    const double middle = (left + right) / 2;
    polyline(painter, {P(left, bottom), P(middle, top), P(right, bottom)});
    const double bar = top + (bottom - top) * 0.66;
    // The bar sits 66% of the way down, where the legs have spread to 66% of their width; the
    // inset is the remaining 34% of half the width. For a letter from 10 to 21.5 wide and 4.5 to
    // 19.5 high the bar is at 14.4, from about 12.4 to 19.1. The extra 0.4 keeps its ends within
    // the legs.
    const double inset = (right - left) * 0.5 * (1 - 0.66);
    painter.drawLine(P(left + inset + 0.4, bar), P(right - inset - 0.4, bar));
}

void textSize(QPainter& painter) {
    // Both letters stand on the same baseline, 19.5, and differ in height and width.
    letterA(painter, 2.5, 9.5, 10.5, 19.5);
    letterA(painter, 10, 21.5, 4.5, 19.5);
}

void booksVertical(QPainter& painter) {
    painter.drawRoundedRect(QRectF(2.5, 4, 4.5, 16), 1, 1);
    painter.drawRoundedRect(QRectF(7, 4, 4.5, 16), 1, 1);
    painter.save();
    // The origin is the third book's lower left corner and the book is drawn upwards from it, so
    // the turn of 14 degrees makes it lean to the right on its foot.
    painter.translate(13, 20);
    painter.rotate(14);
    painter.drawRoundedRect(QRectF(0, -16, 4.5, 16), 1, 1);
    painter.restore();
}

void newspaper(QPainter& painter) {
    painter.drawRoundedRect(QRectF(2.5, 4, 15.5, 16), 1.5, 1.5);
    // The edge of a further page, open on the side where it meets the front sheet at x 18.
    polyline(painter, {P(18, 8), P(21.5, 8), P(21.5, 18.5), P(20, 20), P(18, 20)});
    QPainterPath picture;
    picture.addRect(QRectF(5.5, 7, 5, 4));
    fill(painter, picture);
    painter.drawLine(P(13, 7.5), P(15, 7.5));
    painter.drawLine(P(13, 10.5), P(15, 10.5));
    painter.drawLine(P(5.5, 14), P(15, 14));
    painter.drawLine(P(5.5, 17), P(15, 17));
}

void trayOutline(QPainter& painter) {
    QPainterPath path;
    path.moveTo(3, 13);
    path.lineTo(6, 5);
    path.lineTo(18, 5);
    path.lineTo(21, 13);
    path.lineTo(21, 19.5);
    path.lineTo(3, 19.5);
    path.closeSubpath();
    painter.drawPath(path);
    // The lip of the tray, dipping in the middle; it starts and ends on the outline's corners at y
    // 13.
    polyline(painter, {P(3, 13), P(8, 13), P(9.5, 15.5), P(14.5, 15.5), P(16, 13), P(21, 13)});
}

void tray(QPainter& painter) { trayOutline(painter); }

void trayFull(QPainter& painter) {
    trayOutline(painter);
    // The papers lie between the tray's top at 5 and its lip at 13, the lower one wider as the
    // sides slope outwards.
    painter.drawLine(P(7.5, 7.8), P(16.5, 7.8));
    painter.drawLine(P(7, 10.5), P(17, 10.5));
}

void pencil(QPainter& painter) {
    polygon(painter, {P(4, 20), P(5, 15.5), P(15.5, 5), P(19, 8.5), P(8.5, 19)});
    // Parallel to the pencil's blunt end, setting off the eraser.
    painter.drawLine(P(13.5, 7), P(17, 10.5));
}

void trash(QPainter& painter) {
    painter.drawLine(P(4, 6.5), P(20, 6.5));
    polyline(painter, {P(9.5, 6.5), P(9.5, 3.5), P(14.5, 3.5), P(14.5, 6.5)});
    polyline(painter, {P(6, 6.5), P(7, 20.5), P(17, 20.5), P(18, 6.5)});
    painter.drawLine(P(10, 10), P(10, 17));
    painter.drawLine(P(14, 10), P(14, 17));
}

void magnifyingGlass(QPainter& painter) {
    circle(painter, P(10.5, 10.5), 6.5);
    // Not restored, so the handle has to stay the last stroke; anything drawn after it would be
    // thick as well.
    widerPen(painter, 1.3);
    painter.drawLine(P(15.3, 15.3), P(20.5, 20.5));
}

void filterCircle(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    // The three lines shorten from 10 to 6.6 to 3, each centred on x 12.
    painter.drawLine(P(7, 9), P(17, 9));
    painter.drawLine(P(8.7, 12), P(15.3, 12));
    painter.drawLine(P(10.5, 15), P(13.5, 15));
}

// `y` is the middle of the row: the tick reaches 2 above and 1.8 below it, in line with the row's
// stroke.
void smallCheck(QPainter& painter, double y) {
    polyline(painter, {P(2.8, y), P(4.6, y + 1.8), P(8, y - 2)});
}

void checklistLines(QPainter& painter) {
    // The same three heights as the ticks of the two checklists; they have to change together.
    for (double y : {6.5, 12.5, 18.5}) painter.drawLine(P(11, y), P(21, y));
}

void checklist(QPainter& painter) {
    smallCheck(painter, 6.5);
    smallCheck(painter, 12.5);
    // The open item: a box around y 18.5 where the other two rows have a tick.
    painter.drawRoundedRect(QRectF(3, 16.3, 4.5, 4.5), 1, 1);
    checklistLines(painter);
}

void checklistChecked(QPainter& painter) {
    for (double y : {6.5, 12.5, 18.5}) smallCheck(painter, y);
    checklistLines(painter);
}

void arrowUpRightSquare(QPainter& painter) {
    roundedSquare(painter);
    painter.drawLine(P(9, 15), P(15, 9));
    polyline(painter, {P(10.5, 9), P(15, 9), P(15, 13.5)});
}

void arrowUpForwardApp(QPainter& painter) {
    // Left open from (11, 4) round to (20, 13), so the arrow can leave through the upper right
    // corner.
    polyline(painter, {P(11, 4), P(7.5, 4), P(4, 7.5), P(4, 16.5), P(7.5, 20), P(16.5, 20), P(20, 16.5), P(20, 13)});
    painter.drawLine(P(12, 12), P(20.5, 3.5));
    polyline(painter, {P(14.5, 3.5), P(20.5, 3.5), P(20.5, 9.5)});
}

void squareAndPencil(QPainter& painter) {
    polyline(painter, {P(12, 4.5), P(4.5, 4.5), P(4.5, 19.5), P(19.5, 19.5), P(19.5, 12)});
    // The pencil lies in the opening of the square above it, its tip at (10, 14) inside the frame.
    polygon(painter, {P(10, 14), P(10.6, 11.4), P(18.5, 3.5), P(20.5, 5.5), P(12.6, 13.4)});
}

void app(QPainter& painter) { roundedSquare(painter, 4.5); }

void link(QPainter& painter) {
    painter.save();
    painter.translate(12, 12);
    // Both capsules are laid out flat along the x axis, overlapping by 3 in the middle, from -1.5
    // to 1.5. The turn then runs the chain from lower left to upper right.
    painter.rotate(-45);
    painter.drawRoundedRect(QRectF(-10, -3.3, 11.5, 6.6), 3.3, 3.3);
    painter.drawRoundedRect(QRectF(-1.5, -3.3, 11.5, 6.6), 3.3, 3.3);
    painter.restore();
}

void bold(QPainter& painter) {
    widerPen(painter, 1.35);
    QPainterPath path;
    path.moveTo(7, 4.5);
    path.lineTo(12.5, 4.5);
    path.cubicTo(17, 4.5, 17, 11.5, 12.5, 11.5);
    path.lineTo(7, 11.5);
    path.moveTo(7, 11.5);
    path.lineTo(13.5, 11.5);
    path.cubicTo(18.5, 11.5, 18.5, 19.5, 13.5, 19.5);
    path.lineTo(7, 19.5);
    path.closeSubpath();
    painter.drawPath(path);
}

void italic(QPainter& painter) {
    painter.drawLine(P(14, 4.5), P(10, 19.5));
    painter.drawLine(P(10.5, 4.5), P(17.5, 4.5));
    painter.drawLine(P(6.5, 19.5), P(13.5, 19.5));
}

void textQuote(QPainter& painter) {
    for (double x : {5.0, 13.5}) {
        fillCircle(painter, P(x + 1, 9.5), 2.7);
        QPainterPath tail;
        // The tail starts on the right edge of its dot, as x + 1 + 2.7 = x + 3.7, and curves down
        // to the left.
        tail.moveTo(x + 3.7, 9.5);
        tail.cubicTo(x + 3.7, 14, x + 1.5, 16.5, x - 1.5, 17.5);
        painter.drawPath(tail);
    }
}

void listBullet(QPainter& painter) {
    for (double y : {6.5, 12.0, 17.5}) {
        fillCircle(painter, P(4.5, y), 1.5);
        painter.drawLine(P(9, y), P(20.5, y));
    }
}

void textAlignLeft(QPainter& painter) {
    painter.drawLine(P(4, 6), P(20, 6));
    painter.drawLine(P(4, 10), P(15, 10));
    painter.drawLine(P(4, 14), P(20, 14));
    painter.drawLine(P(4, 18), P(13, 18));
}

void sparkle(QPainter& painter, P centre, double radius) {
    QPainterPath star;
    star.moveTo(centre.x(), centre.y() - radius);
    // With the centre as the control point each side bends inwards, which gives four thin points
    // instead of a diamond.
    star.quadTo(centre, P(centre.x() + radius, centre.y()));
    star.quadTo(centre, P(centre.x(), centre.y() + radius));
    star.quadTo(centre, P(centre.x() - radius, centre.y()));
    star.quadTo(centre, P(centre.x(), centre.y() - radius));
    fill(painter, star);
}

void sparklesRectangleStack(QPainter& painter) {
    painter.drawLine(P(5, 6.5), P(12, 6.5));
    painter.drawRoundedRect(QRectF(2.5, 9.5, 16, 11), 2, 2);
    sparkle(painter, P(18.5, 5), 4.5);
}

void lockFill(QPainter& painter) {
    QPainterPath shackle;
    shackle.moveTo(8, 10.5);
    shackle.lineTo(8, 7.5);
    // A half circle from (8, 7.5) over the top to (16, 7.5), the height at which the straight legs
    // end.
    shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
    shackle.lineTo(16, 10.5);
    painter.drawPath(shackle);
    QPainterPath body;
    body.addRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
    fill(painter, body);
}

void calendarBadgeClock(QPainter& painter) {
    painter.drawRoundedRect(QRectF(3, 4.5, 16.5, 15.5), 2.5, 2.5);
    painter.drawLine(P(3, 9), P(19.5, 9));
    painter.drawLine(P(7.5, 2.5), P(7.5, 6));
    painter.drawLine(P(15, 2.5), P(15, 6));
    // Drawn last: the badge erases the calendar's lower right corner before it fills its disc.
    badgeClock(painter);
}

void characterBubble(QPainter& painter) {
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(3, 3, 18, 13.5), 4.5, 4.5);
    QPainterPath tail;
    tail.moveTo(7, 15);
    tail.lineTo(6, 21);
    tail.lineTo(12, 16);
    tail.closeSubpath();
    // United, so that the outline runs round the tail instead of crossing where it joins the
    // bubble.
    painter.drawPath(bubble.united(tail).simplified());
    letterA(painter, 9, 15, 6.5, 13.5);
}

// --- Theme Studio ---

void chevronLeft(QPainter& painter) { polyline(painter, {P(15, 4.5), P(7.5, 12), P(15, 19.5)}); }

void xmark(QPainter& painter) {
    painter.drawLine(P(6, 6), P(18, 18));
    painter.drawLine(P(18, 6), P(6, 18));
}

// The mirror image of arrowClockwise(): from 190 round to 120 degrees, with the opening at the
// upper left.
void arrowCounterclockwise(QPainter& painter) { arcArrow(painter, P(12, 12.5), 8, 190, 290); }

void arrowUturnBackward(QPainter& painter) {
    QPainterPath path;
    path.moveTo(19, 20);
    path.lineTo(19, 13);
    path.cubicTo(19, 9.5, 16.5, 8, 13, 8);
    path.lineTo(5, 8);
    painter.drawPath(path);
    // The head's corner is the end point of the path, (5, 8).
    polyline(painter, {P(9, 4), P(5, 8), P(9, 12)});
}

void squareAndArrowUp(QPainter& painter) {
    polyline(painter, {P(8.5, 9.5), P(5, 9.5), P(5, 20.5), P(19, 20.5), P(19, 9.5), P(15.5, 9.5)});
    painter.drawLine(P(12, 3), P(12, 15));
    // The same box and shaft as squareAndArrowDown(); only the head moves, to the shaft's upper
    // end.
    polyline(painter, {P(8.5, 6.5), P(12, 3), P(15.5, 6.5)});
}

void squareGrid2x2(QPainter& painter) {
    // Squares of 7.5 starting at 3.5 and 13 leave a gap of 2 both ways.
    for (double x : {3.5, 13.0})
        for (double y : {3.5, 13.0}) painter.drawRoundedRect(QRectF(x, y, 7.5, 7.5), 1.8, 1.8);
}

void rectangleGrid2x2(QPainter& painter) {
    for (double x : {2.5, 13.0})
        for (double y : {5.0, 13.0}) painter.drawRoundedRect(QRectF(x, y, 8.5, 6), 1.5, 1.5);
}

void signature(QPainter& painter) {
    QPainterPath path;
    path.moveTo(3, 15);
    path.cubicTo(5, 6, 8, 4, 8.5, 8);
    path.cubicTo(9, 12, 6, 17, 9, 16);
    path.cubicTo(12, 15, 12, 10, 14, 12);
    path.cubicTo(15.5, 13.5, 17, 14, 21, 11);
    painter.drawPath(path);
    painter.drawLine(P(3, 20), P(21, 20));
}

void paintPalette(QPainter& painter) {
    QPainterPath path;
    path.moveTo(12, 3);
    path.cubicTo(6.5, 3, 3, 7, 3, 12);
    path.cubicTo(3, 17, 7, 21, 12, 21);
    path.cubicTo(14, 21, 14.5, 19.5, 13.5, 18);
    path.cubicTo(12.5, 16.5, 13.5, 15, 15.5, 15);
    path.lineTo(17.5, 15);
    path.cubicTo(19.5, 15, 21, 13.5, 21, 11.5);
    // Ends where the path began, so the outline closes by itself. The curves before it form the
    // notch at the lower right.
    path.cubicTo(21, 6.5, 17, 3, 12, 3);
    painter.drawPath(path);
    for (const P dot : {P(7.5, 10.5), P(10.5, 7), P(15, 7.5)}) fillCircle(painter, dot, 1.4);
}

void textFormat(QPainter& painter) {
    letterA(painter, 2.5, 13.5, 5, 19);
    painter.drawLine(P(4.6, 14.5), P(11.4, 14.5));
    // The bowl of a small a: its right edge, 17.5 + 3.3, lies on the stem at x 20.8.
    circle(painter, P(17.5, 15.5), 3.3);
    painter.drawLine(P(20.8, 12), P(20.8, 19));
}

void desktopComputer(QPainter& painter) {
    painter.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.8, 1.8);
    painter.drawLine(P(12, 16.5), P(12, 20));
    painter.drawLine(P(8, 20.5), P(16, 20.5));
}

void tabletDevice(QPainter& painter) {
    painter.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2.2, 2.2);
    painter.drawLine(P(10.5, 19), P(13.5, 19));
}

void phoneDevice(QPainter& painter) {
    painter.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2.2, 2.2);
    painter.drawLine(P(10.5, 5), P(13.5, 5));
}

void boltFill(QPainter& painter) {
    QPainterPath bolt;
    bolt.moveTo(13.5, 2.5);
    bolt.lineTo(5, 13.5);
    bolt.lineTo(11, 13.5);
    bolt.lineTo(10, 21.5);
    bolt.lineTo(19, 10);
    bolt.lineTo(13, 10);
    bolt.closeSubpath();
    fill(painter, bolt);
}

void circleFill(QPainter& painter) { fillCircle(painter, P(12, 12), 8); }

void documentRichText(QPainter& painter) {
    page(painter);
    painter.drawRect(QRectF(8, 7, 4, 4));
    painter.drawLine(P(13.5, 8), P(16, 8));
    painter.drawLine(P(13.5, 10.5), P(16, 10.5));
    painter.drawLine(P(8, 14), P(16, 14));
    painter.drawLine(P(8, 17), P(14, 17));
}

void rectangleThird(QPainter& painter, bool top) {
    const QRectF frame(2.5, 4, 19, 16);
    painter.drawRoundedRect(frame, 2.2, 2.2);
    QPainterPath band;
    // The band keeps 2 away from the frame, which spans 4 to 20: the upper one covers 6 to 10, the
    // lower one 14 to 18.
    band.addRoundedRect(top ? QRectF(4.5, 6, 15, 4) : QRectF(4.5, 14, 15, 4), 1, 1);
    fill(painter, band);
}

void rectangleTopThird(QPainter& painter) { rectangleThird(painter, true); }
void rectangleBottomThird(QPainter& painter) { rectangleThird(painter, false); }

void appDashed(QPainter& painter) {
    QPen pen = painter.pen();
    // Dash lengths count in pen widths, 2.5 on and 2 off, so they grow with the pen. The dashed
    // pen stays set on the painter afterwards.
    pen.setDashPattern({2.5, 2});
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 4.5, 4.5);
}

// The settings window's tabs and list rows.
void chevronUp(QPainter& painter) { polyline(painter, {P(4.5, 15.5), P(12, 8), P(19.5, 15.5)}); }

void chevronDown(QPainter& painter) { polyline(painter, {P(4.5, 8.5), P(12, 16), P(19.5, 8.5)}); }

void minusCircle(QPainter& painter) {
    circle(painter, P(12, 12), 9.5);
    painter.drawLine(P(7.5, 12), P(16.5, 12));
}

void arrowRight(QPainter& painter) {
    painter.drawLine(P(4, 12), P(20, 12));
    polyline(painter, {P(13.5, 5.5), P(20, 12), P(13.5, 18.5)});
}

void listBulletIndent(QPainter& painter) {
    fillCircle(painter, P(4.5, 6), 1.5);
    painter.drawLine(P(8.5, 6), P(20.5, 6));
    // The two lower rows start 5 further right than the first, while all the lines end at 20.5.
    for (double y : {12.0, 18.0}) {
        fillCircle(painter, P(9.5, y), 1.5);
        painter.drawLine(P(13.5, y), P(20.5, y));
    }
}

void globeBadgeChevronBackward(QPainter& painter) {
    // Smaller than globe() and moved to the upper left, which makes room for the chevron.
    circle(painter, P(11, 11), 8.5);
    painter.drawEllipse(QRectF(7, 2.5, 8, 17));
    painter.drawLine(P(2.5, 11), P(19.5, 11));
    // Only clears the space; the chevron is stroked into it without a disc of its own.
    cut(painter, [&] { fillCircle(painter, P(18, 18), 6); });
    polyline(painter, {P(19.5, 14.5), P(16, 18), P(19.5, 21.5)});
}

// A shield outline with an exclamation mark: a caution about trust.
void exclamationShield(QPainter& painter) {
    QPainterPath shield;
    shield.moveTo(12, 2.5);
    shield.lineTo(19.5, 5.3);
    shield.cubicTo(P(19.5, 13), P(16.8, 18.3), P(12, 21.5));
    // Mirrors the curve above about x 12, ending at the height where the right side began.
    shield.cubicTo(P(7.2, 18.3), P(4.5, 13), P(4.5, 5.3));
    shield.closeSubpath();
    painter.drawPath(shield);
    painter.drawLine(P(12, 7.5), P(12, 12.8));
    fillCircle(painter, P(12, 16.2), 1.2);
}

// Three sliders, each with its knob at another place.
void sliderHorizontal3(QPainter& painter) {
    const struct {
        double y, knob;
    } rows[] = {{6, 15}, {12, 8}, {18, 13}};
    for (const auto& row : rows) {
        // The track stops at the rim of the knob on both sides, since the knob is hollow and a
        // line through it would show. In the first row it runs from 3 to 12.8 and from 17.2 to 21.
        painter.drawLine(P(3, row.y), P(row.knob - 2.2, row.y));
        painter.drawLine(P(row.knob + 2.2, row.y), P(21, row.y));
        circle(painter, P(row.knob, row.y), 2.2);
    }
}

// A pair of braces: the left one's point faces left, the right one's right.
void curlyBraces(QPainter& painter) {
    // `side` mirrors one drawing. At -1 the brace stands on x 7.5, with its ends at 10 and its
    // point at 5; at 1 it stands on 16.5, with ends at 14 and its point at 19.
    for (const double side : {-1.0, 1.0}) {
        const double x = 12 + side * 4.5;
        QPainterPath brace;
        brace.moveTo(x - side * 2.5, 3.5);
        brace.cubicTo(P(x - side * 0.5, 3.5), P(x, 5), P(x, 7));
        brace.lineTo(x, 9.5);
        brace.cubicTo(P(x, 11), P(x + side * 1, 12), P(x + side * 2.5, 12));
        brace.cubicTo(P(x + side * 1, 12), P(x, 13), P(x, 14.5));
        brace.lineTo(x, 17);
        brace.cubicTo(P(x, 19), P(x - side * 0.5, 20.5), P(x - side * 2.5, 20.5));
        painter.drawPath(brace);
    }
}

// The publication overview's.
void docBadgeEllipsis(QPainter& painter) {
    // A smaller page than the default, set to the left, so that more of it remains beside the
    // dots.
    page(painter, QRectF(4, 2.5, 13, 17.5));
    // Has to come between the page and the dots: it erases the corner of the one to make room for
    // the other.
    cut(painter, [&] { fillCircle(painter, P(17.5, 18), 6.5); });
    for (double x : {13.8, 17.5, 21.2}) fillCircle(painter, P(x, 18), 1.3);
}

void eyeSlash(QPainter& painter) {
    QPainterPath eye;
    eye.moveTo(2, 12);
    eye.quadTo(12, 2.5, 22, 12);
    eye.quadTo(12, 21.5, 2, 12);
    painter.drawPath(eye);
    circle(painter, P(12, 12), 3.2);
    cut(painter, [&] {
        // The first line erases a band 2.6 pens wide, and the normal line drawn along its middle
        // leaves a clear strip of 0.8 pen widths on either side, so the slash stands apart from
        // the eye.
        widerPen(painter, 2.6);
        painter.drawLine(P(4, 3.5), P(20, 20.5));
    });
    painter.drawLine(P(4, 3.5), P(20, 20.5));
}

QPainterPath octagon(P centre, double radius) {
    QPainterPath path;
    for (int index = 0; index < 8; ++index) {
        // The half step turns the corners to 22.5, 67.5 degrees and so on, which puts flat sides
        // at the top, bottom, left and right.
        const double angle = (index + 0.5) * M_PI / 4;
        const P point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (index == 0) path.moveTo(point);
        else path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

void xmarkOctagonFill(QPainter& painter) {
    fill(painter, octagon(P(12, 12), 10.5));
    cut(painter, [&] {
        widerPen(painter, 1.2);
        painter.drawLine(P(8.3, 8.3), P(15.7, 15.7));
        painter.drawLine(P(15.7, 8.3), P(8.3, 15.7));
    });
}

void lockShield(QPainter& painter) {
    QPainterPath shield;
    shield.moveTo(12, 2);
    shield.lineTo(20, 5);
    shield.cubicTo(P(20, 13), P(17, 18.5), P(12, 22));
    shield.cubicTo(P(7, 18.5), P(4, 13), P(4, 5));
    shield.closeSubpath();
    // The same shield as in lockShieldFill(), stroked; the lock is painted into it rather than cut
    // out.
    painter.drawPath(shield);
    QPainterPath shackle;
    shackle.moveTo(9.8, 11.5);
    shackle.lineTo(9.8, 9.5);
    shackle.arcTo(QRectF(9.8, 7.3, 4.4, 4.4), 180, -180);
    shackle.lineTo(14.2, 11.5);
    painter.drawPath(shackle);
    // fillRect() needs its colour named, and the pen's makes the body match the shackle.
    painter.fillRect(QRectF(8.5, 11.5, 7, 5), painter.pen().color());
}

void checkmarkSeal(QPainter& painter) {
    const QPainterPath seal = sealOutline();
    painter.drawPath(seal);
    // The tick of checkmarkSealFill() at the same points, stroked with the pen unchanged.
    polyline(painter, {P(7.8, 12.2), P(10.7, 15), P(16.2, 9)});
}

// Pairs a symbol's name with its drawing. The names are string literals, which live as long as the
// program, so holding only a view of them is enough.
struct NamedGlyph {
    std::string_view symbol;
    SymbolGlyphs::Glyph glyph;
};

// The size is deduced from the entries, so adding a symbol takes a drawing above and one entry
// here. The order carries no meaning for the lookup, though with a repeated name the first entry
// would win. Two names may share a drawing, as both "textformat.size" ones do.
constexpr std::array glyphs{
    NamedGlyph{"app", app},
    NamedGlyph{"arrow.clockwise", arrowClockwise},
    NamedGlyph{"arrow.triangle.2.circlepath", arrowTriangleCirclepath},
    NamedGlyph{"arrow.up.circle.fill", arrowUpCircleFill},
    NamedGlyph{"arrow.up.forward.app", arrowUpForwardApp},
    NamedGlyph{"arrow.up.right.square", arrowUpRightSquare},
    NamedGlyph{"bold", bold},
    NamedGlyph{"books.vertical", booksVertical},
    NamedGlyph{"calendar.badge.clock", calendarBadgeClock},
    NamedGlyph{"character.bubble", characterBubble},
    NamedGlyph{"checklist", checklist},
    NamedGlyph{"checklist.checked", checklistChecked},
    NamedGlyph{"checkmark", checkmark},
    NamedGlyph{"checkmark.circle", checkmarkCircle},
    NamedGlyph{"checkmark.circle.fill", checkmarkCircleFill},
    NamedGlyph{"checkmark.seal.fill", checkmarkSealFill},
    NamedGlyph{"chevron.left.forwardslash.chevron.right", codeBrackets},
    NamedGlyph{"chevron.right", chevronRight},
    NamedGlyph{"chevron.up.chevron.down", chevronUpDown},
    NamedGlyph{"clock", clock},
    NamedGlyph{"clock.arrow.circlepath", clockArrowCirclepath},
    NamedGlyph{"clock.badge.checkmark", clockBadgeCheckmark},
    NamedGlyph{"clock.badge.exclamationmark", clockBadgeExclamation},
    NamedGlyph{"cloud", cloud},
    NamedGlyph{"doc", document},
    NamedGlyph{"doc.badge.clock", documentBadgeClock},
    NamedGlyph{"doc.badge.plus", documentBadgePlus},
    NamedGlyph{"doc.fill", documentFill},
    NamedGlyph{"doc.on.doc", documentOnDocument},
    NamedGlyph{"doc.on.doc.fill", documentOnDocumentFill},
    NamedGlyph{"doc.text", documentText},
    NamedGlyph{"doc.text.fill", documentTextFill},
    NamedGlyph{"doc.text.magnifyingglass", documentTextMagnifier},
    NamedGlyph{"ellipsis.circle", ellipsisCircle},
    NamedGlyph{"exclamationmark.circle.fill", exclamationCircleFill},
    NamedGlyph{"exclamationmark.triangle", exclamationTriangle},
    NamedGlyph{"exclamationmark.triangle.fill", exclamationTriangleFill},
    NamedGlyph{"externaldrive.badge.plus", externalDriveBadgePlus},
    NamedGlyph{"folder", folderSymbol},
    NamedGlyph{"folder.badge.plus", folderBadgePlus},
    NamedGlyph{"gearshape", gearshape},
    NamedGlyph{"globe", globe},
    NamedGlyph{"hammer", hammer},
    NamedGlyph{"info.circle", infoCircle},
    NamedGlyph{"italic", italic},
    NamedGlyph{"key", key},
    NamedGlyph{"line.3.horizontal.decrease.circle", filterCircle},
    NamedGlyph{"link", link},
    NamedGlyph{"list.bullet", listBullet},
    NamedGlyph{"lock.fill", lockFill},
    NamedGlyph{"lock.shield.fill", lockShieldFill},
    NamedGlyph{"macwindow", macWindowSymbol},
    NamedGlyph{"macwindow.badge.plus", macWindowBadgePlus},
    NamedGlyph{"magnifyingglass", magnifyingGlass},
    NamedGlyph{"network", network},
    NamedGlyph{"newspaper", newspaper},
    NamedGlyph{"paintbrush", paintbrush},
    NamedGlyph{"pencil", pencil},
    NamedGlyph{"photo", photoSymbol},
    NamedGlyph{"photo.badge.exclamationmark", photoBadgeExclamation},
    NamedGlyph{"photo.badge.plus", photoBadgePlus},
    NamedGlyph{"photo.on.rectangle", photoOnRectangle},
    NamedGlyph{"photo.on.rectangle.angled", photoOnRectangleAngled},
    NamedGlyph{"photo.stack", photoStack},
    NamedGlyph{"plus", plus},
    NamedGlyph{"plus.circle.fill", plusCircleFill},
    NamedGlyph{"plus.square.on.square", plusSquareOnSquare},
    NamedGlyph{"rectangle.3.group", rectangle3Group},
    NamedGlyph{"rectangle.grid.1x2", rectangleGrid1x2},
    NamedGlyph{"safari", compass},
    NamedGlyph{"sparkles.rectangle.stack", sparklesRectangleStack},
    NamedGlyph{"square.and.arrow.down", squareAndArrowDown},
    NamedGlyph{"square.and.pencil", squareAndPencil},
    NamedGlyph{"square.stack.3d.up", squareStack3DUp},
    NamedGlyph{"text.alignleft", textAlignLeft},
    NamedGlyph{"text.quote", textQuote},
    NamedGlyph{"textformat.size", textSize},
    NamedGlyph{"textformat.size.larger", textSize},
    NamedGlyph{"tray", tray},
    NamedGlyph{"tray.full", trayFull},
    NamedGlyph{"trash", trash},
    NamedGlyph{"app.dashed", appDashed},
    NamedGlyph{"arrow.counterclockwise", arrowCounterclockwise},
    NamedGlyph{"arrow.uturn.backward", arrowUturnBackward},
    NamedGlyph{"bolt.fill", boltFill},
    NamedGlyph{"chevron.left", chevronLeft},
    NamedGlyph{"circle.fill", circleFill},
    NamedGlyph{"desktopcomputer", desktopComputer},
    NamedGlyph{"doc.richtext", documentRichText},
    NamedGlyph{"ipad", tabletDevice},
    NamedGlyph{"iphone", phoneDevice},
    NamedGlyph{"paintpalette", paintPalette},
    NamedGlyph{"rectangle.bottomthird.inset.filled", rectangleBottomThird},
    NamedGlyph{"rectangle.grid.2x2", rectangleGrid2x2},
    NamedGlyph{"rectangle.topthird.inset.filled", rectangleTopThird},
    NamedGlyph{"signature", signature},
    NamedGlyph{"square.and.arrow.up", squareAndArrowUp},
    NamedGlyph{"square.grid.2x2", squareGrid2x2},
    NamedGlyph{"textformat", textFormat},
    NamedGlyph{"xmark", xmark},
    // The settings window's.
    NamedGlyph{"arrow.right", arrowRight},
    NamedGlyph{"chevron.down", chevronDown},
    NamedGlyph{"chevron.up", chevronUp},
    NamedGlyph{"globe.badge.chevron.backward", globeBadgeChevronBackward},
    NamedGlyph{"list.bullet.indent", listBulletIndent},
    NamedGlyph{"minus.circle", minusCircle},
    NamedGlyph{"xmark.circle.fill", xmarkCircleFill},
    NamedGlyph{"exclamationmark.shield", exclamationShield},
    NamedGlyph{"slider.horizontal.3", sliderHorizontal3},
    NamedGlyph{"curlybraces", curlyBraces},
    // The Cloudflare connection sheet's.
    NamedGlyph{"cloud.fill", cloudFill},
    NamedGlyph{"1.circle.fill", oneCircleFill},
    NamedGlyph{"2.circle.fill", twoCircleFill},
    // The publication overview's.
    NamedGlyph{"checkmark.seal", checkmarkSeal},
    NamedGlyph{"doc.badge.ellipsis", docBadgeEllipsis},
    NamedGlyph{"eye.slash", eyeSlash},
    NamedGlyph{"lock.shield", lockShield},
    NamedGlyph{"xmark.octagon.fill", xmarkOctagonFill},
};

}  // namespace

// Compares whole names one entry after another, so "doc" does not find "doc.fill". An unknown name
// gives nullptr, which has to be checked before the result is called.
SymbolGlyphs::Glyph SymbolGlyphs::glyph(std::string_view symbol) {
    for (const NamedGlyph& entry : glyphs) {
        if (entry.symbol == symbol) return entry.glyph;
    }
    return nullptr;
}

}  // namespace loomwright
