/*
 * Draws table rows as line charts with draw_chart and then works backwards from the scene,
 * recognising series, legend, labels, markers and target bands by their position, size and pen or
 * brush. The Chart helper holds the table, scene and view; a test fills the rows, may select
 * cells, draws, and only then reads the items back. Expected heights come from y_of, which maps a
 * value to a scene coordinate. The later tests send wheel and middle-button events straight to an
 * OvGraphicsSceneQt and compare the resulting view transforms.
 */
#include "overrcodes.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovgraphicssceneqt.h"
#include "ovtesterror.h"

#include <QCoreApplication>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// The view is resized to this width and height, and the tests expect the chart frame to fill
// exactly that area from (0, 0).
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Legend texts start at x 440, to the right of the legend lines, which run from 410 to 430.
constexpr qreal kLegendTextX = kWidth + 40;
const QColor kTargetFill(100, 255, 100, 30);

// One table row: its name (none for a row without a header item), its cells (null for a cell
// without an item) and the header's user data.
struct Row {
    const char* name;
    // An empty string still creates an item with empty text, which the chart treats differently
    // from a cell without an item.
    std::vector<const char*> cells;
    const char* userData = nullptr;
};

// A drawn line, as the test compares it.
struct Segment {
    qreal x1, y1, x2, y2;
};

// A table, a plain scene and a view of the chart's size showing it.
class Chart
{
public:
    // The view takes the scene's address, so m_scene is declared before m_view: it is built first
    // and destroyed last.
    Chart() : m_view(&m_scene) { m_view.resize(kWidth, kHeight); }

    void set_rows(const std::vector<Row>& rows)
    {
        // Clearing also drops the headers and the selection, so nothing of an earlier table
        // affects the next draw.
        m_table.clear();
        m_table.setRowCount(int(rows.size()));
        // The first row sets the number of columns, so no later row may be longer. A shorter one
        // leaves its last cells without items.
        m_table.setColumnCount(rows.empty() ? 0 : int(rows.front().cells.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const Row& row = rows[r];
            if (row.name) {
                auto* header = new QTableWidgetItem(QString::fromLatin1(row.name));
                if (row.userData)
                    header->setData(Qt::UserRole, QString::fromLatin1(row.userData));
                m_table.setVerticalHeaderItem(r, header);
            }
            for (int c = 0; c < int(row.cells.size()); ++c)
                if (row.cells[c])
                    m_table.setItem(r, c, new QTableWidgetItem(QString::fromLatin1(row.cells[c])));
        }
    }

    int draw(bool includeZero = false, bool commonScale = false)
    {
        return OvGraphicsSceneQt::draw_chart(&m_view, &m_table, includeZero, commonScale);
    }

    // The lines of series k across the chart, left to right; its legend line is not among them.
    std::vector<Segment> segments(int k) const
    {
        std::vector<Segment> found;
        for (QGraphicsItem* item : m_scene.items()) {
            auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item);
            // Legend lines use the same pen as their series but start at x 410, so the limit of
            // 400 keeps them out.
            if (line && is_series_pen(line->pen(), k) && line->line().x1() < kWidth)
                found.push_back(
                    {line->line().x1(), line->line().y1(), line->line().x2(), line->line().y2()});
        }
        // The scene lists its items by stacking order, not by position, so the lines are sorted by
        // their left end.
        std::sort(found.begin(), found.end(),
                  [](const Segment& a, const Segment& b) { return a.x1 < b.x1; });
        return found;
    }

    // Tries series 0, 1, 2 and so on until one has no line, so it relies on series being numbered
    // without gaps. The hues of the first 72 series differ; series 72 would share hue 0 with
    // series 0.
    int series_count() const
    {
        int count = 0;
        while (!segments(count).empty())
            ++count;
        return count;
    }

