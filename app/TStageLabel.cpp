#include "TStageLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>

TStageLabel::TStageLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TStageLabel::setText(const QString& text) {
    if (text == m_text && !m_lines.isEmpty())
        return;
    m_text = text;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    m_lines = text.split(breaks);
    // A final line break ends the last line; it does not start another.
    if (m_lines.size() > 1 && m_lines.constLast().isEmpty())
        m_lines.removeLast();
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
    const QFontMetrics metrics(font());
    m_widths.clear();
    m_widths.reserve(m_lines.size());
    m_maxWidth = 0;
    for (const QString& line : std::as_const(m_lines)) {
        const int w = metrics.horizontalAdvance(line);
        m_widths.push_back(w);
        m_maxWidth = std::max(m_maxWidth, w);
    }
    updateGeometry();
}

QSize TStageLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {m_maxWidth, metrics.lineSpacing() * static_cast<int>(m_lines.size())};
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
    const int first = std::max(0, area.top() / spacing);
    const int last = std::min(static_cast<int>(m_lines.size()) - 1, area.bottom() / spacing);
    for (int i = first; i <= last; ++i) {
        const int x = m_centred ? (width() - m_widths[i]) / 2 : 0;
        painter.drawText(x, i * spacing + metrics.ascent(), m_lines[i]);
    }
}
