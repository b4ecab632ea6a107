/*
 * Draws a stopwatch face whose hands show the time elapsed since inicia, measured by a
 * QElapsedTimer while a 200 ms QTimer polls it. tic repaints only when the whole second changes.
 * para stores the elapsed time in parado_, and once the timer is inactive transcurrido returns
 * that value. paintEvent turns the value into hand angles through agujasPara.
 */
#include "widgets/reloj.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace widgets {

RelojTranscurrido::RelojTranscurrido(QWidget* parent) : QWidget(parent) {
    // Polling at 200 ms means the second hand jumps at most a fifth of a second late.
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &RelojTranscurrido::tic);
    setMinimumSize(40, 40);
}

void RelojTranscurrido::inicia() {
    parado_ = 0;
    // At start tic computes second 0, which equals this, so it skips the repaint; the update()
    // below paints the first frame instead.
    ultimoSegundo_ = 0;
    reloj_.start();
    timer_.start();
    update();
}

void RelojTranscurrido::para() {
    if (!timer_.isActive()) return;
    // Read before stopping, because transcurrido reads reloj_ only while the timer is active.
    parado_ = reloj_.elapsed();
    timer_.stop();
    update();
}

std::int64_t RelojTranscurrido::transcurrido() const { return timer_.isActive() ? reloj_.elapsed() : parado_; }

void RelojTranscurrido::tic() {
    const std::int64_t s = transcurrido() / 1000;
    if (s == ultimoSegundo_) return;
    ultimoSegundo_ = s;
    update();
}

RelojTranscurrido::Agujas RelojTranscurrido::agujasPara(std::int64_t ms) {
    ms = std::max<std::int64_t>(0, ms);
    const std::int64_t s = ms / 1000;  // whole seconds: the second hand jumps
    Agujas a;
    // Example: 3725000 ms gives s = 3725, so seconds 5 * 6 = 30°, minutes 125 / 10 = 12.5° (0.1°
    // per second), hours 3725 / 120 ≈ 31.04°.
    a.segundos = static_cast<double>(s % 60) * 6.0;
    a.minutos = static_cast<double>(s % 3600) / 10.0;
    a.horas = static_cast<double>(s % 43200) / 120.0;
    return a;
}

void RelojTranscurrido::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int lado = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // All drawing uses a 200 by 200 square centred on the widget, so the face of radius 96 fits
    // the shorter side.
    p.scale(lado / 200.0, lado / 200.0);

    // Face and marks.
    p.setPen(QPen(QColor(60, 60, 60), 4));
    p.setBrush(QColor(250, 248, 235));
    p.drawEllipse(QPointF(0, 0), 96, 96);
    for (int i = 0; i < 60; ++i) {
        p.save();
        p.rotate(i * 6.0);
        if (i % 5 == 0) {
            p.setPen(QPen(QColor(40, 40, 40), 5));
            p.drawLine(QPointF(0, -86), QPointF(0, -74));
        } else {
            p.setPen(QPen(QColor(110, 110, 110), 2));
            p.drawLine(QPointF(0, -86), QPointF(0, -81));
        }
        p.restore();
    }

    const Agujas a = agujasPara(transcurrido());
    auto aguja = [&](double grados, double largo, double ancho, const QColor& color) {
        p.save();
        p.rotate(grados);
        p.setPen(QPen(color, ancho, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, 10), QPointF(0, -largo));
        p.restore();
    };
    aguja(a.horas, 48, 8, QColor(30, 30, 30));
    aguja(a.minutos, 70, 5, QColor(30, 30, 30));
    aguja(a.segundos, 80, 2, QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QPointF(0, 0), 5, 5);
}

}  // namespace widgets
