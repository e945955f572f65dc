/*
 * Lays out the stage's labels. It anchors children as the stage resizes; styles and places the
 * titles, the bottom strip, the notice and the prize display; and decides how the names of a press
 * fill the free area. For the names, MeasureNameWidths samples the pool's widths per point, and
 * DecideNamesLayout tries point sizes against the area to choose columns, column width and rows.
 * TShownNames caches both the measurement and the decision, keyed by name count, font, area and
 * stage size, and applies them to a TStageLabel. StageFreeArea supplies the rectangle those
 * decisions work within.
 */
#include "StageLayout.h"

#include "ui_ufrmMain.h"

#include "AppPaths.h"
#include "IniHelper.h"
#include "PictureLoader.h"
#include "TStageLabel.h"
#include "TextConvert.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace {
const int kBottomLinePixels = 17;
const int kNoticePixels = 16; // as the tip it stands in for
const double kSmallestPrizePixels = 14;
} // namespace

// Distances and fractions are kept in the state, so passing through a tiny size (the slide-in starts one
// pixel high) loses nothing.
void reanchor(TAnchorState& state, const QSize& oldSize, const QSize& newSize) {
    QWidget* w = state.widget;
    const QRect r = w->geometry();
    if (r != state.placed) { // placed by the stage itself since: measure afresh
        // The centre is stored as a fraction of the old size, with the divisor held at one or more
        // so a zero-sized stage cannot divide by zero. Example: a widget 100 wide at x = 200 on an
        // 800-wide stage gives (200 + 50) / 800 = 0.3125.
        state.centreX = (r.left() + r.width() / 2.0) / std::max(1, oldSize.width());
        state.centreY = (r.top() + r.height() / 2.0) / std::max(1, oldSize.height());
        // The gaps to the old right and bottom edges, which an axis anchored on its far side
        // keeps.
        state.farX = oldSize.width() - (r.left() + r.width());
        state.farY = oldSize.height() - (r.top() + r.height());
        state.width = r.width();
        state.height = r.height();
    }
    // Works on one axis. With both edges anchored, the length stretches to keep both gaps, never
    // going below zero. With only the far edge, the far gap is kept; with only the near edge, the
    // position is kept; with neither, the centre fraction is kept. Example: centre 0.3125, length
    // 100 and a new size of 1024 give 320 - 50 = 270.
    const auto axis = [](int start, int length, int far, double centre, bool nearEdge, bool farEdge, int size,
                         int* newLength) {
        *newLength = length;
        if (nearEdge && farEdge) {
            *newLength = std::max(0, size - far - start);
            return start;
        }
        if (farEdge)
            return size - far - length;
        if (nearEdge)
            return start;
        return static_cast<int>(centre * size - length / 2.0);
    };
    const int a = state.anchors;
    int width = 0;
    int height = 0;
    // Uses the stored width and height, not the widget's current ones, so a size squeezed while
    // passing through a tiny area comes back to what was placed.
    const int left = axis(r.left(), state.width, state.farX, state.centreX, a & AnchorLeft, a & AnchorRight,
                          newSize.width(), &width);
    const int top = axis(r.top(), state.height, state.farY, state.centreY, a & AnchorTop, a & AnchorBottom,
                         newSize.height(), &height);
    w->setGeometry(left, top, width, height);
    // Read back from the widget after setGeometry, so the next call can tell the stage's own moves
    // (a different geometry) from this placement.
    state.placed = w->geometry();
}

// Only the small icon size is overridden; every other metric comes from the base style.
int TMenuIconStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize)
        return m_iconSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void styleLabel(QWidget* label, const QString& family, int pixelSize, bool bold, const QColor& color) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Resized to the text in its new font, so callers that place the label by its width and height
    // see the new size.
    label->adjustSize();
}

namespace {
TNameWidths WidthsOf(std::vector<double> perPoint) {
    TNameWidths widths;
    if (perPoint.empty())
        return widths;
    // Sorted widest first. The entry a tenth of the way down is the width that nine tenths of the
    // sample do not exceed. Example: 50 samples give index 5, the sixth widest.
    std::sort(perPoint.begin(), perPoint.end(), std::greater<>());
    widths.typicalPerPoint = perPoint[perPoint.size() / 10];
    widths.samplePerPoint = std::move(perPoint);
    return widths;
}
} // namespace

