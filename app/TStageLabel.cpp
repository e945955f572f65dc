#include "TStageLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

TStageLabel::TStageLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    layOutColumns();
}

void TStageLabel::setText(const QString& text) {
    if (text == m_text && !m_lines.empty())
        return;
    m_text = text;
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

void TStageLabel::measure() {
    // Widths from the advance of each character, kept per font: shaping every line of a board of
    // ten thousand names would cost more than a tick may take.
    if (m_advanceFont != font()) {
        m_advanceFont = font();
        m_advances.clear();
    }
    const QFontMetrics metrics(font());
    m_widths.clear();
    m_widths.reserve(m_lines.size());
    m_maxWidth = 0;
    for (const auto& [start, length] : m_lines) {
        int w = 0;
        for (const QChar c : QStringView(m_text).mid(start, length)) {
            auto it = m_advances.constFind(c.unicode());
            if (it == m_advances.constEnd())
                it = m_advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            w += *it;
        }
        m_widths.push_back(w);
        m_maxWidth = std::max(m_maxWidth, w);
    }
    layOutColumns();
}

void TStageLabel::setColumnWidth(int width) {
    m_columnWidth = std::max(0, width);
    layOutColumns();
}

void TStageLabel::setAvailableWidth(int width) {
    m_availableWidth = std::max(0, width);
    layOutColumns();
}

void TStageLabel::layOutColumns() {
    const int lines = static_cast<int>(m_lines.size());
    const int used = std::max(1, std::min(m_columns, lines));
    const int rows = rowsPerColumn();
    const int base = columnWidth();
    m_columnWidths.assign(static_cast<size_t>(used), base);
    if (m_availableWidth > 0) {
        for (int i = 0; i < lines; ++i) {
            int& w = m_columnWidths[static_cast<size_t>(std::min(used - 1, i / rows))];
            w = std::max(w, m_widths[i]);
        }
        // The widest columns give way, down to the column width, until all fit.
        const int room = m_availableWidth - (used - 1) * columnGap();
        const auto total = [&](int cap) {
            int sum = 0;
            for (const int w : m_columnWidths)
                sum += std::min(w, cap);
            return sum;
        };
        int low = base;
        int high = *std::max_element(m_columnWidths.begin(), m_columnWidths.end());
        if (total(high) > room) {
            while (high - low > 1) {
                const int middle = (low + high) / 2;
                (total(middle) <= room ? low : high) = middle;
            }
            for (int& w : m_columnWidths)
                w = std::min(w, low);
        }
    }
    m_columnLefts.assign(m_columnWidths.size(), 0);
    for (size_t c = 1; c < m_columnWidths.size(); ++c)
        m_columnLefts[c] = m_columnLefts[c - 1] + m_columnWidths[c - 1] + columnGap();
    updateGeometry();
    update();
}

void TStageLabel::setColumns(int columns) {
    m_columns = std::max(1, columns);
    layOutColumns();
}

int TStageLabel::rowsPerColumn() const {
    const int lines = static_cast<int>(m_lines.size());
    return std::max(1, (lines + m_columns - 1) / m_columns);
}

int TStageLabel::columnGap() const {
    return m_columns > 1 ? QFontMetrics(font()).height() : 0;
}

size_t TStageLabel::columnOf(int line) const {
    return std::min(static_cast<size_t>(line / rowsPerColumn()), m_columnWidths.size() - 1);
}

QRect TStageLabel::lineRect(int index) const {
    const int spacing = std::max(1, QFontMetrics(font()).lineSpacing());
    const int rows = rowsPerColumn();
    const size_t at = columnOf(index);
    const int width = m_columnWidths[at];
    const int left = m_columnLefts[at];
    const int drawn = std::min(m_widths[index], width);
    const int inColumn = m_centred ? (width - drawn) / 2 : 0;
    return {left + inColumn, (index % rows) * spacing, drawn, spacing};
}

QSize TStageLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {m_columnLefts.back() + m_columnWidths.back(), metrics.lineSpacing() * rowsPerColumn()};
}

void TStageLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        measure();
    QWidget::changeEvent(event);
}

void TStageLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setPen(textColor());
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int spacing = std::max(1, metrics.lineSpacing());
    const QRect area = event->rect();
    const int lines = static_cast<int>(m_lines.size());
    // A line wider than its column: in the type that fits, on the same baseline.
    const auto draw = [&](int x, int baseline, int i) {
        const int room = m_columnWidths[columnOf(i)];
        if (m_widths[i] <= room || m_widths[i] == 0) {
            painter.drawText(x, baseline, line(i));
            return;
        }
        QFont smaller = font();
        smaller.setPointSizeF(std::max(1.0, font().pointSizeF() * room / m_widths[i]));
        painter.setFont(smaller);
        painter.drawText(x, baseline, line(i));
        painter.setFont(font());
    };
    if (m_columns == 1) {
        const int first = std::max(0, area.top() / spacing);
        const int last = std::min(lines - 1, area.bottom() / spacing);
        for (int i = first; i <= last; ++i) {
            const int x = m_centred ? (width() - std::min(m_widths[i], m_columnWidths.front())) / 2 : 0;
            draw(x, i * spacing + metrics.ascent(), i);
        }
        return;
    }
    for (int i = 0; i < lines; ++i) {
        const QRect r = lineRect(i);
        if (r.intersects(area))
            draw(r.left(), r.top() + metrics.ascent(), i);
    }
}