    // The texts standing at x, top to bottom, each with its y.
    std::vector<std::pair<QString, qreal>> texts_at(qreal x) const
    {
        std::vector<std::pair<QString, qreal>> found;
        for (QGraphicsItem* item : m_scene.items()) {
            auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
            if (text && text->pos().x() == x)
                found.emplace_back(text->toPlainText(), text->pos().y());
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        return found;
    }

    // Value labels stand at x 10. Sorted from top to bottom, they run from the greatest value to
    // the smallest.
    std::vector<QString> labels() const
    {
        std::vector<QString> texts;
        for (const auto& text : texts_at(10))
            texts.push_back(text.first);
        return texts;
    }

    // Returns each matching rectangle in the item's own coordinates, without adding the item's
    // position.
    std::vector<QRectF> rects(const std::function<bool(const QGraphicsRectItem*)>& match) const
    {
        std::vector<QRectF> found;
        for (QGraphicsItem* item : m_scene.items()) {
            auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
            if (rect && match(rect))
                found.push_back(rect->rect());
        }
        return found;
    }

    std::vector<QRectF> bands() const
    {
        return rects([](const QGraphicsRectItem* r) { return r->brush().color() == kTargetFill; });
    }

    // The pen sets the frame apart from the other rectangles: black and 2 wide.
    std::vector<QRectF> frames() const
    {
        return rects([](const QGraphicsRectItem* r) {
            return r->pen().widthF() == 2 && r->pen().color() == Qt::black;
        });
    }

    // The tool tips of the point markers, left to right, then top to bottom.
    std::vector<QString> tool_tips() const
    {
        std::vector<std::pair<QPointF, QString>> found;
        for (QGraphicsItem* item : m_scene.items()) {
            auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item);
            // A marker is known by its size of exactly 1 by 1, whatever its pen or tip.
            if (rect && rect->rect().size() == QSizeF(1, 1))
                found.emplace_back(rect->rect().topLeft(), rect->toolTip());
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            // QPointF has no ordering of its own, so x and y are compared as a pair. Markers at
            // the same x are then ordered from the top down.
            return std::make_pair(a.first.x(), a.first.y()) <
                   std::make_pair(b.first.x(), b.first.y());
        });
        std::vector<QString> tips;
        for (const auto& tip : found)
            tips.push_back(tip.second);
        return tips;
    }

    // The lines in the default pen that cross the whole chart.
    std::vector<qreal> zero_lines() const
    {
        std::vector<qreal> found;
        for (QGraphicsItem* item : m_scene.items()) {
            auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item);
            // The default pen is 1 wide, so a flat series line, which is 2 wide, is not taken for
            // a zero line even when it crosses the whole chart.
            if (line && line->pen() == QPen() && line->line().x1() == 0 &&
                line->line().x2() == kWidth)
                found.push_back(line->line().y1());
        }
        return found;
    }

    static bool is_series_pen(const QPen& pen, int k)
    {
        // Each series moves the hue on by 25 and wraps at 360, so series 15 has hue 375 - 360 =
        // 15. QColor also compares the colour model, so the pen's colour must have been made as
        // HSV.
        return pen.widthF() == 2 && pen.color() == QColor::fromHsv((25 * k) % 360, 255, 255, 255);
    }

    QTableWidget m_table;
    QGraphicsScene m_scene;
    QGraphicsView m_view;
};

// y of value v on a series drawn over the range low to high.
qreal y_of(double v, double low, double high)
{
    // Scene y grows downwards, so low lands at 300 and high at 0. For 0 on the range -2 to 6 this
    // gives 300 - 2 * 37.5 = 225. A value outside the range lands outside the chart, and low must
    // differ from high.
    return kHeight - (v - low) * (kHeight / (high - low));
}

// The three ranges do not overlap, so the value labels alone show which row was drawn as the first
// series.
const std::vector<Row> kThreeRows = {
    {"Food", {"1", "2", "3"}},
    {"Rent", {"4", "5", "6"}},
    {"Car", {"7", "8", "9"}},
};

TEST(ChartRows, SelectedRowsAreChartedOnceEachInTheOrderOfTheSelection)
{
    Chart chart;
    chart.set_rows(kThreeRows);
    // "Car" is selected through two cells with "Food" in between. It must still be charted once,
    // and first, although its row is the lower one.
    chart.m_table.item(2, 0)->setSelected(true);
    chart.m_table.item(0, 1)->setSelected(true);
    chart.m_table.item(2, 1)->setSelected(true);
    ASSERT_EQ(chart.draw(), OvErrC_ok);

    EXPECT_EQ(chart.series_count(), 2);
    EXPECT_EQ(chart.segments(0).size(), 2u);
    EXPECT_EQ(chart.segments(1).size(), 2u);
    // The legend: hue 0 for "Car", selected first, hue 25 for "Food", one row of 20 below.
    const auto legend = chart.texts_at(kLegendTextX);
    ASSERT_EQ(legend.size(), 2u);
    EXPECT_EQ(legend[0], std::make_pair(QString("Car"), qreal(0)));
    EXPECT_EQ(legend[1], std::make_pair(QString("Food"), qreal(20)));
    int legendLines = 0;
    for (QGraphicsItem* item : chart.m_scene.items()) {
        auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item);
        if (!line || line->line().x1() != kWidth + 10)
            continue;
        ++legendLines;
        EXPECT_EQ(line->line().x2(), kWidth + 30);
        // Anything not at y 10 is taken for the second line, and the next check then requires that
        // one to stand at exactly 30.
        const int k = line->line().y1() == 10 ? 0 : 1;
        EXPECT_EQ(line->line().y1(), 10 + 20 * k);
        EXPECT_TRUE(Chart::is_series_pen(line->pen(), k));
        EXPECT_EQ(line->pen().color().hsvHue(), 25 * k);
    }
    EXPECT_EQ(legendLines, 2);
    // "Car" (7 to 9) is the first series: its labels are its own range.
    EXPECT_EQ(chart.labels(), (std::vector<QString>{"9", "7"}));
}

