// Draws the stage's two built-in pictures: a festive 1280 x 960 background that keeps yellow and
// white text readable, and the 122 x 50 strip along the stage's bottom edge.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

void drawBackground(const QString& file) {
    QImage image(1280, 960, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Deep festive red, lighter behind the centre where the names roll.
    QRadialGradient ground(QPointF(640, 470), 820);
    ground.setColorAt(0.0, QColor(0x8E, 0x12, 0x1E));
    ground.setColorAt(0.55, QColor(0x6A, 0x0A, 0x14));
    ground.setColorAt(1.0, QColor(0x33, 0x03, 0x09));
    p.fillRect(image.rect(), ground);

    // Soft rays from the top centre.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 24; ++i) {
        const double a0 = M_PI * (0.04 + i * 0.04);
        const double a1 = a0 + M_PI * 0.015;
        QPainterPath ray;
        ray.moveTo(640, -40);
        ray.lineTo(640 + 1600 * std::cos(a0), -40 + 1600 * std::sin(a0));
        ray.lineTo(640 + 1600 * std::cos(a1), -40 + 1600 * std::sin(a1));
        ray.closeSubpath();
        p.setBrush(QColor(255, 210, 120, 9));
        p.drawPath(ray);
    }

    // Golden arcs framing the top and the bottom.
    QPen gold(QColor(0xE8, 0xB9, 0x4A, 170), 6);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 3; ++k) {
        gold.setWidthF(6 - k * 1.5);
        gold.setColor(QColor(0xE8, 0xB9, 0x4A, 170 - k * 40));
        p.setPen(gold);
        p.drawArc(QRectF(-200, -520 - k * 26, 1680, 760), 180 * 16, 180 * 16);
        p.drawArc(QRectF(-200, 720 + k * 26, 1680, 760), 0, 180 * 16);
    }

    // Lanterns hanging at both upper corners.
    auto lantern = [&](double x, double y, double s) {
        p.setPen(QPen(QColor(0xE8, 0xB9, 0x4A), 2));
        p.drawLine(QPointF(x, 0), QPointF(x, y - s * 0.55));
        QRadialGradient glow(QPointF(x - s * 0.15, y - s * 0.1), s);
        glow.setColorAt(0, QColor(0xFF, 0x5A, 0x3C));
        glow.setColorAt(1, QColor(0xB0, 0x10, 0x10));
        p.setBrush(glow);
        p.setPen(QPen(QColor(0xE8, 0xB9, 0x4A), 2));
        p.drawEllipse(QPointF(x, y), s * 0.7, s * 0.55);
        p.setBrush(QColor(0xE8, 0xB9, 0x4A));
        p.drawRect(QRectF(x - s * 0.25, y - s * 0.62, s * 0.5, s * 0.12));
        p.drawRect(QRectF(x - s * 0.25, y + s * 0.5, s * 0.5, s * 0.12));
        p.setPen(QPen(QColor(0xE8, 0xB9, 0x4A), 3));
        for (int t = -2; t <= 2; ++t)
            p.drawLine(QPointF(x + t * s * 0.06, y + s * 0.62), QPointF(x + t * s * 0.06, y + s * 0.95));
    };
    // Small and high, clear of the prize text and picture on the right.
    lantern(70, 85, 62);
    lantern(170, 55, 44);
    lantern(1210, 85, 62);
    lantern(1110, 55, 44);

    // Confetti and sparkles, kept mostly to the edges so the centre stays calm.
    std::mt19937 rng(20240101);
    std::uniform_real_distribution<double> ux(0, 1280), uy(0, 960), ua(0, 360), us(4, 12);
    const QColor confetti[] = {QColor(0xFF, 0xD5, 0x4F), QColor(0xFF, 0xF3, 0xC4), QColor(0xFF, 0x8A, 0x65),
                               QColor(0xF4, 0xC4, 0x30)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 420; ++i) {
        const double x = ux(rng);
        const double y = uy(rng);
        const double dx = (x - 640) / 640;
        const double dy = (y - 480) / 480;
        if (dx * dx + dy * dy < 0.45)
            continue;
        QColor c = confetti[i % 4];
        c.setAlpha(150);
        p.save();
        p.translate(x, y);
        p.rotate(ua(rng));
        p.setBrush(c);
        const double s = us(rng);
        if (i % 3 == 0)
            p.drawEllipse(QPointF(0, 0), s / 2.5, s / 2.5);
        else
            p.drawRect(QRectF(-s / 2, -s / 5, s, s / 2.5));
        p.restore();
    }

    // A gentle darkening behind the rolling names keeps yellow text crisp.
    QRadialGradient calm(QPointF(640, 500), 420);
    calm.setColorAt(0, QColor(0, 0, 0, 70));
    calm.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(calm);
    p.drawEllipse(QPointF(640, 500), 420, 420);
    p.end();
    image.save(file, "JPG", 90);
}

void drawStrip(const QString& file) {
    QImage image(122, 50, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 0, 50);
    ground.setColorAt(0, QColor(0x4A, 0x05, 0x0C));
    ground.setColorAt(1, QColor(0x22, 0x02, 0x06));
    p.fillRect(image.rect(), ground);
    p.setPen(QPen(QColor(0xE8, 0xB9, 0x4A), 3));
    p.drawLine(0, 1, 122, 1);
    p.setPen(QPen(QColor(0xE8, 0xB9, 0x4A, 90), 1));
    p.drawLine(0, 5, 122, 5);
    p.end();
    image.save(file, "JPG", 92);
}

// The program's icon: a red lantern-like disc with a gold ring and a gold star.
void drawIcon(const QString& file) {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient disc(QPointF(110, 100), 150);
    disc.setColorAt(0, QColor(0xE8, 0x2A, 0x2A));
    disc.setColorAt(1, QColor(0x8C, 0x0A, 0x10));
    p.setBrush(disc);
    p.setPen(QPen(QColor(0xE8, 0xB9, 0x4A), 12));
    p.drawEllipse(QRectF(16, 16, 224, 224));
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 38 : 92;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(128 + radius * std::cos(angle), 132 + radius * std::sin(angle));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF5, 0xCE, 0x5A));
    p.drawPolygon(star);
    p.end();
    image.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: luckydraw-makepictures BACKGROUND.jpg STRIP.jpg [ICON.png]\n");
        return 2;
    }
    drawBackground(QString::fromLocal8Bit(argv[1]));
    drawStrip(QString::fromLocal8Bit(argv[2]));
    if (argc == 4)
        drawIcon(QString::fromLocal8Bit(argv[3]));
    return 0;
}
