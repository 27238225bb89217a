#include "ovgraphicssceneqt.h"
#include "ovcalendar.h"
#include "ovduration.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "textutils.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStringBuilder>
#include <QStyleOptionGraphicsItem>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kWheelUnitsPerStep = 120; // one notch of a common mouse wheel
constexpr double kZoomInPerStep = 1.2;
constexpr double kZoomOutPerStep = 0.8;
constexpr qreal kZoomRectZ = 100; // above every chart item
const QColor kZoomRectColour(255, 0, 0, 255);
constexpr int kZoomPenWidth = 1;

constexpr int kFramePenWidth = 2;
constexpr int kSeriesPenWidth = 2;
constexpr int kHueStep = 25; // degrees between the colours of neighbouring series
constexpr int kHueTurn = 360;
constexpr int kFullChannel = 255;    // saturation, value and alpha of every series colour
constexpr qreal kMarkerSize = 1;     // the marker is there for its tool tip, not to be seen
constexpr qreal kLabelX = 10;        // value labels stand just inside the frame's left edge
constexpr qreal kLegendGap = 10;     // between the frame's right edge and a legend line
constexpr qreal kLegendLine = 20;    // length of a legend line
constexpr qreal kLegendTextGap = 10; // between a legend line and its name
constexpr qreal kLegendRow = 20;     // height of one legend row
const QColor kTargetFill(100, 255, 100, 30);
const char* const kTargetWord = "TargetRange";
constexpr int kLabelDigits = 6;

// A series line whose bounds are worked out rather than stroked. The scene asks each item for its
// bounds several times at every painting, and the toolkit strokes a wide line's whole outline to
// answer; on a daily chart that was most of the painting. The stroke of one segment is the
// segment widened by half the pen on each side, and lengthened as much at each end by a square
// cap: its corners are the bounds, the toolkit's own answer. Other caps and pens ask the toolkit.
class ChartLine : public QGraphicsLineItem
{
public:
    ChartLine(const QLineF& line, const QPen& pen) : QGraphicsLineItem(line) { setPen(pen); }

    QRectF boundingRect() const override
    {
        const QLineF segment = line();
        const QPen outline = pen();
        const Qt::PenCapStyle cap = outline.capStyle();
        const qreal length = segment.length();
        if (outline.style() == Qt::NoPen || !(outline.widthF() > 0) || !(length > 0) ||
            (cap != Qt::SquareCap && cap != Qt::FlatCap))
            return QGraphicsLineItem::boundingRect();
        const qreal half = outline.widthF() / 2;
        const QPointF along = QPointF(segment.dx(), segment.dy()) * (half / length);
        const QPointF across(-along.y(), along.x());
        const QPointF reach = cap == Qt::SquareCap ? along : QPointF();
        const QPointF corners[] = {segment.p1() - reach + across, segment.p1() - reach - across,
                                   segment.p2() + reach + across, segment.p2() + reach - across};
        qreal left = corners[0].x();
        qreal right = left;
        qreal top = corners[0].y();
        qreal bottom = top;
        for (const QPointF& corner : corners) {
            left = std::min(left, corner.x());
            right = std::max(right, corner.x());
            top = std::min(top, corner.y());
            bottom = std::max(bottom, corner.y());
        }
        return QRectF(QPointF(left, top), QPointF(right, bottom));
    }
};