TEST(ChartRows, WithNothingSelectedTheFirstRowIsCharted)
{
    Chart chart;
    chart.set_rows(kThreeRows);
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    EXPECT_EQ(chart.series_count(), 1);
    const auto legend = chart.texts_at(kLegendTextX);
    ASSERT_EQ(legend.size(), 1u);
    EXPECT_EQ(legend[0].first, QString("Food"));
    EXPECT_EQ(chart.frames(), (std::vector<QRectF>{QRectF(0, 0, kWidth, kHeight)}));
}

TEST(ChartRows, ARowWithoutAHeaderHasNoLegendAndNoNameInItsTips)
{
    Chart chart;
    chart.set_rows({{nullptr, {"1", "2"}}});
    chart.m_table.setHorizontalHeaderItem(0, new QTableWidgetItem("Jan"));
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    EXPECT_EQ(chart.series_count(), 1);
    EXPECT_TRUE(chart.texts_at(kLegendTextX).empty());
    // A tip reads column header, value, row name, and leaves out what is missing. Two values make
    // one step, and only the start of a step gets a marker, so there is no tip for the 2.
    EXPECT_EQ(chart.tool_tips(), (std::vector<QString>{"Jan, 1"}));
}

TEST(ChartColumns, OneColumnIsAFlatLineAcrossTheChart)
{
    Chart chart;
    chart.set_rows({{"Food", {"7"}}, {"Rent", {"-3"}}});
    // The range covers rows 0 to 1 of column 0, which selects both rows. A single value has no
    // spread, so each series runs between its value and 0.
    chart.m_table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 0), true);
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    const auto food = chart.segments(0);
    ASSERT_EQ(food.size(), 1u);
    EXPECT_EQ(food[0].x1, 0);
    EXPECT_EQ(food[0].x2, kWidth);
    EXPECT_EQ(food[0].y1, 0); // 7 on 0 to 7: the top edge
    EXPECT_EQ(food[0].y2, 0);
    const auto rent = chart.segments(1);
    ASSERT_EQ(rent.size(), 1u);
    EXPECT_EQ(rent[0].x2, kWidth);
    EXPECT_EQ(rent[0].y1, kHeight); // -3 on -3 to 0: the bottom edge
    EXPECT_EQ(rent[0].y2, kHeight);
    // Both markers stand at the left edge, so their order comes from y: 7 at the top, -3 at the
    // bottom.
    EXPECT_EQ(chart.tool_tips(), (std::vector<QString>{"7 Food", "-3 Rent"}));
}

TEST(ChartColumns, ATableWithoutColumnsLeavesTheSceneEmpty)
{
    Chart chart;
    chart.set_rows(kThreeRows);
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    // The scene must hold a chart first, otherwise the empty scene at the end would not show that
    // the second draw clears the old one.
    ASSERT_FALSE(chart.m_scene.items().empty());
    chart.m_table.setColumnCount(0);
    EXPECT_EQ(chart.draw(true, true), OvErrC_ok);
    EXPECT_TRUE(chart.m_scene.items().empty());
}

struct RangeCase {
    const char* what;
    std::vector<Row> rows;
    bool includeZero;
    bool commonScale;
    std::vector<QString> labels; // the first series', top to bottom
    // Listed by ascending y, because the test sorts the lines it finds before comparing. Each
    // series draws its own zero line, so two series may give the same y twice.
    std::vector<qreal> zeroLines;
};

