#pragma once
// Paints a laid-out vector diagram: the polar grid, the arrows with their
// barbs and names. Any QPainter will do (the window's picture, a test's image).
#include <QColor>

class QPainter;
struct VectorDiagram;

void paintVectorDiagram(QPainter &painter, const VectorDiagram &diagram, const QColor &background);
