#include "TStageLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {
// A name drawn in one row beside full-size names stays readable down to this part of their size.
constexpr double kReadableShrink = 0.7;
// Breaking at characters leaves a little of each row unused.
constexpr double kBreakSlack = 0.95;
} // namespace

TLineFit FitLine(double width, double room, double smallest, bool compact, int mostPieces) {
    if (width <= room || room <= 0 || width <= 0)
        return {};
    if (smallest <= 0)
        return {1, room / width, 1};
    smallest = std::min(1.0, smallest);
    const double least = compact ? smallest : std::min(1.0, std::max(smallest, kReadableShrink));
    if (room / width >= least)
        return {1, room / width, 1};
    const int pieces = std::max(2, static_cast<int>(std::ceil(least * width / (kBreakSlack * room))));
    TLineFit fit{pieces, std::min(1.0, kBreakSlack * pieces * room / width), 1};
    if (mostPieces > 0 && pieces > mostPieces) // as many as allowed, as small as allowed, the rest cut
        fit = {mostPieces, smallest, 1, true};
    fit.rows = std::max(1, static_cast<int>(std::ceil(fit.pieces * (compact ? least : fit.scale) - 1e-9)));
    if (compact) // as large as those rows allow
        fit.scale = std::min(fit.scale, static_cast<double>(fit.rows) / fit.pieces);
    return fit;
}

TStageLabel::TStageLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    layOut();
}

void TStageLabel::setText(const QString& text) {
    if (text == m_text && !m_lines.empty())
        return;
    m_text = text;
    m_page = 0;
    m_lines.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.emplace_back(start, i - start);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A final line break ends the last line; it does not start another.
    if (start < n || m_lines.empty())
        m_lines.emplace_back(start, n - start);
    measure();
    update();
}

void TStageLabel::setCentred(bool centred) {
    m_centred = centred;
    update();
}

void TStageLabel::setTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    update();
}

QColor TStageLabel::textColor() const {
    return palette().color(QPalette::WindowText);
}

int TStageLabel::advance(char32_t c) {
    auto it = m_advances.constFind(c);
    if (it == m_advances.constEnd())
        it = m_advances.insert(c, QFontMetrics(font()).horizontalAdvance(QString::fromUcs4(&c, 1)));
    return *it;
}

int TStageLabel::advance(QStringView text, qsizetype pos, int* length) {
    const QChar c = text[pos];
    if (c.isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate()) {
        *length = 2;
        return advance(QChar::surrogateToUcs4(c, text[pos + 1]));
    }
    *length = 1;
    return advance(char32_t(c.unicode()));
}

void TStageLabel::measure() {
    // Widths from the advance of each character, kept per font: shaping every line of a board of
    // ten thousand names would cost more than a tick may take.
    if (m_advanceFont != font()) {
        m_advanceFont = font();
        m_advances.clear();
    }
    m_widths.clear();
    m_widths.reserve(m_lines.size());
    m_maxWidth = 0;
    for (const auto& [start, length] : m_lines) {
        const QStringView line = QStringView(m_text).mid(start, length);
        int w = 0;
        for (qsizetype pos = 0; pos < line.size();) {
            int n = 1;
            w += advance(line, pos, &n);
            pos += n;
        }
        m_widths.push_back(w);
        m_maxWidth = std::max(m_maxWidth, w);
    }
    layOut();
}

void TStageLabel::setColumns(int columns) {
    setGrid(columns, m_columnWidth, m_mostRows, m_smallestPixels);
}

void TStageLabel::setColumnWidth(int width) {
    setGrid(m_columns, width, m_mostRows, m_smallestPixels);
}

void TStageLabel::setSmallestPixels(double pixels) {
    setGrid(m_columns, m_columnWidth, m_mostRows, pixels);
}

void TStageLabel::setMostRows(int rows) {
    setGrid(m_columns, m_columnWidth, rows, m_smallestPixels);
}

void TStageLabel::setMostPieces(int pieces) {
    pieces = std::max(0, pieces);
    if (std::exchange(m_mostPieces, pieces) != pieces)
        layOut();
}