// A row of equal values is stretched to include 0, and a row of zeros becomes 0 to 1. The zero
// line appears only where 0 lies strictly inside the range, so "3 to 8 with zero" has none. On the
// common scale of -5 to 10 both series put it at 300 - 5 * 20 = 200, while on its own scale only B
// has one, at 150. The value -999999.00 counts like any other number.
const RangeCase kRangeCases[] = {
    {"all 5", {{"A", {"5", "5", "5"}}}, false, false, {"5", "0"}, {}},
    {"all -5", {{"A", {"-5", "-5"}}}, false, false, {"0", "-5"}, {}},
    {"all 0", {{"A", {"0", "0"}}}, false, false, {"1", "0"}, {}},
    {"3 to 8", {{"A", {"3", "8"}}}, false, false, {"8", "3"}, {}},
    {"3 to 8 with zero", {{"A", {"3", "8"}}}, true, false, {"8", "0"}, {}},
    {"-8 to -3 with zero", {{"A", {"-8", "-3"}}}, true, false, {"0", "-8"}, {}},
    {"-2 to 6", {{"A", {"-2", "6"}}}, true, false, {"6", "-2"}, {y_of(0, -2, 6)}},
    {"common scale",
     {{"A", {"0", "10"}}, {"B", {"-5", "5"}}},
     false,
     true,
     {"10", "-5"},
     {y_of(0, -5, 10), y_of(0, -5, 10)}},
    {"own scales", {{"A", {"0", "10"}}, {"B", {"-5", "5"}}}, false, false, {"10", "0"}, {150}},
    {"a real -999999.00",
     {{"A", {"-999999.00", "1"}}},
     false,
     false,
     {"1", "-999999"},
     {y_of(0, -999999, 1)}},
};

TEST(ChartRange, FollowsTheValuesAndTheOptions)
{
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(c.what);
        Chart chart;
        chart.set_rows(c.rows);
        // One selected cell per row is enough to chart the row, so column 0 is selected from the
        // first row to the last.
        chart.m_table.setRangeSelected(QTableWidgetSelectionRange(0, 0, int(c.rows.size()) - 1, 0),
                                       true);
        ASSERT_EQ(chart.draw(c.includeZero, c.commonScale), OvErrC_ok);
        EXPECT_EQ(chart.labels(), c.labels);
        std::vector<qreal> zeroLines = chart.zero_lines();
        std::sort(zeroLines.begin(), zeroLines.end());
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(zeroLines.size(), c.zeroLines.size());
        for (size_t i = 0; i < zeroLines.size(); ++i)
            EXPECT_DOUBLE_EQ(zeroLines[i], c.zeroLines[i]);
    }
}

TEST(ChartRange, CommonScaleDrawsEverySeriesOnTheRangeOfAll)
{
    Chart chart;
    chart.set_rows({{"A", {"0", "10"}}, {"B", {"-5", "5"}}});
    chart.m_table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 0), true);
    ASSERT_EQ(chart.draw(false, true), OvErrC_ok);
    const auto b = chart.segments(1);
    ASSERT_EQ(b.size(), 1u);
    // The common range is -5 to 10, or 20 units of height per unit of value. B therefore runs from
    // y 300 up to y 100 instead of reaching the top as it would on its own scale.
    EXPECT_DOUBLE_EQ(b[0].y1, y_of(-5, -5, 10));
    EXPECT_DOUBLE_EQ(b[0].y2, y_of(5, -5, 10));
}

TEST(ChartValues, AMissingValueCarriesTheLineForward)
{
    Chart chart;
    // Only 4 and 6 are known, so they alone set the range. The empty first cell is drawn as 0, at
    // 300 + 4 * 150 = 900, well below the frame, and the empty third cell repeats the 4.
    chart.set_rows({{"Food", {"", "4", "", "6"}}});
    const char* months[] = {"Jan", "Feb", "Mar", "Apr"};
    for (int c = 0; c < 4; ++c)
        chart.m_table.setHorizontalHeaderItem(c, new QTableWidgetItem(months[c]));
    ASSERT_EQ(chart.draw(), OvErrC_ok);

    // Four columns make three steps, so the points stand 400 / 3 apart and the last one falls on
    // the right edge.
    const qreal step = kWidth / 3.0;
    const auto food = chart.segments(0);
    ASSERT_EQ(food.size(), 3u);
    // Before the first known value the line runs at 0, which lies below the range 4 to 6.
    EXPECT_DOUBLE_EQ(food[0].y1, y_of(0, 4, 6));
    EXPECT_DOUBLE_EQ(food[0].y2, y_of(4, 4, 6));
    EXPECT_DOUBLE_EQ(food[1].x1, step);
    EXPECT_DOUBLE_EQ(food[1].y1, y_of(4, 4, 6));
    EXPECT_DOUBLE_EQ(food[1].y2, y_of(4, 4, 6));
    EXPECT_DOUBLE_EQ(food[2].y1, y_of(4, 4, 6));
    EXPECT_DOUBLE_EQ(food[2].y2, y_of(6, 4, 6));
    // The carried values show up in the tips as well: 0 for Jan and 4 for Mar. Apr ends the last
    // step and has no marker of its own.
    EXPECT_EQ(chart.tool_tips(),
              (std::vector<QString>{"Jan, 0 Food", "Feb, 4 Food", "Mar, 4 Food"}));
    EXPECT_EQ(chart.labels(), (std::vector<QString>{"6", "4"}));
}

