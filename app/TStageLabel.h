#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

// How a line wider than its room is set: in how many pieces, at what part of the label's size, and
// in how many of the label's rows (pieces of a smaller type stand closer). Preferred: one piece
// drawn smaller while it stays readable beside its neighbours and at least `smallest` (a part of
// the full size), otherwise pieces at the largest size that fits them. Compact: as few rows as
// `smallest` allows. `smallest` 0 means no limit: the line only shrinks, in one row. With
// `mostPieces` (0: no limit), a line that would take more pieces takes that many at the smallest
// size it may have, and what they cannot hold is left off, the last piece ending in "…".
struct TLineFit {
    int pieces = 1;
    double scale = 1.0;
    int rows = 1;
    bool cut = false;
};
TLineFit FitLine(double width, double room, double smallest, bool compact, int mostPieces = 0);

// A label of the stage drawn straight over the pictures. Its text breaks at CR, LF or CR LF; it
// sizes itself to the text. Only the lines inside the painted area are drawn, so a board of ten
// thousand names scrolls as smoothly as a single line.
class TStageLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool centred READ centred WRITE setCentred)

public:
    explicit TStageLabel(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // A new text starts on its first page.
    void setText(const QString& text);
    // Lines centred within their column (else left-aligned).
    bool centred() const { return m_centred; }
    void setCentred(bool centred);
    void setTextColor(const QColor& color);
    QColor textColor() const;
    QString line(int index) const { return m_text.mid(m_lines[index].first, m_lines[index].second); }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    int widestLine() const { return m_maxWidth; }
    int lineWidth(int index) const { return m_widths[index]; }

    // Lines in this many columns, filled top to bottom, then left to right; each line centred in
    // its column. One column is the ordinary label.
    int columns() const { return m_columns; }
    void setColumns(int columns);
    // The most a column may be wide (0: the widest line's); with more than one column each is that
    // wide. A line wider than its column is drawn smaller in it, and where that would be smaller
    // than the smallest size, it takes two or more rows.
    void setColumnWidth(int width);
    int columnWidth() const { return m_columnWidth > 0 ? m_columnWidth : m_maxWidth; }
    // No line drawn smaller than this many pixels (0: no limit).
    void setSmallestPixels(double pixels);
    // At most this many rows (0: no limit). Lines that need more stand in pages, with the page's
    // number under them; the label shows one page at a time.
    void setMostRows(int rows);
    // All of the above at once, laid out once.
    void setGrid(int columns, int columnWidth, int mostRows, double smallestPixels);
    // A line broken into at most this many pieces (0: as many as it takes); what they cannot hold
    // at the smallest size is left off, the last piece ending in "…".
    void setMostPieces(int pieces);
    int mostPieces() const { return m_mostPieces; }

    int pageCount() const { return m_pages; }
    int page() const { return m_page; }
    void setPage(int page);
    // "第1/3页" while there are pages, else empty.
    QString pageText() const;
    // Where the page's number stands, in the label's coordinates (empty without pages).
    QRect pageTextRect() const;

    int rowsPerColumn() const { return m_rowsPerColumn; }
    int columnGap() const;
    // The page a line stands on, and where it is painted there, in the label's coordinates.
    int linePage(int index) const { return m_places[index].page; }
    QRect lineRect(int index) const;
    // The size in pixels a line is drawn in.
    double linePixels(int index) const;
    // The pieces a line is drawn in, one under the other, and whether its end is left off.
    int linePieces(int index) const { return m_places[static_cast<size_t>(index)].pieces; }
    bool lineCut(int index) const;
    // The text of a line as drawn: its pieces joined by a line feed, "…" where its end is left off.
    QString lineAsDrawn(int index) const;
    // The size in pixels of the label's font.
    double fontPixels() const;

    // Laid out and placed as ever, but not drawn: another view shows the lines meanwhile.
    bool veiled() const { return m_veiled; }
    void setVeiled(bool veiled);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TPlace {
        int page = 0;
        int column = 0;
        int row = 0;
        int rows = 1;
        float scale = 1.0f;
        int pieces = 1;
        int piecesAt = -1; // where its pieces start in m_pieces when it has several
    };
    struct TPiece {
        qsizetype start = 0; // in the line
        qsizetype length = 0;
        int width = 0;    // at the label's size, "…" included
        bool cut = false; // the rest of the line is left off: "…" follows
    };
    void measure();
    void layOut();
    // The advance of the character at pos, a surrogate pair counting as one; its length in `length`.
    int advance(QStringView text, qsizetype pos, int* length);
    int advance(char32_t c);
    // Breaks a line into pieces no wider than room, at most `most` (0: no limit); returns how many.
    int breakLine(int index, double room, int most);
    // Sets every line in its rows; returns the rows of all together, and the most of one line.
    std::pair<int, int> fitLines(bool compact);
    int flow(int rows); // places the lines in columns of that many rows; returns the pages
    int columnRoom() const;
    QFont scaledFont(double scale) const;
    void drawLine(QPainter& painter, int index, int ascent, int spacing);

    QString m_text;
    std::vector<std::pair<qsizetype, qsizetype>> m_lines; // start and length of each line in the text
    std::vector<int> m_widths;
    int m_maxWidth = 0;
    QFont m_advanceFont;
    QHash<char32_t, int> m_advances;
    bool m_centred = false;
    bool m_veiled = false;
    int m_columns = 1;
    int m_columnWidth = 0;
    int m_mostRows = 0;
    double m_smallestPixels = 0;
    int m_mostPieces = 0;
    std::vector<TPlace> m_places;
    std::vector<TPiece> m_pieces;
    int m_rowsPerColumn = 1;
    int m_pages = 1;
    int m_page = 0;
    int m_pageTextRows = 0;
    std::vector<int> m_columnLefts; // where each column starts, and how wide it is
    std::vector<int> m_columnWidths;
};