TNameWidths MeasureNameWidths(const QStringList& pool, const QFont& font) {
    const QFontMetrics metrics(font);
    // Integer division: with up to 3,999 names every one is measured, while 10,000 names give a
    // step of 5 and 2,000 samples.
    const qsizetype step = std::max<qsizetype>(1, pool.size() / 2000);
    // Widths are stored per point so one measurement serves any size. The point size is held at 1
    // or more because a font set in pixels reports a point size of -1.
    const double points = std::max(1.0, font.pointSizeF());
    std::vector<double> sample;
    sample.reserve(static_cast<size_t>(pool.size() / step + 1));
    for (qsizetype i = 0; i < pool.size(); i += step)
        sample.push_back(metrics.horizontalAdvance(pool[i]) / points);
    return WidthsOf(std::move(sample));
}

namespace {
double StageScale(const QSize& stage) {
    // Scales against 1024 x 768 by the tighter axis, never below 1. Example: 1920 x 1080 gives
    // min(1.875, 1.406) = 1.406, so the smallest name is about 19.7 px.
    return std::max(1.0, std::min(stage.width() / 1024.0, stage.height() / 768.0));
}
} // namespace

double SmallestNamePixels(const QSize& stage) {
    return 14.0 * StageScale(stage);
}

double ReadableNamePixels(const QSize& stage) {
    // A long name may shrink beside its neighbours to the smallest size: seven tenths of this.
    return 20.0 * StageScale(stage);
}

namespace {
// Rows that a press of that many names is expected to need in columns of that width: a name wider
// than its column takes more than one row, set as closely as the smallest size allows.
double RowsForPress(const TNameWidths& widths, int names, double points, int room, double smallest) {
    // Walks the sample widest first, adding the extra rows each overflowing name needs, and stops
    // at the first name that fits one row. The average extra rows per sampled name then scales the
    // name count. Example: 100 samples of which 10 need two rows give 100 names * 1.1 = 110 rows.
    double extra = 0;
    for (const double perPoint : widths.samplePerPoint) {
        const TLineFit fit = FitLine(perPoint * points, room, smallest, true, kMostNamePieces);
        if (fit.rows == 1)
            break; // the rest are narrower still
        extra += fit.rows - 1;
    }
    return names * (1.0 + extra / std::max<size_t>(1, widths.samplePerPoint.size()));
}
} // namespace

TNamesLayout DecideNamesLayout(int names, const TNameWidths& widths, const QFont& configuredFont,
                               const QRect& area, const QSize& stage, double dpi) {
    // Pixels per point at this resolution: 96 dpi gives 1.333.
    const double perPoint = dpi / 72.0;
    // Held at 2 pt or more, which also covers a font set in pixels whose point size reads -1.
    const double configured = std::max(2.0, configuredFont.pointSizeF());
    // The operator's size is the most; a smaller one set on purpose is kept.
    const double smallestPixels = std::min(SmallestNamePixels(stage), configured * perPoint);
    const double readablePixels = std::min(ReadableNamePixels(stage), configured * perPoint);
    struct TTrial {
        int columns = 1;
        int width = 0;
        int rows = 1;
        int pages = 1;
    };
    constexpr int kNoFit = INT_MAX / 2;
    const auto trial = [&](double points) {
        QFont font = configuredFont;
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        const int gap = metrics.height();
        TTrial t;
        // Rows that fit in the area at this size. With fewer than two there is no room left once a
        // row goes to the page number, so the trial is marked as not fitting.
        t.rows = area.height() / std::max(1, metrics.lineSpacing());
        t.width = area.width();
        if (t.rows < 2) {
            t.rows = std::max(1, t.rows);
            t.pages = kNoFit;
            return t;
        }
        // Columns are as wide as the typical name, with a gap of one line height between them.
        // Example: an area 900 wide, a typical name of 150 and a gap of 20 give 920 / 170 = 5
        // columns, each (900 - 80) / 5 = 164 wide.
        const int typical = static_cast<int>(std::ceil(widths.typicalPerPoint * points));
        const int most = std::max(1, (area.width() + gap) / (typical + gap));
        const int narrowest = most == 1 ? area.width() : (area.width() - (most - 1) * gap) / most;
        // The fraction of this size a long name may shrink to, capped at 1 when this size is
        // already below the smallest.
        const double smallest = std::min(1.0, smallestPixels / (points * perPoint));
        const double needed = RowsForPress(widths, names, points, narrowest, smallest);
        // When everything fits on one page, only as many columns as the expected rows need are
        // used, up to most, so fewer columns are each wider.
        if (needed <= double(t.rows) * most) {
            t.columns = std::clamp(static_cast<int>(std::ceil(needed / t.rows)), 1, most);
            t.width = t.columns == 1 ? area.width() : (area.width() - (t.columns - 1) * gap) / t.columns;
            return t;
        }
        const int perPage = (t.rows - 1) * most; // a row for the page's number
        t.columns = most;
        t.width = narrowest;
        t.pages = static_cast<int>(std::min<double>(kNoFit, std::ceil(needed / perPage)));
        return t;
    };
    double points = configured;
    TTrial chosen = trial(configured);
    const double readablePoints = readablePixels / perPoint;
    // The search runs only when the configured size needs pages and is larger than the readable
    // size; otherwise the configured size stands, pages and all.
    if (chosen.pages > 1 && configured > readablePoints) {
        // As large as it can be with no more pages than the readable size needs (one, if it fits).
        const TTrial least = trial(readablePoints);
        double low = readablePoints;
        double high = configured;
        // Bisection between the readable and the configured size. A middle size needing no more
        // pages than the readable size raises the low end, so low always meets that page count.
        // The search stops after 14 halvings or within a quarter point, and does not run at all
        // when even the readable size cannot fit.
        for (int step = 0; step < 14 && high - low > 0.25 && least.pages < kNoFit; ++step) {
            const double middle = (low + high) / 2;
            (trial(middle).pages <= least.pages ? low : high) = middle;
        }
        points = low;
        chosen = trial(low);
    }
    TNamesLayout layout;
    layout.points = points;
    layout.columns = chosen.columns;
    layout.columnWidth = chosen.width;
    layout.mostRows = chosen.rows;
    layout.smallestPixels = smallestPixels;
    // points equals configured only when no search ran, since the search's low end always stays
    // below configured.
    layout.asDesigned = chosen.columns == 1 && chosen.pages == 1 && points == configured;
    return layout;
}