TEST(ChartValues, DurationsCountInHoursWholeDaysIncluded)
{
    Chart chart;
    // 5400 seconds, then 26 hours (one day and two hours).
    chart.set_rows({{"Work", {"01:30:00", "26:00:00", "1:30"}}});
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    // 5400 seconds are 1.5 hours, and the 26 hours do not wrap at a day. The short form "1:30"
    // also counts as 1.5 hours, which is why the second line comes back down to the bottom edge.
    EXPECT_EQ(chart.labels(), (std::vector<QString>{"26", "1.5"}));
    const auto work = chart.segments(0);
    ASSERT_EQ(work.size(), 2u);
    EXPECT_DOUBLE_EQ(work[0].y1, kHeight);
    EXPECT_DOUBLE_EQ(work[0].y2, 0);
    EXPECT_DOUBLE_EQ(work[1].y2, kHeight);
}

TEST(ChartValues, CellsAreReadAsCNumbersAndAnythingElseCountsAsZero)
{
    Chart chart;
    chart.set_rows({{"A", {"2.5", "abc", "-1.25", "inf"}}});
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    // Had "inf" been taken as a number, it would have stretched the range. As a zero it lies
    // within -1.25 to 2.5 and changes neither label.
    EXPECT_EQ(chart.labels(), (std::vector<QString>{"2.5", "-1.25"}));
    // The "inf" cell is the last column and so has no tip; the labels above are what covers it.
    EXPECT_EQ(chart.tool_tips(), (std::vector<QString>{"2.5 A", "0 A", "-1.25 A"}));
}

TEST(ChartValues, AnAllEmptyRowIsFlatAtZeroAndTakesNoPartInTheCommonScale)
{
    struct Case {
        bool includeZero;
        std::vector<QString> labels;
        qreal emptyY;
    };
    // Without the zero option the common range stays 3 to 8, which shows that the empty row did
    // not pull it down to 0. Its line is then drawn at 300 + 3 * 60 = 480, below the chart. With
    // zero included the range is 0 to 8 and the line lies on the bottom edge.
    const Case cases[] = {
        {false, {"8", "3"}, y_of(0, 3, 8)},
        {true, {"8", "0"}, kHeight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.includeZero);
        Chart chart;
        chart.set_rows({{"Food", {"3", "8", "5"}}, {"Gifts", {"", "", ""}}});
        chart.m_table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 0), true);
        ASSERT_EQ(chart.draw(c.includeZero, true), OvErrC_ok);
        EXPECT_EQ(chart.labels(), c.labels);
        const auto food = chart.segments(0);
        ASSERT_EQ(food.size(), 2u);
        EXPECT_DOUBLE_EQ(food[0].y2, 0);
        const auto gifts = chart.segments(1);
        ASSERT_EQ(gifts.size(), 2u);
        for (const Segment& s : gifts) {
            EXPECT_DOUBLE_EQ(s.y1, c.emptyY);
            EXPECT_DOUBLE_EQ(s.y2, c.emptyY);
        }
    }
}

// No row has a known value here, so there is nothing to take a common range from, and the chart
// falls back to 0 to 1.
TEST(ChartValues, AnAllEmptyRowAloneIsDrawnFlatAtTheBottomOfZeroToOne)
{
    Chart chart;
    chart.set_rows({{"Gifts", {"", ""}}});
    ASSERT_EQ(chart.draw(false, true), OvErrC_ok);
    EXPECT_EQ(chart.labels(), (std::vector<QString>{"1", "0"}));
    const auto gifts = chart.segments(0);
    ASSERT_EQ(gifts.size(), 1u);
    EXPECT_DOUBLE_EQ(gifts[0].y1, kHeight);
    EXPECT_DOUBLE_EQ(gifts[0].y2, kHeight);
}

TEST(ChartTarget, TheBandCoversTheTargetAndItsEndsAreLabelledWhereTheyAreNotTheRange)
{
    struct Case {
        const char* userData;
        bool includeZero;
        std::vector<QRectF> bands;
        std::vector<QString> labels;
    };
    // The range widens to take in the target, so values from 120 to 180 are drawn on 100 to 200
    // and the band fills the chart. With zero the range is 0 to 200, so 100 lies at half height
    // and gets a label of its own, while 200 is already the upper label. Data without a second
    // number or with another first word is ignored, leaving 120 to 180.
    const Case cases[] = {
        {"TargetRange,100,200", false, {QRectF(0, 0, kWidth, kHeight)}, {"200", "100"}},
        {"TargetRange,100,200", true, {QRectF(0, 0, kWidth, kHeight / 2.0)}, {"200", "100", "0"}},
        {"TargetRange,100", false, {}, {"180", "120"}},
        {"Target,100,200", false, {}, {"180", "120"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userData) + (c.includeZero ? " with zero" : ""));
        Chart chart;
        chart.set_rows({{"Food", {"120", "180", "150"}, c.userData}});
        ASSERT_EQ(chart.draw(c.includeZero), OvErrC_ok);
        EXPECT_EQ(chart.bands(), c.bands);
        EXPECT_EQ(chart.labels(), c.labels);
    }
    Chart chart;
    chart.set_rows({{"Food", {"120", "180"}, "TargetRange,100,200"}});
    ASSERT_EQ(chart.draw(true), OvErrC_ok);
    // The extra label stands at the height of its own value: 100 on 0 to 200 gives y 150.
    EXPECT_EQ(chart.texts_at(10)[1], std::make_pair(QString("100"), qreal(kHeight / 2.0)));
}

