// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/icon_set.h"

#include <QColor>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

namespace quellix::ui {
namespace {

// Every picture is drawn on a grid of 16 x 16 units; a unit is one pixel in the image list.
// Outlines are one unit wide and run along half units, so they stay sharp at 16 pixels.

// The palette, shared by every picture.
const QColor kInk(0x2b, 0x3a, 0x55);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kPaperShade(0xdd, 0xe5, 0xf0);
// A colour and its Dark partner mostly serve together, the first as the fill and the second as the
// edge.
const QColor kBlue(0x2f, 0x6f, 0xd0);
const QColor kBlueDark(0x1d, 0x4a, 0x96);
const QColor kBlueLight(0x9c, 0xc2, 0xf2);
const QColor kGreen(0x2e, 0xa0, 0x4f);
const QColor kGreenDark(0x1c, 0x6e, 0x35);
const QColor kRed(0xd8, 0x3b, 0x3b);
const QColor kRedDark(0x92, 0x20, 0x20);
const QColor kAmber(0xf5, 0xaa, 0x1c);
const QColor kAmberDark(0xa8, 0x6a, 0x00);
const QColor kGray(0x7d, 0x88, 0x9c);
const QColor kGrayLight(0xc9, 0xd0, 0xdb);
const QColor kWood(0xb9, 0x7a, 0x45);
const QColor kWoodDark(0x6e, 0x43, 0x1f);

QPen outline(const QColor& colour, double width = 1.0)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Sets both pen and brush and leaves them set, as the other helpers do. Code that draws directly
// after a helper must choose its own pen and brush or knowingly go on with these.
void fillShape(QPainter& p, const QPainterPath& path, const QColor& fill, const QColor& edge)
{
    p.setPen(outline(edge));
    p.setBrush(fill);
    p.drawPath(path);
}

void fillPolygon(QPainter& p, const QPolygonF& polygon, const QColor& fill, const QColor& edge)
{
    p.setPen(outline(edge));
    p.setBrush(fill);
    p.drawPolygon(polygon);
}

// The edge straddles the radius and adds half a unit: radius 7 about (8, 8) covers 0.5 to 15.5.
void fillCircle(QPainter& p, QPointF centre, double radius, const QColor& fill, const QColor& edge)
{
    p.setPen(outline(edge));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
}

void dot(QPainter& p, QPointF centre, double radius, const QColor& colour)
{
    // With no pen the dot is exactly as large as its radius, unlike fillCircle.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

void stroke(QPainter& p, const QPainterPath& path, const QColor& colour, double width)
{
    p.setPen(outline(colour, width));
    // drawPath would fill even an open path with whatever brush was last set, so the brush is
    // cleared.
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void line(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width = 1.0)
{
    p.setPen(outline(colour, width));
    p.drawLine(from, to);
}

// A point on a circle, at an angle in degrees counted anticlockwise from three o'clock.
QPointF onCircle(QPointF centre, double radius, double degrees)
{
    // The sine is negated because y grows downwards in the picture. About (8, 8) with radius 7.3,
    // 90 degrees gives (8, 0.7), the top.
    const double a = degrees * std::numbers::pi / 180.0;
    return centre + QPointF(radius * std::cos(a), -radius * std::sin(a));
}

// An arc with an arrowhead at its end; a negative sweep runs clockwise.
void arcArrow(QPainter& p, QPointF centre, double radius, double startDegrees, double sweepDegrees,
              const QColor& colour, double width, double head)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    // Moving to the start of the arc first keeps arcTo from drawing a line there from the origin.
    arc.arcMoveTo(box, startDegrees);
    arc.arcTo(box, startDegrees, sweepDegrees);
    // A flat cap ends the stroke right at the end angle. A round one would reach past it, into the
    // arrowhead.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);

    const double endDegrees = startDegrees + sweepDegrees;
    const double a = endDegrees * std::numbers::pi / 180.0;
    const double turn = sweepDegrees < 0 ? -1.0 : 1.0;
    // The direction of travel at the end of the arc, one unit long. At 0 degrees an anticlockwise
    // sweep gives (0, -1), straight up; a clockwise one turns it round. `across` is at right
    // angles to it.
    const QPointF along(-std::sin(a) * turn, -std::cos(a) * turn);
    const QPointF across(-along.y(), along.x());
    const QPointF end = onCircle(centre, radius, endDegrees);
    // The nose lies `head` units beyond the end of the arc, and the two base corners `head` units
    // to either side. The base is set 0.2 units back so that it overlaps the stroke and leaves no
    // gap.
    const QPolygonF tip{end + along * head, end + across * head - along * 0.2, end - across * head - along * 0.2};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tip);
}

// A question mark drawn as strokes, `height` units high, centred on `centre`.
void questionMark(QPainter& p, QPointF centre, double height, const QColor& colour, double width)
{
    // All distances are tenths of the height, so the sign keeps its shape at any size. The stroke
    // width does not scale with it and is the caller's choice.
    const double u = height / 10.0;
    const QPointF c = centre + QPointF(0, -2.0 * u);
    const QRectF hook(c.x() - 2.6 * u, c.y() - 2.6 * u, 5.2 * u, 5.2 * u);
    QPainterPath path;
    path.arcMoveTo(hook, 165);
    // Starts at the left of the hook and runs clockwise over the top to -70 degrees, just right of
    // its lowest point. The line that follows bends from there into the stem.
    path.arcTo(hook, 165, -235);
    path.lineTo(centre.x(), centre.y() + 1.7 * u);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    dot(p, centre + QPointF(0, 4.3 * u), width * 0.62, colour);
}

// A closed envelope filling `box` (its outer edges).
void envelope(QPainter& p, const QRectF& box)
{
    // Half a unit inwards on each side, so that the one-unit outline ends at the box. A box from 1
    // to 15 gives a line centred on 1.5 and 14.5, which fills whole pixels at 16 pixels.
    const QRectF body = box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(outline(kInk));
    p.setBrush(kPaper);
    p.drawRect(body);
    // The flap is left open at the top: its fill closes by itself, while the pen draws just the
    // two slanting sides, the top edge being there from the rectangle. Its tip is 62% of the way
    // down.
    QPainterPath flap;
    flap.moveTo(body.topLeft());
    flap.lineTo(body.center().x(), body.top() + body.height() * 0.62);
    flap.lineTo(body.topRight());
    p.setBrush(kPaperShade);
    p.drawPath(flap);
}

// A round badge with a white plus, for "add" pictures.
void plusBadge(QPainter& p, QPointF centre, double radius)
{
    fillCircle(p, centre, radius, kGreen, kGreenDark);
    // For a radius of 4 the arm is 2.2 units, and the round cap adds 0.8, so the plus ends 3 units
    // from the centre, inside the badge.
    const double arm = radius * 0.55;
    line(p, centre - QPointF(arm, 0), centre + QPointF(arm, 0), kPaper, 1.6);
    line(p, centre - QPointF(0, arm), centre + QPointF(0, arm), kPaper, 1.6);
}

// A shield whose top edge spans `box`.
QPainterPath shieldPath(const QRectF& box)
{
    QPainterPath path;
    const double midX = box.center().x();
    // Runs clockwise from the middle of the top edge: right shoulder, straight side, tip, then the
    // same points mirrored on the left. In a box 14.5 high with its top at 1, the shoulders lie at
    // 2.74, the sides end at 7.525 and the tip is at 15.5.
    path.moveTo(midX, box.top());
    path.cubicTo(midX + box.width() * 0.25, box.top() + box.height() * 0.12, box.right(),
                 box.top() + box.height() * 0.12, box.right(), box.top() + box.height() * 0.12);
    path.lineTo(box.right(), box.top() + box.height() * 0.45);
    path.cubicTo(box.right(), box.top() + box.height() * 0.75, midX + box.width() * 0.2,
                 box.bottom() - box.height() * 0.05, midX, box.bottom());
    path.cubicTo(midX - box.width() * 0.2, box.bottom() - box.height() * 0.05, box.left(),
                 box.top() + box.height() * 0.75, box.left(), box.top() + box.height() * 0.45);
    path.lineTo(box.left(), box.top() + box.height() * 0.12);
    path.cubicTo(box.left(), box.top() + box.height() * 0.12, midX - box.width() * 0.25,
                 box.top() + box.height() * 0.12, midX, box.top());
    path.closeSubpath();
    return path;
}

// A head and shoulders.
void person(QPainter& p, QPointF head, double size, const QColor& fill, const QColor& edge)
{
    QPainterPath body;
    const double w = size * 0.95;
    // This is the height of the curve's control points, which the curve does not reach. Its
    // highest point lies 0.85 sizes below the head's centre: for size 6 and a head at y = 5, that
    // is 10.1, while the head's circle ends at 7.7.
    const double top = head.y() + size * 0.55;
    body.moveTo(head.x() - w, head.y() + size * 1.75);
    body.cubicTo(head.x() - w, top, head.x() + w, top, head.x() + w, head.y() + size * 1.75);
    body.closeSubpath();
    fillShape(p, body, fill, edge);
    fillCircle(p, head, size * 0.45, fill, edge);
}

// An arrow pointing right, from x = left to x = right, centred on y.
QPolygonF rightArrow(double left, double right, double y, double shaft, double head)
{
    // `shaft` and `head` are half heights, and `head` is also the length of the point, so its
    // sides slope at 45 degrees. With 1.5, 14.5, 8, 2.5 and 6 the neck is at 8.5, the shaft runs
    // from 5.5 to 10.5 and the point from 2 to 14.
    const double neck = right - head;
    return QPolygonF{QPointF(left, y - shaft), QPointF(neck, y - shaft), QPointF(neck, y - head), QPointF(right, y),
                     QPointF(neck, y + head),  QPointF(neck, y + shaft), QPointF(left, y + shaft)};
}

QPolygonF mirrored(const QPolygonF& polygon)
{
    QPolygonF result;
    // Reflects about the middle of the 16-unit grid, so 1.5 becomes 14.5. A polygon drawn in other
    // units would land in the wrong place.
    for (const QPointF& point : polygon)
        result << QPointF(16.0 - point.x(), point.y());
    return result;
}

// --- the image list ---

// 0: a letter.
void drawLetter(QPainter& p)
{
    envelope(p, QRectF(1, 3, 14, 10));
}

// 1: "Run", spam struck from the page: a letter with a lightning bolt.
void drawRun(QPainter& p)
{
    // The letter keeps to the lower left to leave room for the bolt, which is drawn after it and
    // covers part of it.
    envelope(p, QRectF(0, 5, 12, 9));
    const QPolygonF bolt{QPointF(11.5, 0.5), QPointF(6.5, 8.0),  QPointF(9.5, 8.0), QPointF(7.5, 15.5),
                         QPointF(14.5, 6.0), QPointF(11.0, 6.0), QPointF(14.0, 0.5)};
    fillPolygon(p, bolt, kAmber, kAmberDark);
}

// 2: "Get info": an "i" in a blue disc.
void drawInfo(QPainter& p)
{
    fillCircle(p, QPointF(8, 8), 7.0, kBlue, kBlueDark);
    dot(p, QPointF(8, 4.6), 1.3, kPaper);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    // The stem spans 6.9 to 9.1, centred on x = 8 under the dot.
    p.drawRoundedRect(QRectF(6.9, 6.8, 2.2, 5.8), 0.6, 0.6);
}

// 3: a waste bin.
void drawBin(QPainter& p)
{
    const QPolygonF body{QPointF(3.5, 5.5), QPointF(12.5, 5.5), QPointF(11.5, 14.5), QPointF(4.5, 14.5)};
    fillPolygon(p, body, kGrayLight, kInk);
    line(p, QPointF(6.5, 7.5), QPointF(6.8, 12.5), kGray);
    line(p, QPointF(9.5, 7.5), QPointF(9.2, 12.5), kGray);
    p.setPen(outline(kInk));
    p.setBrush(kGray);
    // The lid ends at y = 5.5, where the body begins, and the handle ends at 3.5, where the lid
    // begins, so the outlines fall on one another instead of doubling.
    p.drawRect(QRectF(2.5, 3.5, 11, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6.5, 1.5, 3, 2));
}

// 4: "Back".
void drawBack(QPainter& p)
{
    // The same arrow as "Forward", mirrored; a change to one must be made to the other to keep
    // them a pair.
    fillPolygon(p, mirrored(rightArrow(1.5, 14.5, 8, 2.5, 6)), kBlue, kBlueDark);
}

// 5: "Forward".
void drawForward(QPainter& p)
{
    fillPolygon(p, rightArrow(1.5, 14.5, 8, 2.5, 6), kBlue, kBlueDark);
}

// 6: "Yahoo", the webmail's home: a house.
void drawHome(QPainter& p)
{
    p.setPen(outline(kInk));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    p.setBrush(kBlue);
    p.drawRect(QRectF(7.0, 10.5, 2.5, 4));
    const QPolygonF roof{QPointF(1, 8.5), QPointF(8, 1.5), QPointF(15, 8.5)};
    // Drawn last, because the roof reaches down to 8.5 and hides the top edge of the wall at 7.5.
    fillPolygon(p, roof, kRed, kRedDark);
}

// 7: "Stop": a red octagon with a white cross.
void drawStop(QPainter& p)
{
    QPolygonF octagon;
    // The corners start at 22.5 degrees so that the octagon rests on a flat side: the corners at
    // 67.5 and 112.5 degrees make a level top edge.
    for (int i = 0; i < 8; ++i)
        octagon << onCircle(QPointF(8, 8), 7.3, 22.5 + 45.0 * i);
    fillPolygon(p, octagon, kRed, kRedDark);
    line(p, QPointF(5.3, 5.3), QPointF(10.7, 10.7), kPaper, 2.0);
    line(p, QPointF(10.7, 5.3), QPointF(5.3, 10.7), kPaper, 2.0);
}

// 8: "Start Chk": a loop with a play sign.
void drawLoopStart(QPainter& p)
{
    // The arc runs anticlockwise from 100 to 390 degrees, which is 30, and leaves a gap of 70
    // degrees at the upper right for the arrowhead.
    arcArrow(p, QPointF(8, 8), 5.8, 100, 290, kGreen, 2.0, 2.6);
    const QPolygonF play{QPointF(6.3, 5.3), QPointF(11.0, 8.0), QPointF(6.3, 10.7)};
    p.setPen(outline(kGreenDark));
    p.setBrush(kGreen);
    p.drawPolygon(play);
}

// 9: "Exit": the power sign.
void drawPower(QPainter& p)
{
    const QRectF ring(2.2, 2.7, 11.6, 11.6);
    QPainterPath around;
    around.arcMoveTo(ring, 120);
    // From 120 degrees round to 420, which is 60, so a gap of 60 degrees stays open at the top,
    // where the upright bar goes through.
    around.arcTo(ring, 120, 300);
    stroke(p, around, kRed, 2.2);
    line(p, QPointF(8, 1.3), QPointF(8, 7.8), kRed, 2.2);
}

// 10: "Tools": a spanner.
void drawSpanner(QPainter& p)
{
    QPainterPath head;
    head.addEllipse(QPointF(10.5, 5.5), 4.3, 4.3);
    QPainterPath jaw;
    // The slot to be cut from the head, drawn upright about the origin and put in place by the
    // transform below. It reaches well past the head's rim so that the cut is open at the outer
    // end.
    jaw.addRect(QRectF(-1.6, -6, 3.2, 6));
    QTransform place;
    // The calls act on the points in reverse order: the slot is moved up by 1.2, turned 45 degrees
    // clockwise, then carried to the centre of the head. The jaw therefore opens to the upper
    // right and stops 1.2 units short of the centre.
    place.translate(10.5, 5.5);
    place.rotate(45);
    place.translate(0, -1.2);
    head = head.subtracted(place.map(jaw));
    QPainterPath handle;
    QTransform shaft;
    shaft.translate(10.5, 5.5);
    shaft.rotate(45);
    QPainterPath bar;
    // Upright below the origin, the bar turns to the lower left under the same rotation, opposite
    // the jaw. It begins 1 unit from the centre, well inside the head's radius of 4.3.
    bar.addRoundedRect(QRectF(-1.8, 1.0, 3.6, 10.0), 1.8, 1.8);
    handle = shaft.map(bar);
    // Uniting the two shapes gives a single outline; drawn one by one, they would show an edge
    // where the handle enters the head.
    fillShape(p, head.united(handle), kGrayLight, kInk);
}

// 11: "Stop Chk": the loop at rest, with a stop square.
void drawLoopStop(QPainter& p)
{
    // The same arc as in "Start Chk", in grey. Keep the numbers of both alike, so that the two
    // pictures differ only in colour and centre sign.
    arcArrow(p, QPointF(8, 8), 5.8, 100, 290, kGray, 2.0, 2.6);
    p.setPen(outline(kRedDark));
    p.setBrush(kRed);
    p.drawRect(QRectF(5.5, 5.5, 5, 5));
}

// 12: "Refresh": two arrows chasing each other.
void drawRefresh(QPainter& p)
{
    // The first arc runs clockwise from 200 to 50 degrees, the second from 20 to -130, half a turn
    // on. Each of the two gaps is 30 degrees, about 2.9 units along the ring, just enough for a
    // head 2.6 units long.
    arcArrow(p, QPointF(8, 8), 5.5, 200, -150, kBlue, 2.0, 2.6);
    arcArrow(p, QPointF(8, 8), 5.5, 20, -150, kBlue, 2.0, 2.6);
}

// 13: "Help": a question mark in a ring.
void drawHelp(QPainter& p)
{
    fillCircle(p, QPointF(8, 8), 6.8, kPaper, kBlue);
    p.setPen(outline(kBlue, 1.4));
    // The heavier ring goes over the disc's thin edge; without clearing the brush it would be
    // filled as well.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
    questionMark(p, QPointF(8, 8.2), 10.0, kBlueDark, 2.0);
}

// 14: a ticked box.
void drawTicked(QPainter& p)
{
    p.setPen(outline(kInk));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(1.5, 3.5, 11, 11), 1.5, 1.5);
    QPainterPath tick;
    tick.moveTo(4, 8.5);
    tick.lineTo(7, 11.5);
    // The tick runs out past the box, whose right edge is at 12.5 and top at 3.5.
    tick.lineTo(14.5, 2);
    stroke(p, tick, kGreen, 2.2);
}

// 15: "About": a star.
void drawStar(QPainter& p)
{
    QPolygonF star;
    // Ten corners, 36 degrees apart, lie by turns on the outer and the inner circle, beginning
    // with a point straight up. The centre sits at 8.6 because the lower points reach less far:
    // the star then spans about 1.2 to 14.6.
    for (int i = 0; i < 10; ++i)
        star << onCircle(QPointF(8, 8.6), i % 2 == 0 ? 7.4 : 3.1, 90.0 + 36.0 * i);
    fillPolygon(p, star, kAmber, kAmberDark);
}

// 16: a shield.
void drawShield(QPainter& p)
{
    const QPainterPath shield = shieldPath(QRectF(2.5, 1.0, 11, 14.5));
    fillShape(p, shield, kBlue, kBlueDark);
    QPainterPath half;
    // Cuts the smaller shield at the middle line, x = 8, so that only its right half is painted
    // light. Both shield boxes are centred there, and moving one alone would put the highlight off
    // centre.
    half.addRect(QRectF(8, 0, 8, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlueLight);
    p.drawPath(shieldPath(QRectF(3.5, 2.2, 9, 12.3)).intersected(half));
}

// 17: a list.
void drawList(QPainter& p)
{
    for (int row = 0; row < 4; ++row) {
        // The rows start at 2.5, 6.1, 9.7 and 13.3, so the last square ends at 15.3, within the
        // grid. The line beside a square runs one unit lower, through its middle.
        const double y = 2.5 + 3.6 * row;
        p.setPen(outline(kBlueDark));
        p.setBrush(kBlue);
        p.drawRect(QRectF(1.5, y, 2, 2));
        line(p, QPointF(6, y + 1), QPointF(row % 2 == 0 ? 14.5 : 12.5, y + 1), kInk, 1.3);
    }
}

// The outline of an eye, for "Show" and "Hide".
QPainterPath eyePath()
{
    QPainterPath path;
    path.moveTo(0.8, 8);
    // A quadratic curve goes only halfway to its control point: from 8 towards -0.5 the lid peaks
    // at 3.75, and the lower one reaches 12.25. That leaves room for the iris, which spans 4.8 to
    // 11.2.
    path.quadTo(8, -0.5, 15.2, 8);
    path.quadTo(8, 16.5, 0.8, 8);
    path.closeSubpath();
    return path;
}

// 18: "Show": an open eye.
void drawShow(QPainter& p)
{
    fillShape(p, eyePath(), kPaper, kInk);
    fillCircle(p, QPointF(8, 8), 3.2, kBlue, kBlueDark);
    dot(p, QPointF(8, 8), 1.4, kInk);
    // The glint comes last, as it lies on both iris and pupil.
    dot(p, QPointF(9.2, 6.8), 0.7, kPaper);
}

// 19: "Hide": a closed eye.
void drawHide(QPainter& p)
{
    QPainterPath lid;
    lid.moveTo(1.5, 6.0);
    // The lid's lowest point is 9.5, halfway between 6 and 13. The lashes start just under it, and
    // their round caps overlap its stroke, so no gap shows.
    lid.quadTo(8, 13.0, 14.5, 6.0);
    stroke(p, lid, kInk, 2.0);
    line(p, QPointF(8, 10.5), QPointF(8, 14.0), kInk, 2.0);
    line(p, QPointF(4.2, 9.2), QPointF(2.6, 12.2), kInk, 1.8);
    line(p, QPointF(11.8, 9.2), QPointF(13.4, 12.2), kInk, 1.8);
}

// 20: "Log file": a written page.
void drawLog(QPainter& p)
{
    const QPolygonF page{QPointF(2.5, 0.5), QPointF(10.0, 0.5), QPointF(13.5, 4.0), QPointF(13.5, 15.5),
                         QPointF(2.5, 15.5)};
    fillPolygon(p, page, kPaper, kInk);
    // Fills the corner that the page's polygon leaves out, between x = 10 and 13.5, so the fold
    // looks turned over.
    const QPolygonF fold{QPointF(10.0, 0.5), QPointF(10.0, 4.0), QPointF(13.5, 4.0)};
    fillPolygon(p, fold, kPaperShade, kInk);
    for (int row = 0; row < 4; ++row) {
        const double y = 6.5 + 2.3 * row;
        // The last line stops at 9, like the end of a paragraph.
        line(p, QPointF(4.5, y), QPointF(row == 3 ? 9.0 : 11.5, y), kBlue, 1.0);
    }
}

// 21: a contact.
void drawContact(QPainter& p)
{
    person(p, QPointF(8, 5), 6.0, kBlue, kBlueDark);
}

// 22: "Add": a filter funnel with a plus.
void drawAddFilter(QPainter& p)
{
    const QPolygonF funnel{QPointF(0.5, 1.5),  QPointF(13.5, 1.5), QPointF(8.5, 7.5),
                           QPointF(8.5, 12.5), QPointF(5.5, 14.5), QPointF(5.5, 7.5)};
    fillPolygon(p, funnel, kAmber, kAmberDark);
    // Drawn over the funnel's spout. Radius 4 and half the edge take the badge from 11.5 to
    // exactly 16, the rim of the grid, so it cannot grow or move outwards without being cut off.
    plusBadge(p, QPointF(11.5, 11.5), 4.0);
}

// 23: "Update": the web with a download arrow.
void drawUpdate(QPainter& p)
{
    const QPointF centre(7, 7);
    fillCircle(p, centre, 6.3, kBlueLight, kBlueDark);
    p.setPen(outline(kBlueDark, 0.9));
    p.setBrush(Qt::NoBrush);
    // A narrow ellipse as high as the globe stands for its curved meridians; the two straight
    // lines are the equator and the middle meridian.
    p.drawEllipse(centre, 2.6, 6.3);
    p.drawLine(QPointF(0.9, 7), QPointF(13.1, 7));
    p.drawLine(QPointF(7, 0.7), QPointF(7, 13.3));
    const QPolygonF down{QPointF(10.0, 8.5),  QPointF(13.0, 8.5), QPointF(13.0, 11.5), QPointF(15.3, 11.5),
                         QPointF(11.5, 15.5), QPointF(7.7, 11.5), QPointF(10.0, 11.5)};
    // The arrow goes on top of the globe, its tip at 15.5 in the lower right.
    fillPolygon(p, down, kGreen, kGreenDark);
}

// 24: "Unkn Only": an unknown sender.
void drawUnknown(QPainter& p)
{
    person(p, QPointF(6, 6), 5.2, kGrayLight, kGray);
    fillCircle(p, QPointF(11.3, 4.7), 4.3, kAmber, kAmberDark);
    // At 6 units high the sign uses steps of 0.6, which puts its dot at about y = 7.4, inside the
    // disc that ends at 9.
    questionMark(p, QPointF(11.3, 4.8), 6.0, kPaper, 1.5);
}

using Drawing = void (*)(QPainter&);

// The position in this table is the image's number and must agree with listNumber. A table with
// too few drawings still compiles: the places left over hold null pointers, which render would
// call.
constexpr std::array<Drawing, kImageListCount> kDrawings{
    drawLetter,  drawRun,       drawInfo,   drawBin,     drawBack,     drawForward, drawHome,
    drawStop,    drawLoopStart, drawPower,  drawSpanner, drawLoopStop, drawRefresh, drawHelp,
    drawTicked,  drawStar,      drawShield, drawList,    drawShow,     drawHide,    drawLog,
    drawContact, drawAddFilter, drawUpdate, drawUnknown};

// The "Exit" menu item: an open door with an arrow leaving through it.
void drawExitDoor(QPainter& p)
{
    p.setPen(outline(kInk));
    p.setBrush(kPaperShade);
    p.drawRect(QRectF(1.5, 1.5, 9, 13));
    const QPolygonF leaf{QPointF(1.5, 1.5), QPointF(6.5, 3.0), QPointF(6.5, 16.0), QPointF(1.5, 14.5)};
    // The leaf's free edge is set lower than its hinge side, which makes the door look swung open
    // towards the viewer. It covers the left part of the frame, and the arrow starts beyond it.
    fillPolygon(p, leaf, kWood, kWoodDark);
    dot(p, QPointF(5.2, 9.0), 0.8, kWoodDark);
    fillPolygon(p, rightArrow(7.5, 15.5, 8, 1.6, 3.8), kGreen, kGreenDark);
}

// The application: a letter guarded by a shield with a tick.
void drawApplication(QPainter& p)
{
    envelope(p, QRectF(0, 2, 13, 10));
    const QPainterPath shield = shieldPath(QRectF(7.5, 6.0, 8, 9.5));
    // Covers the letter's lower right corner, so it has to be drawn after it.
    fillShape(p, shield, kGreen, kGreenDark);
    QPainterPath tick;
    tick.moveTo(9.6, 10.6);
    tick.lineTo(11.2, 12.2);
    tick.lineTo(13.6, 8.8);
    stroke(p, tick, kPaper, 1.4);
}

QImage render(Drawing drawing, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is blended onto it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Makes one grid unit pixels / list size wide, so drawings need not know the size asked for:
    // 32 pixels for a list of 16 gives a factor of 2. The conversion to double keeps fractions, as
    // 24 / 16 in whole numbers would be 1.
    painter.scale(pixels / double(kImageListSize), pixels / double(kImageListSize));
    drawing(painter);
    // Painting is finished before the image is handed out.
    painter.end();
    return image;
}

// Each size is drawn anew from the shapes instead of being scaled from another, so edges stay
// clean. QPixmap needs a running GUI application, so no icon can be made before that exists.
QIcon iconAt(Drawing drawing, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (const int pixels : sizes)
        icon.addPixmap(QPixmap::fromImage(render(drawing, pixels)));
    return icon;
}

// Both ends are tested before the cast, since a negative number would turn into a huge index.
Drawing drawingFor(int number)
{
    if (number < 0 || number >= kImageListCount)
        throw std::out_of_range("No image number " + std::to_string(number) + " in the image list");
    return kDrawings[static_cast<std::size_t>(number)];
}

// Where each picture sits in the numbered image list, the order the list was designed in.
int listNumber(Picture picture)
{
    // With no default branch, compilers that check enum switches can point out a Picture added
    // without a number here.
    switch (picture) {
    case Picture::Letter:
        return 0;
    case Picture::Run:
        return 1;
    case Picture::Info:
        return 2;
    case Picture::Bin:
        return 3;
    case Picture::Back:
        return 4;
    case Picture::Forward:
        return 5;
    case Picture::Home:
        return 6;
    case Picture::Stop:
        return 7;
    case Picture::LoopStart:
        return 8;
    case Picture::Power:
        return 9;
    case Picture::Spanner:
        return 10;
    case Picture::LoopStop:
        return 11;
    case Picture::Refresh:
        return 12;
    case Picture::Help:
        return 13;
    case Picture::Ticked:
        return 14;
    case Picture::Star:
        return 15;
    case Picture::Shield:
        return 16;
    case Picture::List:
        return 17;
    case Picture::Show:
        return 18;
    case Picture::Hide:
        return 19;
    case Picture::Log:
        return 20;
    case Picture::Contact:
        return 21;
    case Picture::AddFilter:
        return 22;
    case Picture::Update:
        return 23;
    case Picture::Unknown:
        return 24;
    }
    // Reached only by a value that matches none of the cases, such as a number cast to Picture.
    throw std::out_of_range("No such picture in the image list");
}

} // namespace

QImage imageListImage(int number, int scale)
{
    const Drawing drawing = drawingFor(number);
    // The number is checked first, so with both arguments wrong the error names the number. A
    // scale of 0 would otherwise give an empty image with nothing to paint on.
    if (scale < 1)
        throw std::out_of_range("Image scale " + std::to_string(scale) + " is below 1");
    return render(drawing, kImageListSize * scale);
}

QPixmap imageListPixmap(int number)
{
    return QPixmap::fromImage(imageListImage(number));
}

QIcon pictureIcon(Picture picture)
{
    // The double size serves screens with two pixels to the point, where the small picture would
    // be enlarged and blurred.
    return iconAt(drawingFor(listNumber(picture)), {kImageListSize, 2 * kImageListSize});
}

// This picture has no number and no Picture value, so it can be had only through this function.
QIcon exitMenuIcon()
{
    return iconAt(drawExitDoor, {kImageListSize, 2 * kImageListSize});
}

QIcon applicationIcon()
{
    // Drawn once: the application, the window, the tray and the about box show the same icon,
    // and the start would otherwise draw all six sizes for each of them before the window shows.
    // Let go while the application ends, when pictures can still be freed.
    static std::optional<QIcon> drawn;
    if (!drawn) {
        QIcon icon;
        for (const int pixels : kApplicationIconSizes)
            icon.addPixmap(QPixmap::fromImage(render(drawApplication, pixels)));
        // Stored only when all sizes are in.
        drawn = icon;
        // Qt runs this routine while the application object is being destroyed, before static
        // objects go. The lambda needs no capture because `drawn` is static, and so it fits the
        // plain function pointer Qt expects. A call after the reset finds it empty and draws the
        // icon again.
        qAddPostRoutine([] { drawn.reset(); });
    }
    // The caller gets a copy, which shares its pixmaps with the kept icon and costs little.
    return *drawn;
}

} // namespace quellix::ui
