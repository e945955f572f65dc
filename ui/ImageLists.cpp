/*
 * Builds the program's icons: the platform theme's icon when there is one, otherwise a glyph drawn
 * here as a white symbol on a rounded ground. Glyphs are drawn on a 100 x 100 canvas that
 * DrawGlyph scales to the size asked for, so every coordinate in drawSymbol is in hundredths of
 * the icon's side. TImageList keeps names and icons in two lists filled in step, so the fill
 * functions' order fixes each icon's index.
 */
#include "ImageLists.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Four grounds: Delete, Clear, Exit and Cancel share one, Start, Add, Ok, Generate and Import
// another, Prize, Winners and Restart a third, and every other glyph gets the default.
QColor groundOf(Glyph g) {
    switch (g) {
    case Glyph::Delete:
    case Glyph::Clear:
    case Glyph::Exit:
    case Glyph::Cancel:
        return QColor(0xC6, 0x28, 0x28);
    case Glyph::Start:
    case Glyph::Add:
    case Glyph::Ok:
    case Glyph::Generate:
    case Glyph::Import:
        return QColor(0x2E, 0x7D, 0x32);
    case Glyph::Prize:
    case Glyph::Winners:
    case Glyph::Restart:
        return QColor(0xE6, 0x8A, 0x00);
    default:
        return QColor(0x1E, 0x5A, 0xA8);
    }
}