// A point marker painted from the outline of its stroke, worked out once for all markers of one
// size and pen: stroking each marker anew cost more than all the lines of the chart. Filling that
// outline covers what stroking the rectangle covers, so it looks the same; a marker that is
// filled, selected or drawn with another kind of pen paints as the toolkit's rectangle does.
class ChartMarker : public QGraphicsRectItem
{
public:
    ChartMarker(const QRectF& rect, const QPen& pen) : QGraphicsRectItem(rect) { setPen(pen); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        const QPen outline = pen();
        if (brush().style() != Qt::NoBrush || outline.style() != Qt::SolidLine ||
            outline.isCosmetic() || !(outline.widthF() > 0) ||
            (option->state & QStyle::State_Selected)) {
            QGraphicsRectItem::paint(painter, option, widget);
            return;
        }
        const QRectF box = rect();
        const QTransform world = painter->worldTransform();
        painter->translate(box.topLeft());
        painter->fillPath(outline_of(box.size(), outline), outline.brush());
        painter->setWorldTransform(world);
    }

private:
    // The stroke of a rectangle of the size at the origin; the last one asked is kept.
    static const QPainterPath& outline_of(const QSizeF& size, const QPen& pen)
    {
        static QSizeF keptSize;
        static QPen keptPen(Qt::NoPen);
        static QPainterPath kept;
        if (size != keptSize || pen.widthF() != keptPen.widthF() ||
            pen.joinStyle() != keptPen.joinStyle() || pen.capStyle() != keptPen.capStyle() ||
            pen.miterLimit() != keptPen.miterLimit() || keptPen.style() == Qt::NoPen) {
            QPainterPath box;
            box.addRect(QRectF(QPointF(), size));
            QPainterPathStroker stroker(pen);
            kept = stroker.createStroke(box);
            keptSize = size;
            keptPen = pen;
        }
        return kept;
    }
};

// One charted row. A missing value has no number, so any real amount can be drawn.
struct Series {
    int row = 0;
    std::vector<std::optional<double>> values;
    bool hasValue = false; // any value present, so the range says something about the row
    bool hasTarget = false;
    double targetLow = 0;
    double targetHigh = 0;
    double min = 0;
    double max = 0;
};

// The rows of the selected items, each once in the order it first appears; row 0 when none.
std::vector<int> charted_rows(const QTableWidget* table)
{
    std::vector<int> rows;
    std::set<int> seen;
    for (const QTableWidgetItem* item : table->selectedItems())
        if (seen.insert(item->row()).second)
            rows.push_back(item->row());
    if (rows.empty())
        rows.push_back(0);
    return rows;
}

// A text that is no finite number counts as 0, so nothing outside the numbers reaches the scale.
double finite_or_zero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

std::optional<double> cell_value(const QTableWidgetItem* item)
{
    const std::string text = ov_from_qstring(item->data(Qt::DisplayRole).toString());
    if (text.empty())
        return std::nullopt;
    if (text.find(':') != std::string::npos) {
        OvDuration duration;
        duration.parse(text, 0);
        // Whole days count too: 26 hours is 26, not the 2 beyond the day.
        return double(duration.total_seconds()) / kOvSecondsPerHour;
    }
    return finite_or_zero(ov_text_to_double(text));
}

// "TargetRange,low,high" in the row header's user data; anything else is no target.
void read_target(const QTableWidgetItem* header, Series& series)
{
    std::vector<std::string> pieces;
    ov_split(ov_from_qstring(header->data(Qt::UserRole).toString()), ',', pieces);
    if (pieces.size() < 3 || pieces[0] != kTargetWord)
        return;
    series.hasTarget = true;
    series.targetLow = finite_or_zero(ov_text_to_double(pieces[1]));
    series.targetHigh = finite_or_zero(ov_text_to_double(pieces[2]));
}

void extend_range(Series& series, double value, bool& ranged)
{
    if (!ranged) {
        series.min = value;
        series.max = value;
        ranged = true;
        return;
    }
    if (value < series.min)
        series.min = value;
    if (value > series.max)
        series.max = value;
}

// The values of the row's cells that have an item, and the range the row is drawn on.
Series read_series(const QTableWidget* table, int row, bool includeZero)
{
    Series series;
    series.row = row;
    bool ranged = false;
    if (const QTableWidgetItem* header = table->verticalHeaderItem(row))
        read_target(header, series);
    if (series.hasTarget) {
        series.min = series.targetLow;
        series.max = series.targetHigh;
        ranged = true;
    }
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* item = table->item(row, column);
        if (!item)
            continue;
        const std::optional<double> value = cell_value(item);
        series.values.push_back(value);
        if (value) {
            series.hasValue = true;
            extend_range(series, *value, ranged);
        }
    }
    if (series.values.empty())
        return series;
    // A row without any value is drawn flat at 0, on a range that holds 0.
    if (!series.hasValue)
        extend_range(series, 0.0, ranged);
    // One value is drawn as a flat line across the chart.
    if (series.values.size() == 1)
        series.values.push_back(series.values.front());
    if (!(series.min < series.max)) {
        if (series.max > 0) {
            series.min = 0;
        } else if (series.max < 0) {
            series.min = series.max;
            series.max = 0;
        } else {
            series.max = 1;
        }
    }
    if (includeZero) {
        if (series.max < 0)
            series.max = 0;
        if (series.min > 0)
            series.min = 0;
    }
    return series;
}

