#include "PrizeAnnouncement.h"

#include "AppPaths.h"
#include "DrawModel.h"
#include "PictureLoader.h"
#include "StageLayout.h"
#include "TextConvert.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPixmap>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

namespace {
const QString kFamily = QStringLiteral("Tahoma");

// A line of the announcement: its type in pixels and its rows.
struct TAnnouncedLine {
    int pixels = 0;
    QStringList rows;
};

// The title in its type, the item below in a smaller one, each on its rows.
QString AnnouncementHtml(const TAnnouncedLine& title, const TAnnouncedLine& item) {
    const auto rows = [](const TAnnouncedLine& line) {
        QStringList escaped;
        for (const QString& row : line.rows)
            escaped << row.toHtmlEscaped();
        return escaped.join(QStringLiteral("<br>"));
    };
    QString html =
        QStringLiteral(
            "<div style=\"font-family:%1; color:#ffe34d; font-size:%2px; font-weight:bold\">%3</div>")
            .arg(kFamily)
            .arg(title.pixels)
            .arg(rows(title));
    if (!item.rows.isEmpty())
        html += QStringLiteral("<div style=\"font-family:%1; color:#ffffff; font-size:%2px\">%3</div>")
                    .arg(kFamily)
                    .arg(item.pixels)
                    .arg(rows(item));
    return html;
}

// The text broken into rows of that width in that font, at most `most`, the last ending in "…"
// where they do not hold it all.
QStringList BreakIntoRows(const QString& text, const QFont& font, int width, int most, bool* whole) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList rows;
    *whole = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (rows.size() == most - 1) { // the last row takes the rest
            const QString rest = text.mid(line.textStart()).trimmed();
            const QString shown = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            *whole = shown == rest;
            rows << shown;
            break;
        }
        rows << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return rows;
}

// A line of the announcement in the type it takes and its rows: the largest type up to `most`
// pixels in which it fits the width on one row, where that is no smaller than `readable`; else
// two rows, as large as fits them; where even two rows at the readable size do not hold it, the
// second ends in "…".
TAnnouncedLine FitAnnouncedLine(const QString& text, QFont font, int width, int most, int readable) {
    readable = std::max(1, std::min(readable, most));
    const auto fits = [&](int pixels, int rows) {
        font.setPixelSize(pixels);
        if (rows == 1)
            return QFontMetrics(font).horizontalAdvance(text) <= width;
        bool whole = false;
        BreakIntoRows(text, font, width, rows, &whole);
        return whole;
    };
    for (const int rows : {1, 2}) {
        int pixels = std::max(1, most);
        while (pixels > readable && !fits(pixels, rows))
            pixels = std::max(readable, pixels * 9 / 10);
        if (fits(pixels, rows) || rows == 2) {
            font.setPixelSize(pixels);
            bool whole = false;
            return {pixels, rows == 1 ? QStringList{text} : BreakIntoRows(text, font, width, rows, &whole)};
        }
    }
    return {};
}

} // namespace

TPrizeAnnouncement::TPrizeAnnouncement(TDrawModel* draw, QLabel* text, QLabel* picture, QWidget* names,
                                       std::function<QRect()> freeArea, QObject* parent)
    : QObject(parent), m_draw(draw), m_text(text), m_picture(picture), m_names(names),
      m_freeArea(std::move(freeArea)) {
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(false); // its rows are made here
    connect(draw, &TDrawModel::announcementChanged, this, &TPrizeAnnouncement::follow);
}

void TPrizeAnnouncement::follow() {
    const bool on = !m_draw->announcedPrize().id.isEmpty();
    m_names->setVisible(!on);
    m_text->setVisible(on);
    m_picture->setVisible(false);
    if (on)
        place();
}

bool TPrizeAnnouncement::isOn() const {
    return !m_text->isHidden();
}

void TPrizeAnnouncement::place() {
    if (!m_text->isVisible())
        return;
    const TCurrentPrize& prize = m_draw->announcedPrize();
    const QRect area = m_freeArea();
    // The title as large as a quarter of the area's height allows and its width holds, the item at
    // most half as large; both clear of the stage's edges by a twentieth of its width.
    const QSize stage = m_text->parentWidget()->size();
    const int column = std::max(1, area.width() - 2 * std::max(10, stage.width() / 20));
    const int readable = static_cast<int>(ReadableNamePixels(stage));
    QFont titleFont(kFamily);
    titleFont.setBold(true);
    const TAnnouncedLine title =
        FitAnnouncedLine(prize.Title, titleFont, column, std::max(readable, area.height() / 4), readable);
    TAnnouncedLine item;
    if (!TrimText(prize.PrizeTitle).isEmpty())
        item = FitAnnouncedLine(QStringLiteral("奖品：") + prize.PrizeTitle, QFont(kFamily), column,
                                std::max(readable, title.pixels / 2), readable);
    m_text->setText(AnnouncementHtml(title, item));
    m_text->setFixedWidth(area.width());
    m_text->adjustSize();
    const QString file =
        FileInsideFolder(DataFilePath(QString::fromUtf16(kPrizePictureFolder)), m_draw->announcedPicName());
    QPixmap picture;
    if (!file.isEmpty() && QFileInfo(file).isFile())
        picture = LoadPicture(file);
    const int room = area.height() - m_text->height() - 10;
    if (!picture.isNull() && room > 40) {
        picture = picture.scaled(area.width(), room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_picture->setPixmap(picture);
        m_picture->resize(picture.size());
        const int top = area.top() + (area.height() - m_text->height() - 10 - picture.height()) / 2;
        m_text->move(area.left(), top);
        m_picture->move(area.left() + (area.width() - picture.width()) / 2, top + m_text->height() + 10);
        m_picture->setVisible(true);
        m_picture->raise();
    } else {
        m_text->move(area.left(), area.top() + (area.height() - m_text->height()) / 2);
    }
    m_text->raise();
}