// Draws the symbol in white on a 100 x 100 canvas.
void drawSymbol(QPainter& p, Glyph g) {
    // A 10-unit round-capped pen, a tenth of the icon's side once scaled; glyphs that need a fill
    // set the white brush themselves.
    QPen pen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The shaft ends 4 units short of the head's tip, e.g. up runs from y 78 to 26 with the tip at
    // 22, so the round caps meet under the head.
    auto arrow = [&](bool up) {
        QPainterPath path;
        path.moveTo(50, up ? 78 : 22);
        path.lineTo(50, up ? 26 : 74);
        p.drawPath(path);
        QPolygonF head;
        head << QPointF(28, up ? 46 : 54) << QPointF(50, up ? 22 : 78) << QPointF(72, up ? 46 : 54);
        p.drawPolyline(head);
    };
    switch (g) {
    case Glyph::Prize: { // trophy
        // Angles are in sixteenths of a degree: starting at 180° and sweeping 180°
        // counterclockwise draws the lower half of the circle centred at (50, 42), whose bottom at
        // y 64 is where the stem starts.
        p.drawArc(QRectF(28, 20, 44, 44), 180 * 16, 180 * 16);
        p.drawLine(28, 22, 72, 22);
        p.drawLine(28, 22, 28, 42);
        p.drawLine(72, 22, 72, 42);
        p.drawLine(50, 64, 50, 76);
        p.drawLine(34, 80, 66, 80);
        break;
    }
    case Glyph::Names:
    case Glyph::List:
        for (int y : {30, 50, 70}) {
            p.drawPoint(26, y);
            p.drawLine(40, y, 76, y);
        }
        break;
    case Glyph::Start: {
        p.setBrush(Qt::white);
        QPolygonF tri;
        tri << QPointF(36, 24) << QPointF(76, 50) << QPointF(36, 76);
        p.drawPolygon(tri);
        break;
    }
    case Glyph::Winners: { // star
        p.setBrush(Qt::white);
        QPolygonF star;
        // Ten points alternate outer radius 32 and inner 14, 36° apart, starting at -90°, so the
        // first outer point is straight up at (50, 20).
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 14 : 32;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(50 + r * std::cos(a), 52 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case Glyph::Export:
    case Glyph::Save:
        p.drawRect(QRectF(24, 24, 52, 52));
        p.drawLine(36, 24, 36, 40);
        p.drawLine(36, 40, 64, 40);
        p.drawLine(64, 40, 64, 24);
        break;
    case Glyph::Restart:
    case Glyph::Refresh: {
        // Sweeping 300° from 30° leaves a 60° gap on the right; the head sits at the arc's
        // upper-right end.
        p.drawArc(QRectF(24, 24, 52, 52), 30 * 16, 300 * 16);
        QPolygonF head;
        head << QPointF(62, 22) << QPointF(76, 30) << QPointF(66, 44);
        p.drawPolyline(head);
        break;
    }
    case Glyph::FullScreen:
        p.drawPolyline(QPolygonF({QPointF(24, 40), QPointF(24, 24), QPointF(40, 24)}));
        p.drawPolyline(QPolygonF({QPointF(60, 24), QPointF(76, 24), QPointF(76, 40)}));
        p.drawPolyline(QPolygonF({QPointF(76, 60), QPointF(76, 76), QPointF(60, 76)}));
        p.drawPolyline(QPolygonF({QPointF(40, 76), QPointF(24, 76), QPointF(24, 60)}));
        break;
    case Glyph::Settings: { // gear
        p.drawEllipse(QPointF(50, 50), 12, 12);
        for (int i = 0; i < 8; ++i) {
            // Eight teeth 45° apart, each a radial line from the outer circle at radius 22 out to
            // 32.
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(50 + 22 * std::cos(a), 50 + 22 * std::sin(a)),
                       QPointF(50 + 32 * std::cos(a), 50 + 32 * std::sin(a)));
        }
        p.drawEllipse(QPointF(50, 50), 22, 22);
        break;
    }
    case Glyph::Exit:
        // The arc runs from 120° round to 60°, leaving a gap at the top that the line from y 20 to
        // 50 fills.
        p.drawArc(QRectF(24, 26, 52, 52), 120 * 16, 300 * 16);
        p.drawLine(50, 20, 50, 50);
        break;
    case Glyph::Add:
    case Glyph::Generate:
        p.drawLine(50, 24, 50, 76);
        p.drawLine(24, 50, 76, 50);
        break;
    case Glyph::Edit:
        p.drawLine(30, 70, 70, 30);
        p.drawLine(26, 76, 34, 74);
        break;
    case Glyph::Delete:
    case Glyph::Cancel:
        p.drawLine(30, 30, 70, 70);
        p.drawLine(70, 30, 30, 70);
        break;
    case Glyph::Up:
        arrow(true);
        break;
    case Glyph::Down:
    case Glyph::Import:
        arrow(false);
        break;
    case Glyph::Clear:
        p.drawRect(QRectF(32, 34, 36, 42));
        p.drawLine(24, 28, 76, 28);
        p.drawLine(44, 22, 56, 22);
        break;
    case Glyph::Search:
        p.drawEllipse(QPointF(44, 44), 18, 18);
        p.drawLine(57, 57, 76, 76);
        break;
    case Glyph::Folder:
        p.drawPolyline(QPolygonF({QPointF(22, 74), QPointF(22, 28), QPointF(42, 28), QPointF(48, 36),
                                  QPointF(78, 36), QPointF(78, 74), QPointF(22, 74)}));
        break;
    case Glyph::Ok:
        p.drawPolyline(QPolygonF({QPointF(26, 52), QPointF(42, 68), QPointF(74, 32)}));
        break;
    }
}

} // namespace

QPixmap DrawGlyph(Glyph glyph, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 20 a canvas unit is 0.2 pixels, so the 10-unit pen draws 2 pixels wide and the
    // ground keeps a margin under 1 pixel.
    p.scale(size / 100.0, size / 100.0);
    // No pen for the ground, so the rounded square has no outline; drawSymbol sets its own pen
    // afterwards.
    p.setPen(Qt::NoPen);
    p.setBrush(groundOf(glyph));
    p.drawRoundedRect(QRectF(4, 4, 92, 92), 18, 18);
    drawSymbol(p, glyph);
    return pixmap;
}