namespace {
// A copy at a fixed 12 pt, so comparing faces notices a change of family, weight or style but not
// a change of size alone.
QFont FaceOf(QFont font) {
    font.setPointSize(12);
    return font;
}
} // namespace

void TShownNames::measurePool(const QStringList& pool, const QFont& font) {
    m_widths = MeasureNameWidths(pool, font);
    // An empty pool leaves m_measured false, so the next place measures the label's own lines
    // instead.
    m_measured = !pool.isEmpty();
    m_measuredFace = FaceOf(font);
    // Clears the cached decision, so the next place decides again with the new widths.
    m_decidedFor.reset();
}

void TShownNames::place(TStageLabel& label, const QFont& configuredFont, const QRect& area,
                        const QSize& stage, const QRect& subTitle) {
    if ((!m_measured || m_measuredFace != FaceOf(configuredFont)) && label.lineCount() > 0) {
        // Names shown without a start press of ours, or a font changed since: the names on the
        // label stand for the pool.
        QStringList lines;
        for (int i = 0; i < label.lineCount(); ++i)
            lines << label.line(i);
        measurePool(lines, configuredFont);
    }
    // The layout is kept while the name count, font, area and stage size stay the same, so each
    // tick of a roll reuses it.
    const TKey key{label.lineCount(), configuredFont, area, stage};
    if (m_decidedFor != key) {
        m_layout =
            DecideNamesLayout(label.lineCount(), m_widths, configuredFont, area, stage, label.logicalDpiY());
        m_decidedFor = key;
    }
    QFont font = configuredFont;
    font.setPointSizeF(m_layout.points);
    if (label.font() != font)
        label.setFont(font);
    label.setMostPieces(kMostNamePieces);
    label.setGrid(m_layout.columns, m_layout.columnWidth, m_layout.mostRows, m_layout.smallestPixels);
    label.adjustSize();
    if (m_layout.asDesigned) {
        // A small press: one name per line, placed as always but never outside the area.
        const int left = (stage.width() - label.width()) / 2;
        const int top = (stage.height() + subTitle.y() - subTitle.height() - label.height()) / 2;
        label.move(std::max(area.left(), std::min(left, area.right() + 1 - label.width())),
                   std::max(area.top(), std::min(top, area.bottom() + 1 - label.height())));
        return;
    }
    // Otherwise the label is centred in the area, and its top stays at the area's top when it is
    // taller than the area.
    label.move(area.left() + (area.width() - label.width()) / 2,
               area.top() + std::max(0, (area.height() - label.height()) / 2));
}

// No bounds are checked here; the page is stepped by one either way and handed to setPage.
bool TurnNamesPage(TStageLabel& label, int key) {
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        label.setPage(label.page() + 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        label.setPage(label.page() - 1);
        return true;
    default:
        return false;
    }
}