TEST(ChartDrawing, DrawingAgainLeavesOnlyTheNewChart)
{
    Chart chart;
    chart.set_rows(kThreeRows);
    chart.m_table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 0), true);
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    ASSERT_EQ(chart.series_count(), 3);

    chart.m_table.clearSelection();
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    EXPECT_EQ(chart.series_count(), 1);
    EXPECT_EQ(chart.frames().size(), 1u);
    EXPECT_EQ(chart.texts_at(kLegendTextX).size(), 1u);

    Chart fresh;
    fresh.set_rows(kThreeRows);
    ASSERT_EQ(fresh.draw(), OvErrC_ok);
    // Comparing the total with a chart drawn once catches leftovers of any kind, including those
    // the checks above do not look for.
    EXPECT_EQ(chart.m_scene.items().size(), fresh.m_scene.items().size());
}

TEST(ChartDrawing, ARowWithoutAnyItemEndsTheDrawingWithTheFrameAlone)
{
    Chart chart;
    // Nothing is selected, so the first row is the one charted. Its cells have no items at all,
    // unlike cells with empty text, and drawing ends early yet still returns OvErrC_ok.
    chart.set_rows({{"Empty", {nullptr, nullptr}}, {"Food", {"1", "2"}}});
    ASSERT_EQ(chart.draw(), OvErrC_ok);
    EXPECT_EQ(chart.m_scene.items().size(), 1);
    EXPECT_EQ(chart.frames().size(), 1u);
}

// A long series of ups, downs and repeats, as a daily summary row is.
void fill_long(Chart& chart, int columns)
{
    // Every third column is "0.00" and the others jump about between -1000 and 1000. Column 1
    // gives 7919 % 2000 - 1000 = 919, so its text is "919.25". The values depend only on the
    // column number, which makes each run the same.
    std::vector<std::string> texts;
    for (int c = 0; c < columns; ++c)
        texts.push_back(c % 3 == 0 ? "0.00" : std::to_string((c * 7919) % 2000 - 1000) + ".25");
    chart.m_table.setRowCount(1);
    chart.m_table.setColumnCount(columns);
    chart.m_table.setVerticalHeaderItem(0, new QTableWidgetItem("Food"));
    for (int c = 0; c < columns; ++c) {
        chart.m_table.setHorizontalHeaderItem(c, new QTableWidgetItem(QString("d%1").arg(c)));
        chart.m_table.setItem(0, c, new QTableWidgetItem(QString::fromStdString(texts[c])));
    }
}

TEST(ChartDrawing, ALongSeriesHasALineAndATippedMarkerForEveryStep)
{
    constexpr int kColumns = 3000;
    Chart chart;
    fill_long(chart, kColumns);
    ASSERT_EQ(chart.draw(true, true), OvErrC_ok);
    const auto food = chart.segments(0);
    // 3000 columns make 2999 steps, each with one line and with one marker at its start.
    ASSERT_EQ(food.size(), size_t(kColumns - 1));
    const auto tips = chart.tool_tips();
    ASSERT_EQ(tips.size(), size_t(kColumns - 1));
    EXPECT_EQ(tips[0], QString("d0, 0 Food"));
    EXPECT_EQ(tips[1], QString("d1, ") + QString::number((7919 % 2000) - 1000 + 0.25) + " Food");
    // The frame, a line and a marker a step, the two labels, the zero line and the legend.
    EXPECT_EQ(chart.m_scene.items().size(), 1 + 2 * (kColumns - 1) + 2 + 1 + 2);
}