void TStageLabel::setGrid(int columns, int columnWidth, int mostRows, double smallestPixels) {
    columns = std::max(1, columns);
    columnWidth = std::max(0, columnWidth);
    mostRows = std::max(0, mostRows);
    smallestPixels = std::max(0.0, smallestPixels);
    if (columns == m_columns && columnWidth == m_columnWidth && mostRows == m_mostRows &&
        smallestPixels == m_smallestPixels)
        return;
    m_columns = columns;
    m_columnWidth = columnWidth;
    m_mostRows = mostRows;
    m_smallestPixels = smallestPixels;
    layOut();
}

int TStageLabel::columnRoom() const {
    return m_columnWidth > 0 ? m_columnWidth : m_maxWidth;
}

double TStageLabel::fontPixels() const {
    const QFont f = font();
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * logicalDpiY() / 72.0;
}

double TStageLabel::linePixels(int index) const {
    return fontPixels() * m_places[index].scale;
}

bool TStageLabel::lineCut(int index) const {
    const TPlace& p = m_places[static_cast<size_t>(index)];
    return p.piecesAt >= 0 && m_pieces[static_cast<size_t>(p.piecesAt + p.pieces - 1)].cut;
}

QString TStageLabel::lineAsDrawn(int index) const {
    const TPlace& p = m_places[static_cast<size_t>(index)];
    if (p.piecesAt < 0)
        return line(index);
    QStringList pieces;
    for (int j = 0; j < p.pieces; ++j) {
        const TPiece& piece = m_pieces[static_cast<size_t>(p.piecesAt + j)];
        pieces << m_text.mid(m_lines[static_cast<size_t>(index)].first + piece.start, piece.length) +
                      (piece.cut ? QString(QChar(0x2026)) : QString());
    }
    return pieces.join(u'\n');
}

QFont TStageLabel::scaledFont(double scale) const {
    QFont f = font();
    f.setPointSizeF(std::max(0.5, fontPixels() * scale * 72.0 / logicalDpiY()));
    return f;
}

int TStageLabel::breakLine(int index, double room, int most) {
    const QStringView s = QStringView(m_text).mid(m_lines[index].first, m_lines[index].second);
    const qsizetype n = s.size();
    // The width up to each place in the line, and where a row may end by the rules of line
    // breaking: after a blank or a hyphen, between ideographs.
    std::vector<int> upTo(static_cast<size_t>(n) + 1, 0);
    for (qsizetype pos = 0; pos < n;) {
        int length = 1;
        const int w = advance(s, pos, &length);
        for (int k = 1; k <= length; ++k)
            upTo[static_cast<size_t>(pos + k)] = upTo[static_cast<size_t>(pos)] + (k == length ? w : 0);
        pos += length;
    }
    std::vector<bool> mayEnd(static_cast<size_t>(n) + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, s.data(), n);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < n; at = finder.toNextBoundary())
        mayEnd[static_cast<size_t>(at)] = true;
    const auto widthOf = [&](qsizetype from, qsizetype to) {
        return upTo[static_cast<size_t>(to)] - upTo[static_cast<size_t>(from)];
    };
    // Where a row full of characters may end: never inside a surrogate pair, before a combining
    // mark or after a joiner.
    const auto mayCut = [&](qsizetype pos) {
        return pos > 0 && pos < n && !s[pos].isLowSurrogate() && !s[pos].isMark() &&
               s[pos - 1] != QChar(0x200D);
    };
    // The end of the character at pos with what belongs to it.
    const auto clusterEnd = [&](qsizetype pos) {
        for (++pos; pos < n && !mayCut(pos);)
            ++pos;
        return pos;
    };
    const auto withoutBlanks = [&](qsizetype from, qsizetype to) {
        while (to > from + 1 && s[to - 1] == u' ')
            --to;
        return to;
    };
    const int first = static_cast<int>(m_pieces.size());
    qsizetype start = 0;
    while (start < n) {
        // As far as the row holds; blanks at its end take no room.
        qsizetype pos = clusterEnd(start);
        while (pos < n && (s[pos] == u' ' || widthOf(start, clusterEnd(pos)) <= room))
            pos = clusterEnd(pos);
        if (pos == n) {
            m_pieces.push_back({start, n - start, widthOf(start, n)});
            break;
        }
        if (most > 0 && static_cast<int>(m_pieces.size()) - first == most - 1) {
            // The last piece allowed: as much as fits before "…".
            const int dots = advance(char32_t(0x2026));
            qsizetype end = clusterEnd(start); // a first character wider than the row stays whole
            for (qsizetype cut = end; cut < n && widthOf(start, clusterEnd(cut)) + dots <= room;)
                end = cut = clusterEnd(cut);
            end = withoutBlanks(start, end);
            m_pieces.push_back({start, end - start, widthOf(start, end) + dots, true});
            break;
        }
        // At the last place in the row where a line may end, else where it is full.
        qsizetype end = pos;
        for (qsizetype at = pos; at > start; --at)
            if (mayEnd[static_cast<size_t>(at)]) {
                end = at;
                break;
            }
        const qsizetype shown = withoutBlanks(start, end);
        m_pieces.push_back({start, shown - start, widthOf(start, shown)});
        for (start = end; start < n && s[start] == u' ';)
            ++start;
    }
    return static_cast<int>(m_pieces.size()) - first;
}