namespace {
// The label on one line in the strip's type, smaller where it is wider than the room.
void fitInto(QLabel* label, int pixels, int room) {
    QFont font = label->font();
    font.setPixelSize(pixels);
    label->setFont(font);
    label->adjustSize();
    if (label->width() <= room)
        return;
    // The first guess scales the size by the room over the measured width. It then steps down a
    // pixel at a time until the text's advance fits, ending at 1 px if nothing does. Example: 17
    // px measuring 340 wide in a room of 300 tries 15 px first.
    pixels = std::max(1, pixels * room / label->width());
    for (; pixels >= 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= room)
            break;
    }
    label->setFont(font);
    label->adjustSize();
}
} // namespace

void PlaceBottomLine(QLabel* line, const QWidget* clock, const QWidget* tips, const QSize& stage) {
    const int gap = 8;
    // The room runs from 8 px past the clock to 8 px before the tips. The line is centred on the
    // stage, then pushed right of the clock or left of the tips; the clock side wins when the line
    // is wider than the room.
    const int left = clock->geometry().right() + 1 + gap;
    const int right = tips->x() - gap;
    fitInto(line, kBottomLinePixels, std::max(1, right - left));
    const int centred = (stage.width() - line->width()) / 2;
    line->move(std::max(left, std::min(centred, right - line->width())), stage.height() - 5 - line->height());
}

void PlaceNoticeLine(QLabel* notice, const QSize& stage) {
    // The notice is at most two fifths of the stage wide: a stage 1024 wide allows 409 px.
    fitInto(notice, kNoticePixels, std::max(1, stage.width() * 2 / 5));
    notice->move(stage.width() - 7 - notice->width(), stage.height() - 8 - notice->height());
}

void ApplyTitleSetting(QLabel* label, const QString& prefix, const QString& defaultText, int designTop,
                       int defaultSize, const QString& defaultColor, int screenWidth,
                       const std::function<void(const std::function<void()>&)>& applySetting) {
    const QString ini = QString::fromUtf16(kConfigFile);
    const QString main = QStringLiteral("Main");
    const QString text = IniReadString(main, prefix, defaultText, ini);
    // Each side's margin defaults to 0 and goes through SaneMargin. Left and right shift the
    // centred title sideways, while top and bottom shift it from designTop.
    const auto margin = [&](const QString& key) {
        return SaneMargin(IniReadInteger(main, prefix + key, 0, ini));
    };
    const int top = margin(QStringLiteral("Top"));
    const int bottom = margin(QStringLiteral("Bottom"));
    const int left = margin(QStringLiteral("Left"));
    const int right = margin(QStringLiteral("Right"));
    const QString family =
        IniReadString(main, prefix + QStringLiteral("Font"), QStringLiteral("Tahoma"), ini);
    const int size =
        SaneFontSize(IniReadInteger(main, prefix + QStringLiteral("FontSize"), defaultSize, ini));
    const QString color = IniReadString(main, prefix + QStringLiteral("FontColor"), defaultColor, ini);

    label->setText(text);
    QFont font = label->font();
    font.setFamily(family);
    font.setPointSize(size);
    label->setFont(font);
    // Only the colour step goes through applySetting; the text, font and position are set whatever
    // it does.
    applySetting([&] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(StringToColor(color)));
        label->setPalette(palette);
    });
    label->adjustSize();
    // Example: a screen 1024 wide, a label 300 wide and a left margin of 10 give x = 362 + 10 =
    // 372.
    label->move((screenWidth - label->width()) / 2 + left - right, top + designTop - bottom);
    label->setVisible(true);
}

void PlacePrizeDisplay(TStageLabel* titleLabel, QLabel* picture, int stageWidth, const QString& title,
                       const QString& prizeTitle, const QString& picName) {
    // A carriage return separates the item's line from the title's, and the item is added only
    // when its trimmed text is not empty.
    QString text = QStringLiteral("奖项：") + title;
    if (!TrimText(prizeTitle).isEmpty())
        text += QStringLiteral("\r奖品：") + prizeTitle;
    titleLabel->setText(text);
    // The column is as wide as the picture or three tenths of the stage, whichever is wider.
    // Example: a stage 1024 wide and a picture 200 wide give a column of 307.
    titleLabel->setGrid(1, std::max(picture->width(), stageWidth * 3 / 10), 0, kSmallestPrizePixels);
    titleLabel->adjustSize();
    // Its left edge on the picture's, as laid out, but never past the right edge of the stage.
    titleLabel->move(std::max(0, std::min(picture->x(), stageWidth - 5 - titleLabel->width())),
                     titleLabel->y());
    const QString file = FileInsideFolder(DataFilePath(QString::fromUtf16(kPrizePictureFolder)), picName);
    // The picture moves under the title only when its file exists; otherwise it is cleared and
    // keeps its position.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        picture->setPixmap(LoadPicture(file));
        picture->move(picture->x(), titleLabel->y() + titleLabel->height() + 5);
    } else {
        picture->clear();
    }
}