// A row without values says nothing about the common range; when no row has any, each keeps its
// own.
void apply_common_scale(std::vector<Series>& charted)
{
    std::optional<double> low;
    std::optional<double> high;
    for (const Series& series : charted) {
        if (!series.hasValue)
            continue;
        low = low ? std::min(*low, series.min) : series.min;
        high = high ? std::max(*high, series.max) : series.max;
    }
    if (!low)
        return;
    for (Series& series : charted) {
        series.min = *low;
        series.max = *high;
    }
}

QString number_text(double value)
{
    return QString::number(value, 'g', kLabelDigits);
}

void add_label(QGraphicsScene* scene, double value, qreal y)
{
    scene->addText(number_text(value))->setPos(kLabelX, y);
}

// Draws one series; the first also brings the value labels and its target band.
void draw_series(QGraphicsScene* scene, const QTableWidget* table, const Series& series, int index,
                 double width, double height, double step)
{
    const QPen pen(
        QColor::fromHsv((kHueStep * index) % kHueTurn, kFullChannel, kFullChannel, kFullChannel),
        kSeriesPenWidth);
    const double scale = height / (series.max - series.min);
    auto y = [&](double value) { return height - (value - series.min) * scale; };
    const QTableWidgetItem* header = table->verticalHeaderItem(series.row);

    // Every tip ends with the series' name; each is written in one go, a tip a point.
    const QString name = header ? QStringLiteral(" ") + header->text() : QString();
    double prev = series.values.front().value_or(0.0);
    for (size_t j = 0; j + 1 < series.values.size(); ++j) {
        const double cur = series.values[j + 1].value_or(prev);
        const QTableWidgetItem* column = table->horizontalHeaderItem(int(j));
        const QString tip = (column ? column->text() : QString()) %
                            QLatin1String(column ? ", " : "") % number_text(prev) % name;
        scene->addItem(new ChartLine(QLineF(j * step, y(prev), (j + 1) * step, y(cur)), pen));
        auto* marker = new ChartMarker(QRectF(j * step, y(prev), kMarkerSize, kMarkerSize), pen);
        marker->setToolTip(tip);
        scene->addItem(marker);
        prev = cur;
    }

    if (index == 0) {
        add_label(scene, series.max, 0);
        add_label(scene, series.min, height);
        if (series.hasTarget) {
            const double high = series.targetHigh;
            const double low = series.targetLow;
            scene->addRect(0, y(high), width, (high - low) * scale, QPen(), QBrush(kTargetFill));
            if (high != series.max)
                add_label(scene, high, y(high));
            if (low != series.min)
                add_label(scene, low, y(low));
        }
    }
    if (series.min < 0 && series.max > 0)
        scene->addLine(0, y(0), width, y(0));
    if (header) {
        const qreal legendY = kLegendRow * index;
        scene->addLine(width + kLegendGap, legendY + kLegendGap, width + kLegendGap + kLegendLine,
                       legendY + kLegendGap, pen);
        scene->addText(header->text())
            ->setPos(width + kLegendGap + kLegendLine + kLegendTextGap, legendY);
    }
}

} // namespace

OvGraphicsSceneQt::OvGraphicsSceneQt() : QGraphicsScene(nullptr) {}

OvGraphicsSceneQt::OvGraphicsSceneQt(const OvGraphicsSceneQt&) : QGraphicsScene(nullptr) {}

OvGraphicsSceneQt::~OvGraphicsSceneQt() = default;