int TStageLabel::flow(int rows) {
    int page = 0;
    int column = 0;
    int row = 0;
    for (TPlace& p : m_places) {
        if (row > 0 && row + p.rows > rows) {
            row = 0;
            if (++column == m_columns) {
                column = 0;
                ++page;
            }
        }
        p.page = page;
        p.column = column;
        p.row = row;
        row += p.rows;
    }
    return page + 1;
}

namespace {
QFont PageTextFont(const QFont& font, double fontPixels, double smallestPixels) {
    // Small beside the names, yet never below the size a name may take.
    const double floor = std::min(fontPixels, std::max(14.0, smallestPixels));
    QFont f = font;
    f.setPixelSize(std::max(1, static_cast<int>(std::clamp(fontPixels / 2, floor, fontPixels))));
    return f;
}
} // namespace

QString TStageLabel::pageText() const {
    return m_pages > 1 ? QStringLiteral("第%1/%2页").arg(m_page + 1).arg(m_pages) : QString();
}

std::pair<int, int> TStageLabel::fitLines(bool compact) {
    const int lines = static_cast<int>(m_lines.size());
    const int room = columnRoom();
    const double pixels = fontPixels();
    const double smallest = m_smallestPixels > 0 && pixels > 0 ? std::min(1.0, m_smallestPixels / pixels) : 0;
    // No line taller than the label may be: a name of a thousand characters is drawn smaller.
    const int tallestAllowed = m_mostRows > 0 ? std::max(1, m_mostRows - 1) : INT_MAX;
    m_places.assign(static_cast<size_t>(lines), TPlace{});
    m_pieces.clear();
    int total = 0;
    int tallest = 1;
    for (int i = 0; i < lines; ++i) {
        TPlace& p = m_places[static_cast<size_t>(i)];
        TLineFit fit = FitLine(m_widths[i], room, smallest, compact, m_mostPieces);
        if (fit.pieces > 1 || fit.cut) {
            p.piecesAt = static_cast<int>(m_pieces.size());
            const auto rowsOf = [&] { // breaking at characters may take a piece more than planned
                m_pieces.resize(static_cast<size_t>(p.piecesAt));
                fit.pieces = breakLine(i, room / fit.scale, m_mostPieces);
                return std::max(fit.rows, static_cast<int>(std::ceil(fit.pieces * fit.scale - 1e-9)));
            };
            fit.rows = rowsOf();
            // Where that would cut a line the planned pieces hold, a little smaller type.
            while (!fit.cut && m_pieces.back().cut && fit.scale * 0.95 >= smallest) {
                fit.scale *= 0.95;
                fit.rows = rowsOf();
            }
            while (fit.rows > tallestAllowed && fit.scale > 0.02) {
                fit.scale *= 0.8;
                fit.rows = 1;
                fit.rows = rowsOf();
            }
        }
        p.rows = fit.rows;
        p.pieces = fit.pieces;
        p.scale = static_cast<float>(fit.scale);
        if (p.scale < fit.scale) // kept in less precision, never below the smallest size
            p.scale = std::nextafter(p.scale, 2.0f);
        total += p.rows;
        tallest = std::max(tallest, p.rows);
    }
    return {total, tallest};
}

