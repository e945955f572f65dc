#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

// A label of the stage drawn straight over the pictures. Its text breaks at CR, LF or CR LF and
// nowhere else; it sizes itself to the text. Only the lines inside the painted area are drawn, so
// a board of ten thousand names scrolls as smoothly as a single line.
class TStageLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool centred READ centred WRITE setCentred)

public:
    explicit TStageLabel(QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // Lines centred within the label (else left-aligned).
    bool centred() const { return m_centred; }
    void setCentred(bool centred);
    void setTextColor(const QColor& color);
    QColor textColor() const;
    QString line(int index) const { return m_text.mid(m_lines[index].first, m_lines[index].second); }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    int widestLine() const { return m_maxWidth; }

    // Lines in this many columns, filled top to bottom, then left to right; each line centred in
    // its column. One column is the ordinary label.
    int columns() const { return m_columns; }
    void setColumns(int columns);
    // The width of a column (0: the widest line's). A line wider than it is painted in a smaller
    // type that fits, so one long name does not shrink every other.
    void setColumnWidth(int width);
    int columnWidth() const { return m_columnWidth > 0 ? m_columnWidth : m_maxWidth; }
    // With a width for all columns together (0: none), a column is as wide as its widest line, at
    // least the column width, and the widest give way until the columns fit that width.
    void setAvailableWidth(int width);
    int rowsPerColumn() const;
    int columnGap() const;
    // Where a line is painted, in the label's coordinates.
    QRect lineRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void measure();
    void layOutColumns();
    size_t columnOf(int line) const; // the column a line stands in

    QString m_text;
    std::vector<std::pair<qsizetype, qsizetype>> m_lines; // start and length of each line in the text
    std::vector<int> m_widths;
    int m_maxWidth = 0;
    QFont m_advanceFont;
    QHash<char16_t, int> m_advances;
    bool m_centred = false;
    int m_columns = 1;
    int m_columnWidth = 0;
    int m_availableWidth = 0;
    std::vector<int> m_columnLefts; // where each column starts, and how wide it is
    std::vector<int> m_columnWidths;
};