QIcon ThemeIcon(const QString& themeName, Glyph fallback, int size) {
    const QIcon themed = QIcon::fromTheme(themeName);
    // The themed icon is rendered once to a pixmap of the given size, so the returned icon holds
    // that single size.
    if (!themed.isNull())
        return QIcon(themed.pixmap(size, size));
    return QIcon(DrawGlyph(fallback, size));
}

// Returns the new icon's index; names may repeat, and icon(name) then finds the first.
int TImageList::add(const QString& name, const QString& themeName, Glyph fallback) {
    m_names.append(name);
    m_icons.append(ThemeIcon(themeName, fallback, m_size));
    return count() - 1;
}

QIcon TImageList::icon(const QString& name) const {
    // An unknown name gives indexOf -1, and QList::value(-1) returns an empty QIcon.
    return m_icons.value(m_names.indexOf(name));
}

// The order here fixes the indices: NPrize is 0 and NCloseAll 8.
void FillMenuImageList(TImageList& list) {
    list.add(QStringLiteral("NPrize"), QStringLiteral("applications-games"), Glyph::Prize);
    list.add(QStringLiteral("NName"), QStringLiteral("system-users"), Glyph::Names);
    list.add(QStringLiteral("NOpenPrizeTask"), QStringLiteral("media-playback-start"), Glyph::Start);
    list.add(QStringLiteral("NShowLuckyName"), QStringLiteral("emblem-favorite"), Glyph::Winners);
    list.add(QStringLiteral("NExportLucky"), QStringLiteral("document-save-as"), Glyph::Export);
    list.add(QStringLiteral("NPrizeAgain"), QStringLiteral("view-refresh"), Glyph::Restart);
    list.add(QStringLiteral("NFullWindow"), QStringLiteral("view-fullscreen"), Glyph::FullScreen);
    list.add(QStringLiteral("NSetting"), QStringLiteral("preferences-system"), Glyph::Settings);
    list.add(QStringLiteral("NCloseAll"), QStringLiteral("application-exit"), Glyph::Exit);
}

namespace {
struct TButtonIcon {
    const char* name;
    const char* themeName;
    Glyph fallback;
};
// One table serves both FillButtonImageList, whose indices follow this order, and ButtonIcon,
// which looks one entry up by name.
const TButtonIcon kButtonIcons[] = {
    {"add", "list-add", Glyph::Add},
    {"edit", "document-edit", Glyph::Edit},
    {"delete", "edit-delete", Glyph::Delete},
    {"refresh", "view-refresh", Glyph::Refresh},
    {"up", "go-up", Glyph::Up},
    {"down", "go-down", Glyph::Down},
    {"clear", "edit-clear", Glyph::Clear},
    {"save", "document-save", Glyph::Save},
    {"search", "edit-find", Glyph::Search},
    {"folder", "folder-open", Glyph::Folder},
    {"import", "document-import", Glyph::Import},
    {"export", "document-export", Glyph::Export},
    {"generate", "list-add", Glyph::Generate},
    {"ok", "dialog-ok", Glyph::Ok},
    {"cancel", "dialog-cancel", Glyph::Cancel},
    {"list", "view-list-details", Glyph::List},
    {"winners", "emblem-favorite", Glyph::Winners},
};
// ButtonIcon always draws at this size, whatever size a filled list has.
constexpr int kButtonIconSize = 20;
} // namespace

void FillButtonImageList(TImageList& list) {
    for (const TButtonIcon& b : kButtonIcons)
        list.add(QLatin1String(b.name), QLatin1String(b.themeName), b.fallback);
}

// A linear search; an unknown name gives a null QIcon.
QIcon ButtonIcon(const QString& name) {
    for (const TButtonIcon& b : kButtonIcons)
        if (name == QLatin1String(b.name))
            return ThemeIcon(QLatin1String(b.themeName), b.fallback, kButtonIconSize);
    return {};
}