// The chart's lines and markers answer and look as the toolkit's own items of the same line,
// rectangle and pen do: the view is fitted to the same bounds and the same pixels are drawn.
TEST(ChartDrawing, LinesAndMarkersAnswerAndPaintAsTheToolkitsItems)
{
    Chart chart;
    fill_long(chart, 400);
    // The size is fixed before drawing because draw_chart fits the view. Both views need the same
    // size for their transforms and images to be comparable.
    chart.m_view.setFixedSize(kWidth, kHeight);
    ASSERT_EQ(chart.draw(true, true), OvErrC_ok);

    QGraphicsScene plain;
    QGraphicsView plainView(&plain);
    plainView.setFixedSize(kWidth, kHeight);
    // Drawing a chart turns antialiasing on in its view, so the plain view needs it too or the
    // pixels would differ.
    plainView.setRenderHint(QPainter::Antialiasing);
    int lines = 0;
    int markers = 0;
    // Oldest first, so that the copies stack as the originals do.
    const QList<QGraphicsItem*> items = chart.m_scene.items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items) {
        QGraphicsItem* copy = nullptr;
        // The cast goes by the type number an item reports, so it also accepts a subclass that
        // reports the toolkit's line type.
        if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
            auto* own = new QGraphicsLineItem(line->line());
            own->setPen(line->pen());
            // The bounds decide what the view is fitted to, so they are compared item by item. The
            // small tolerance allows for rounding.
            const QRectF want = own->boundingRect();
            const QRectF got = line->boundingRect();
            EXPECT_NEAR(got.left(), want.left(), 1e-9);
            EXPECT_NEAR(got.top(), want.top(), 1e-9);
            EXPECT_NEAR(got.right(), want.right(), 1e-9);
            EXPECT_NEAR(got.bottom(), want.bottom(), 1e-9);
            copy = own;
            ++lines;
        } else if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item)) {
            auto* own = new QGraphicsRectItem(rect->rect());
            own->setPen(rect->pen());
            own->setBrush(rect->brush());
            copy = own;
            // The frame and any band are rectangles too, but only those of 1 by 1 count as
            // markers.
            markers += rect->rect().size() == QSizeF(1, 1) ? 1 : 0;
        } else if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item)) {
            copy = new QGraphicsTextItem(text->toPlainText());
        }
        // Fails for an item that is not a line, rectangle or text, as the plain scene would then
        // lack it.
        ASSERT_NE(copy, nullptr);
        copy->setPos(item->pos());
        plain.addItem(copy);
    }
    // One line for each of the 399 steps, plus the zero line and the legend line.
    EXPECT_EQ(lines, 399 + 1 + 1);
    EXPECT_EQ(markers, 399);
    // The plain view is fitted to the bounds of all its items. An equal transform shows that
    // draw_chart fitted its own view in the same way.
    plainView.fitInView(plain.itemsBoundingRect(), Qt::KeepAspectRatio);
    EXPECT_EQ(chart.m_view.transform(), plainView.transform());
    EXPECT_EQ(chart.m_view.grab().toImage(), plainView.grab().toImage());
}

class ChartErrors : public OvErrorFixture
{
};

TEST_F(ChartErrors, AViewWithoutASceneIsRefused)
{
    return_on_all();
    QTableWidget table(1, 1);
    // A view made without a scene returns null from scene(), which is the condition the assertion
    // in draw_chart refuses.
    QGraphicsView view;
    const int rc = OvGraphicsSceneQt::draw_chart(&view, &table, true, true);
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(m_error->get_code(), OvErrC_Assert);
    EXPECT_EQ(m_error->get_severity(), 3);
    EXPECT_EQ(ov_err_get_details(), "Assertion Failed: scene != NULL");
}

// A middle-button event at a scene point, pressed at another.
void send_mouse(QGraphicsScene& scene, QEvent::Type type, QPointF down, QPointF at,
                Qt::MouseButtons held)
{
    QGraphicsSceneMouseEvent event(type);
    // A move is not caused by a button, so it names none, while a press or release names the
    // middle one. The held argument is the state after the event: the middle button during press
    // and move, none at release.
    event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::MiddleButton);
    event.setButtons(held);
    event.setButtonDownScenePos(Qt::MiddleButton, down);
    event.setScenePos(at);
    QCoreApplication::sendEvent(&scene, &event);
}