void TStageLabel::layOut() {
    const double pixels = fontPixels();
    const int room = columnRoom();
    // On one page the shortest columns that hold every line; where the rows allowed do not, pages
    // of them with the page's number in the last rows. Long lines as readable as they can be;
    // where that needs a page more, as compact as the smallest size allows; where that too needs
    // one, pages of the readable ones.
    const int spacing = std::max(1, QFontMetrics(font()).lineSpacing());
    const int limit = m_mostRows > 0 ? m_mostRows : INT_MAX;
    m_pages = 0;
    m_pageTextRows = 0;
    int tallest = 1;
    bool compactNow = false;
    for (const bool compact : {false, true}) {
        const auto [total, most] = fitLines(compact);
        tallest = most;
        compactNow = compact;
        const int balanced = std::max(tallest, (total + m_columns - 1) / m_columns);
        for (int rows = balanced; rows <= limit && rows <= balanced + tallest; ++rows) {
            if (flow(rows) == 1) {
                m_pages = 1;
                m_rowsPerColumn = rows;
                break;
            }
        }
        if (m_pages == 1 || m_mostRows == 0 || m_maxWidth <= room)
            break; // nothing to set closer
    }
    int pageTextWidth = 0;
    if (m_pages == 0) {
        if (compactNow)
            tallest = fitLines(false).second;
        const QFontMetrics numbers(PageTextFont(font(), pixels, m_smallestPixels));
        m_pageTextRows = std::max(1, (numbers.height() + spacing - 1) / spacing);
        m_rowsPerColumn = std::max(tallest, limit - m_pageTextRows);
        m_pages = flow(m_rowsPerColumn);
        m_page = std::min(m_page, m_pages - 1);
        pageTextWidth = numbers.horizontalAdvance(QStringLiteral("第%1/%1页").arg(m_pages));
    } else {
        m_page = 0;
    }
    // Several columns are each as wide as allowed; a single one as its widest line.
    int used = 1;
    for (const TPlace& p : m_places)
        used = std::max(used, p.column + 1);
    const int width = used > 1 ? room : std::min(m_maxWidth, room);
    m_columnWidths.assign(static_cast<size_t>(used), width);
    m_columnLefts.assign(static_cast<size_t>(used), 0);
    const int all = used * width + (used - 1) * columnGap();
    m_columnLefts[0] = std::max(0, (pageTextWidth - all) / 2);
    for (size_t c = 1; c < m_columnWidths.size(); ++c)
        m_columnLefts[c] = m_columnLefts[c - 1] + m_columnWidths[c - 1] + columnGap();
    updateGeometry();
    update();
}

void TStageLabel::setPage(int page) {
    page = std::clamp(page, 0, m_pages - 1);
    if (page == m_page)
        return;
    m_page = page;
    update();
}

int TStageLabel::columnGap() const {
    return m_columns > 1 ? QFontMetrics(font()).height() : 0;
}

QRect TStageLabel::lineRect(int index) const {
    const int spacing = std::max(1, QFontMetrics(font()).lineSpacing());
    const TPlace& p = m_places[static_cast<size_t>(index)];
    const int width = m_columnWidths[static_cast<size_t>(p.column)];
    int widest = m_widths[index];
    if (p.piecesAt >= 0) {
        widest = 0;
        for (int j = 0; j < p.pieces; ++j)
            widest = std::max(widest, m_pieces[static_cast<size_t>(p.piecesAt + j)].width);
    }
    const int drawn = std::min(static_cast<int>(std::ceil(widest * p.scale)), width);
    const int inColumn = m_centred ? (width - drawn) / 2 : 0;
    return {m_columnLefts[static_cast<size_t>(p.column)] + inColumn, p.row * spacing, drawn,
            p.rows * spacing};
}

QRect TStageLabel::pageTextRect() const {
    if (m_pages <= 1)
        return {};
    const QFontMetrics numbers(PageTextFont(font(), fontPixels(), m_smallestPixels));
    const int spacing = std::max(1, QFontMetrics(font()).lineSpacing());
    const int w = numbers.horizontalAdvance(pageText());
    return {width() - w, m_rowsPerColumn * spacing, w, numbers.height()};
}

