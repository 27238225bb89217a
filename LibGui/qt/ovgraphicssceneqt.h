#pragma once

#include <QGraphicsScene>
#include <QRectF>

#include <iosfwd>

class QGraphicsRectItem;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;
class QGraphicsView;
class QTableWidget;

namespace Orvalin {

// A scene whose views the user zooms: dragging with the middle button frames the rectangle the
// views are fitted to on release, and the wheel scales them in steps. draw_chart draws the line
// chart of a table's selected rows into any view's scene, this class or a plain one.
class OvGraphicsSceneQt : public QGraphicsScene
{
public:
    OvGraphicsSceneQt();
    // A scene of its own: items and views are not copied.
    OvGraphicsSceneQt(const OvGraphicsSceneQt& other);
    ~OvGraphicsSceneQt() override;

    // The scene has no state to reset, copy or compare.
    void reset() {}
    OvGraphicsSceneQt& operator=(const OvGraphicsSceneQt&) { return *this; }
    bool operator==(const OvGraphicsSceneQt&) const { return true; }

    // The rectangle between the scene point where the button went down and the current one.
    static QRectF drag_rect(QGraphicsSceneMouseEvent* event, Qt::MouseButton button);
    // Scales every view of the scene by the factor in both directions.
    void zoom(double factor);

    // Replaces everything in the view's scene with a line chart of the table's selected rows (the
    // first row when none is selected), one series a row across every column, and fits the view
    // to it. Cells are numbers in the "C" locale, durations (a text with a colon) in hours, or
    // empty: a missing value, which carries the line forward. includeZero stretches each series'
    // range to 0; commonScale draws every series on the range that covers them all. A view without
    // a scene is an error; a table without columns leaves the scene empty.
    static int draw_chart(QGraphicsView* view, QTableWidget* table, bool includeZero,
                          bool commonScale);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    // The rubber band while the middle button is held, null otherwise.
    QGraphicsRectItem* m_zoomRect = nullptr;
};

std::ostream& operator<<(std::ostream& out, const OvGraphicsSceneQt& scene);

} // namespace Orvalin