TEST(ChartZoom, TheWheelScalesEveryViewInSteps)
{
    struct Case {
        int delta;
        double factor;
    };
    // A full step is 120. Each step up multiplies by 1.2 and each step down by 0.8, so 240 gives
    // 1.2 * 1.2 = 1.44 and -360 gives 0.8 * 0.8 * 0.8 = 0.512. Less than one step in either
    // direction changes nothing.
    const Case cases[] = {{240, 1.44}, {-120, 0.8}, {-360, 0.512}, {119, 1.0}, {-119, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        OvGraphicsSceneQt scene;
        QGraphicsView first(&scene);
        QGraphicsView second(&scene);
        // Starting at 2 shows that the factor multiplies the scale a view already has: a delta of
        // 240 leaves this one at 2.88.
        second.setTransform(QTransform::fromScale(2, 2));
        QGraphicsSceneWheelEvent event(QEvent::GraphicsSceneWheel);
        event.setDelta(c.delta);
        // Scene wheel events start out accepted, so this makes sure that the acceptance checked
        // below comes from the scene.
        event.ignore();
        QCoreApplication::sendEvent(&scene, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_NEAR(first.transform().m11(), c.factor, 1e-12);
        EXPECT_NEAR(first.transform().m22(), c.factor, 1e-12);
        EXPECT_NEAR(second.transform().m11(), 2 * c.factor, 1e-12);
    }
}

TEST(ChartZoom, DraggingWithTheMiddleButtonFramesTheRectangleTheViewIsFittedTo)
{
    OvGraphicsSceneQt scene;
    scene.addRect(0, 0, 1000, 1000);
    QGraphicsView view(&scene);
    view.resize(kWidth, kHeight);
    const int before = scene.items().size();

    send_mouse(scene, QEvent::GraphicsSceneMousePress, {50, 60}, {50, 60}, Qt::MiddleButton);
    // The press alone already adds the band to the scene, and the release takes it out again.
    ASSERT_EQ(scene.items().size(), before + 1);
    // The drag goes left and down, so the band must be turned into a rectangle of positive size:
    // from x 10 to 50 and y 60 to 200, which is 40 by 140.
    send_mouse(scene, QEvent::GraphicsSceneMouseMove, {50, 60}, {10, 200}, Qt::MiddleButton);
    QGraphicsRectItem* band = nullptr;
    for (QGraphicsItem* item : scene.items())
        if (item->zValue() == 100)
            band = qgraphicsitem_cast<QGraphicsRectItem*>(item);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->rect(), QRectF(10, 60, 40, 140));
    EXPECT_EQ(band->pen(), QPen(QColor(255, 0, 0, 255), 1));
    EXPECT_EQ(band->brush(), QBrush());

    send_mouse(scene, QEvent::GraphicsSceneMouseRelease, {50, 60}, {10, 200}, Qt::NoButton);
    EXPECT_EQ(scene.items().size(), before);
    QGraphicsScene other;
    // The same content and view size give the same scroll bars and viewport, on which the result
    // of fitInView depends.
    other.addRect(0, 0, 1000, 1000);
    QGraphicsView fitted(&other);
    fitted.resize(kWidth, kHeight);
    fitted.fitInView(QRectF(10, 60, 40, 140), Qt::KeepAspectRatio);
    // Without this check, two views that were both left unfitted would compare equal below.
    EXPECT_FALSE(view.transform().isIdentity());
    EXPECT_EQ(view.transform(), fitted.transform());
}

TEST(ChartZoom, AMiddleClickWithoutAreaLeavesTheViewAsItWas)
{
    OvGraphicsSceneQt scene;
    QGraphicsView view(&scene);
    // Press and release at one point leave a band without area. It must be removed, and the view
    // must not be fitted to it.
    send_mouse(scene, QEvent::GraphicsSceneMousePress, {5, 5}, {5, 5}, Qt::MiddleButton);
    send_mouse(scene, QEvent::GraphicsSceneMouseRelease, {5, 5}, {5, 5}, Qt::NoButton);
    EXPECT_TRUE(scene.items().empty());
    EXPECT_TRUE(view.transform().isIdentity());
}

TEST(ChartZoom, TheChartDrawsIntoAZoomingScene)
{
    OvGraphicsSceneQt scene;
    QGraphicsView view(&scene);
    view.resize(kWidth, kHeight);
    QTableWidget table(1, 2);
    table.setItem(0, 0, new QTableWidgetItem("1"));
    table.setItem(0, 1, new QTableWidgetItem("2"));
    // The table has no headers and no selection, so row 0 is charted without a legend. Here the
    // target is an OvGraphicsSceneQt, where the Chart helper uses a plain scene.
    ASSERT_EQ(OvGraphicsSceneQt::draw_chart(&view, &table, false, false), OvErrC_ok);
    EXPECT_FALSE(scene.items().empty());
    EXPECT_TRUE(view.renderHints() & QPainter::Antialiasing);
}

TEST(ChartScene, DumpsItsClassName)
{
    OvGraphicsSceneQt scene;
    OvGraphicsSceneQt copy(scene);
    EXPECT_TRUE(copy == scene);
    std::ostringstream out;
    // Level 2 indents by eight spaces, four for each level, while the stream operator writes the
    // copy without an indent.
    scene.dump(out, 2);
    out << copy;
    EXPECT_EQ(out.str(), "        OvGraphicsSceneQt\nOvGraphicsSceneQt\n");
}

} // namespace