QSize TStageLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = m_columnLefts.back() + m_columnWidths.back();
    if (m_pages > 1) {
        const QFontMetrics numbers(PageTextFont(font(), fontPixels(), m_smallestPixels));
        width = std::max(width, numbers.horizontalAdvance(QStringLiteral("第%1/%1页").arg(m_pages)));
    }
    return {width, metrics.lineSpacing() * (m_rowsPerColumn + m_pageTextRows)};
}

void TStageLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        measure();
    QWidget::changeEvent(event);
}

void TStageLabel::drawLine(QPainter& painter, int index, int ascent, int spacing) {
    const TPlace& p = m_places[static_cast<size_t>(index)];
    const int left = m_columnLefts[static_cast<size_t>(p.column)];
    const int width = m_columnWidths[static_cast<size_t>(p.column)];
    const qsizetype start = m_lines[static_cast<size_t>(index)].first;
    const auto draw = [&](qsizetype from, qsizetype length, int pieceWidth, int baseline, bool cut) {
        QString text = m_text.mid(start + from, length);
        if (cut)
            text += QChar(0x2026);
        int drawn = static_cast<int>(pieceWidth * p.scale);
        if (p.scale < 1.0f) {
            // Smaller type is not exactly that much narrower (hinting, a fallback font's sizes):
            // a line that still comes out wider than its column is pressed into it, never cut.
            drawn = QFontMetrics(painter.font()).horizontalAdvance(text);
            if (drawn > width) {
                painter.save();
                painter.translate(left, 0);
                painter.scale(static_cast<double>(width) / drawn, 1.0);
                painter.drawText(0, baseline, text);
                painter.restore();
                return;
            }
        }
        drawn = std::min(drawn, width);
        const int x = left + (m_centred ? (width - drawn) / 2 : 0);
        painter.drawText(x, baseline, text);
    };
    if (p.scale < 1.0f)
        painter.setFont(scaledFont(p.scale));
    if (p.piecesAt < 0) { // smaller type stands on the row's baseline
        draw(0, m_lines[static_cast<size_t>(index)].second, m_widths[index], p.row * spacing + ascent, false);
    } else {
        // The pieces share the line's rows evenly, each in its smaller type.
        const double step = static_cast<double>(p.rows) * spacing / p.pieces;
        const int pieceAscent = QFontMetrics(painter.font()).ascent();
        for (int j = 0; j < p.pieces; ++j) {
            const TPiece& piece = m_pieces[static_cast<size_t>(p.piecesAt + j)];
            draw(piece.start, piece.length, piece.width,
                 p.row * spacing + static_cast<int>(j * step + (step - p.scale * spacing) / 2) + pieceAscent,
                 piece.cut);
        }
    }
    if (p.scale < 1.0f)
        painter.setFont(font());
}

void TStageLabel::setVeiled(bool veiled) {
    if (std::exchange(m_veiled, veiled) != veiled)
        update();
}

void TStageLabel::paintEvent(QPaintEvent* event) {
    if (m_veiled)
        return;
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int spacing = std::max(1, metrics.lineSpacing());
    const QRect area = event->rect();
    const int firstRow = std::max(0, area.top() / spacing);
    const int lastRow = area.bottom() / spacing;
    // The lines stand in order of page, column and row: each column's visible ones are found by
    // a search, so a board of a hundred thousand lines paints only what is in view.
    for (int c = 0; c < static_cast<int>(m_columnWidths.size()); ++c) {
        auto it = std::lower_bound(m_places.begin(), m_places.end(), std::tuple(m_page, c, firstRow),
                                   [](const TPlace& p, const std::tuple<int, int, int>& key) {
                                       return std::tuple(p.page, p.column, p.row + p.rows - 1) < key;
                                   });
        for (; it != m_places.end() && it->page == m_page && it->column == c && it->row <= lastRow; ++it)
            drawLine(painter, static_cast<int>(it - m_places.begin()), metrics.ascent(), spacing);
    }
    if (m_pages > 1) {
        const QRect r = pageTextRect();
        painter.setFont(PageTextFont(font(), fontPixels(), m_smallestPixels));
        if (r.intersects(area))
            painter.drawText(r.left(), r.top() + QFontMetrics(painter.font()).ascent(), pageText());
    }
}