QRectF OvGraphicsSceneQt::drag_rect(QGraphicsSceneMouseEvent* event, Qt::MouseButton button)
{
    const QPointF from = event->buttonDownScenePos(button);
    const QPointF to = event->scenePos();
    return QRectF(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                  std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
}

void OvGraphicsSceneQt::zoom(double factor)
{
    for (QGraphicsView* view : views()) {
        QTransform transform = view->transform();
        transform.scale(factor, factor);
        view->setTransform(transform);
    }
}

void OvGraphicsSceneQt::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    event->accept();
    m_zoomRect = addRect(drag_rect(event, Qt::MiddleButton), QPen(kZoomRectColour, kZoomPenWidth));
    m_zoomRect->setZValue(kZoomRectZ);
}

void OvGraphicsSceneQt::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!(event->buttons() & Qt::MiddleButton)) {
        QGraphicsScene::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (m_zoomRect) {
        const QRectF old = m_zoomRect->sceneBoundingRect();
        m_zoomRect->setRect(drag_rect(event, Qt::MiddleButton));
        update(old.united(m_zoomRect->sceneBoundingRect()));
    }
}

void OvGraphicsSceneQt::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton) {
        QGraphicsScene::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    const QRectF rect = drag_rect(event, Qt::MiddleButton);
    // A click frames no area: fitting a view to it would scale by an infinite factor.
    if (rect.width() > 0 && rect.height() > 0)
        for (QGraphicsView* view : views())
            view->fitInView(rect, Qt::KeepAspectRatio);
    if (m_zoomRect) {
        removeItem(m_zoomRect);
        delete m_zoomRect;
        m_zoomRect = nullptr;
    }
}

void OvGraphicsSceneQt::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    event->accept();
    const int steps = event->delta() / kWheelUnitsPerStep;
    double factor = 1.0;
    if (steps > 0)
        factor = std::pow(kZoomInPerStep, steps);
    else if (steps < 0)
        factor = std::pow(kZoomOutPerStep, -steps);
    zoom(factor);
}

int OvGraphicsSceneQt::draw_chart(QGraphicsView* view, QTableWidget* table, bool includeZero,
                                  bool commonScale)
{
    if (!view)
        return ov_err_error(OvErrC_Assert, OV_HERE, "Assertion Failed: view != NULL");
    QGraphicsScene* scene = view->scene();
    if (!scene)
        return ov_err_error(OvErrC_Assert, OV_HERE, "Assertion Failed: scene != NULL");
    if (!table)
        return ov_err_error(OvErrC_Assert, OV_HERE, "Assertion Failed: table != NULL");
    const double width = view->width();
    const double height = view->height();

    // Every item of a chart is drawn at every painting, so an index of their places would only
    // cost: each added item went into it, and each painting sorted what it found there.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene->clear();
    const int columns = table->columnCount();
    if (columns == 0)
        return OvErrC_ok;
    const double step = width / (columns > 1 ? columns - 1 : 1);
    scene->addRect(0, 0, width, height, QPen(Qt::black, kFramePenWidth), Qt::NoBrush);

    std::vector<Series> charted;
    for (int row : charted_rows(table)) {
        charted.push_back(read_series(table, row, includeZero));
        // A row without a single item has nothing to draw on: the frame stays alone.
        if (charted.back().values.empty())
            return OvErrC_ok;
    }
    if (commonScale)
        apply_common_scale(charted);
    for (size_t k = 0; k < charted.size(); ++k)
        draw_series(scene, table, charted[k], int(k), width, height, step);

    view->setRenderHint(QPainter::Antialiasing);
    // The chart's items set the pen and brush they draw with and put back what else they change,
    // so the view need not save and restore the painter around each of them.
    view->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    view->fitInView(scene->itemsBoundingRect(), Qt::KeepAspectRatio);
    return OvErrC_ok;
}

std::ostream& OvGraphicsSceneQt::dump(std::ostream& out, int indent) const
{
    return out << ov_indent_text(indent) << "OvGraphicsSceneQt\n";
}

std::ostream& operator<<(std::ostream& out, const OvGraphicsSceneQt& scene)
{
    return scene.dump(out, 0);
}

} // namespace Orvalin