void ShowLuckyText(TStageLabel& label, const QFont& configuredFont, int stageWidth, const QString& text) {
    label.setGrid(1, 0, 0, 0);
    if (label.font() != configuredFont)
        label.setFont(configuredFont);
    label.setText(text);
    label.adjustSize();
    // Never wider than the stage, whatever size is configured and however long a name is.
    const int room = stageWidth - 40;
    if (label.width() > room && room > 0) {
        QFont smaller = configuredFont;
        // Shrinks once, in proportion to the overflow, and never below 2 pt. Example: 40 pt, a
        // room of 984 (stage 1024) and a label 1230 wide give 32 pt.
        smaller.setPointSizeF(std::max(2.0, configuredFont.pointSizeF() * room / label.width()));
        label.setFont(smaller);
        label.adjustSize();
    }
}

void StyleStageLabels(Ui::TFrmMain& ui, const QSize& stage) {
    // Colours are named as in the settings and converted the same way as configured colours.
    const QColor yellow = ColorToQColor(StringToColor(QStringLiteral("clYellow")));
    const QColor white = ColorToQColor(StringToColor(QStringLiteral("clWhite")));
    const QColor window = ColorToQColor(StringToColor(QStringLiteral("clWindow")));
    styleLabel(ui.lblLucky, QStringLiteral("Tahoma"), 40, false, yellow);
    styleLabel(ui.lblMainTitle, QStringLiteral("Tahoma"), 47, true, white);
    styleLabel(ui.lblSubTitle, QStringLiteral("Tahoma"), 33, true, yellow);
    styleLabel(ui.lblCurrentPrize, QStringLiteral("Tahoma"), kBottomLinePixels, false, yellow);
    styleLabel(ui.lblTime, QStringLiteral("Tahoma"), 16, false, window);
    styleLabel(ui.lblPrizeTitle, QStringLiteral("Tekton Pro"), 19, false, yellow);
    styleLabel(ui.lblTips, QStringLiteral("Tahoma"), kNoticePixels, false, window);
    // Orange: the operator's eye finds a notice in the strip among the clock and the prize line.
    styleLabel(ui.lblNotice, QStringLiteral("Tahoma"), kNoticePixels, false, QColor(255, 170, 60));
    // Keep the stated distances to the edges with this platform's font metrics.
    const int w = stage.width();
    const int h = stage.height();
    // Bottom strip: the clock sits 6 px from the left and the tips 7 px from the right, both 8 px
    // above the bottom edge. The prize line stands 5 px above that edge, and the prize title 27 px
    // from the right at its designed height.
    ui.lblTime->move(6, h - 8 - ui.lblTime->height());
    ui.lblTips->move(w - 7 - ui.lblTips->width(), h - 8 - ui.lblTips->height());
    ui.lblCurrentPrize->move(ui.lblCurrentPrize->x(), h - 5 - ui.lblCurrentPrize->height());
    ui.lblPrizeTitle->move(w - 27 - ui.lblPrizeTitle->width(), ui.lblPrizeTitle->y());
}

QRect StageFreeArea(const Ui::TFrmMain& ui, const QSize& stage) {
    // Below both titles, above the bottom strip, and left of the prize display when one is shown.
    const int margin = 8;
    const int side = 20;
    // Starts one pixel past the lower of the two titles' bottoms, since QRect::bottom is
    // inclusive, plus the margin.
    const int top =
        std::max(ui.lblSubTitle->geometry().bottom(), ui.lblMainTitle->geometry().bottom()) + 1 + margin;
    const int bottom = ui.imgBottom->y() - margin;
    int right = stage.width() - side;
    const bool prizeShown =
        !TrimText(ui.lblPrizeTitle->text()).isEmpty() || !ui.imgPrizePic->pixmap().isNull();
    // A prize counts as shown when its title has text or its picture has a pixmap. The right edge
    // then stops a margin before whichever of the two starts further left.
    if (prizeShown)
        right = std::min(right, std::min(ui.imgPrizePic->x(), ui.lblPrizeTitle->x()) - margin);
    // Width and height are never below 1, so a crowded stage still yields a non-empty rectangle.
    return {side, top, std::max(1, right - side), std::max(1, bottom - top)};
}
